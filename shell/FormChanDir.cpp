/*
 * Lets the user pick a folder from a tree of directories, with a combo box of roots above it. A
 * request for a folder goes through goTo, which selects the matching root and stores the path in
 * m_target, and showTarget then opens the tree down to it. Folders load in the background, so
 * m_target stays set and showTarget is repeated as its parents arrive, until a press in the tree
 * clears it. The answer comes from the tree's current row and is copied to m_folder on OK.
 */
#include "shell/FormChanDir.h"

#include "core/util/Messages.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace lv::shell {

TFormChanDir::TFormChanDir(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormChanDir"));
    setWindowTitle(QStringLiteral("Выбор каталога"));
    // A fixed dialog without title-bar buttons: it is left by its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("DriveComboBox1"));
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    if (!roots.contains(QDir::homePath()))
        roots.insert(1, QDir::homePath());
    m_drives->addItems(roots);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    m_dirs = new QTreeView(this);
    m_dirs->setObjectName(QStringLiteral("DirectoryListBox1"));
    // The view gets no root index, so it shows the whole file system: choosing a drive moves the
    // current row and does not narrow the tree.
    m_dirs->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_dirs->hideColumn(c);
    m_dirs->header()->hide();
    m_dirs->setMinimumSize(320, 300);

    auto* newDir = new QPushButton(QStringLiteral("Создать новый каталог"), this);
    newDir->setObjectName(QStringLiteral("ButNewDir"));
    auto* ok = new QPushButton(QStringLiteral("Выбрать"), this);
    ok->setObjectName(QStringLiteral("ButOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("ButCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newDir);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_drives);
    root->addWidget(m_dirs, 1);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("lblFolder"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->insertWidget(1, m_path);
    connect(m_dirs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_path->setText(QDir::toNativeSeparators(listFolder())); });
    // Folders are read in the background, and a folder read later can fold
    // the branch again: until the user picks something himself, the folder
    // the dialog was asked to show is opened out again as each of its
    // parents is read.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // Only the target and its ancestors count. The added slash makes the prefix match whole
        // names: for the target /data/books, loading /data matches and loading /data/book does
        // not. The root already ends in a slash.
        const QString dir = QDir::cleanPath(loaded);
        if (!m_target.isEmpty() &&
            (m_target == dir || m_target.startsWith(dir == QLatin1String("/") ? dir : dir + '/')))
            showTarget();
    });
    // Rows read later push the folder out of view again: it is brought back
    // once they have settled.
    auto* rescroll = new QTimer(this);
    rescroll->setSingleShot(true);
    rescroll->setInterval(50);
    connect(rescroll, &QTimer::timeout, this, [this] {
        if (!m_target.isEmpty() && m_dirs->currentIndex().isValid())
            m_dirs->scrollTo(m_dirs->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    // Starting a running timer begins the 50 ms again, so a burst of inserted rows ends in one
    // scroll after the last.
    connect(m_model, &QAbstractItemModel::rowsInserted, rescroll, qOverload<>(&QTimer::start));
    connect(m_model, &QAbstractItemModel::layoutChanged, rescroll, qOverload<>(&QTimer::start));
    connect(m_dirs, &QTreeView::pressed, this, [this] { m_target.clear(); });
    // activated is emitted for the user's choice but not for setCurrentIndex, so goTo can select a
    // drive without being called back through driveChanged.
    connect(m_drives, &QComboBox::activated, this, &TFormChanDir::driveChanged);
    connect(newDir, &QPushButton::clicked, this, &TFormChanDir::ButNewDirClick);
    connect(ok, &QPushButton::clicked, this, &TFormChanDir::ButOkClick);
    connect(cancel, &QPushButton::clicked, this, &TFormChanDir::ButCancelClick);
}

void TFormChanDir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_started)
        FormShow();
}

void TFormChanDir::FormShow() {
    m_started = true;
    goTo(m_folder.isEmpty() ? QDir::currentPath() : m_folder);
}

void TFormChanDir::goTo(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The drive whose root holds the folder, the longest root that fits.
    int best = 0;
    // For the roots /, /home and /mnt/data, the folder /mnt/data/x fits the first and the third;
    // the third has 9 characters against 1, so best becomes 2. With no match best stays 0, the
    // first root.
    for (int i = 0; i < m_drives->count(); ++i) {
        const QString r = m_drives->itemText(i);
        if ((clean == r || clean.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'))) &&
            r.length() >= m_drives->itemText(best).length())
            best = i;
    }
    m_drives->setCurrentIndex(best);
    m_target = clean;
    showTarget();
}

void TFormChanDir::showTarget() {
    // A path the model cannot find gives an invalid index; the tree is then left alone and
    // m_target stays set for the next attempt.
    const QModelIndex idx = m_model->index(m_target);
    if (!idx.isValid())
        return;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        m_dirs->expand(p);
    m_dirs->setCurrentIndex(idx);
    m_dirs->scrollTo(idx, QAbstractItemView::PositionAtCenter);
}

void TFormChanDir::driveChanged(int index) {
    goTo(m_drives->itemText(index));
}

QString TFormChanDir::listFolder() const {
    const QModelIndex idx = m_dirs->currentIndex();
    // Before the tree has a current row, the preset folder answers instead. cleanPath drops a
    // trailing slash except for the root itself, which is why ButOkClick tests before adding one.
    if (idx.isValid())
        return QDir::cleanPath(m_model->filePath(idx));
    return QDir::cleanPath(m_folder.isEmpty() ? QDir::currentPath() : m_folder);
}

void TFormChanDir::ButOkClick() {
    QString f = listFolder();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    m_folder = f;
    accept();
}

void TFormChanDir::ButCancelClick() {
    reject();
}

void TFormChanDir::ButNewDirClick() {
    const auto name = InputQuery(QStringLiteral("Создание новой папки"), QStringLiteral("Введите название папки:"),
                                 QStringLiteral("Новая папка"));
    if (!name)
        return;
    if (name->isEmpty()) {
        ShowMessage(QStringLiteral("Укажите название папки"));
        return;
    }
    const QString path = listFolder() + QLatin1Char('/') + *name;
    if (QFileInfo::exists(path)) {
        ShowMessage(QStringLiteral("Такая папка уже существует"));
        return;
    }
    if (QDir().mkdir(path))
        goTo(path);
}

QString TFormChanDir::choose(QWidget* parent, const QString& start) {
    TFormChanDir dlg(parent);
    // Set before exec, since the first show reads it in FormShow. An accepted folder ends in '/',
    // so an empty result means that the dialog was left without a choice.
    dlg.setFolder(start);
    return dlg.exec() == QDialog::Accepted ? dlg.folder() : QString();
}

} // namespace lv::shell
