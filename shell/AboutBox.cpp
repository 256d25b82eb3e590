/*
 * Builds the small modal-style dialog with the program's name, version and purpose, laid out in
 * code. The constructor creates the labels, the OK button and the layouts, then calls FormCreate
 * to fill in the version, which depends on the database open at that moment.
 */
#include "shell/AboutBox.h"

#include "core/db/Database.h"
#include "core/params/ParApl.h"
#include "platform/WindowFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace lv::shell {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto* product = new QLabel(QStringLiteral("Tervalo"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont f = product->font();
    // Relative to the label's own font, so the heading follows the system size: 9 points become
    // 15.
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    product->setFont(f);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Version"));
    auto* comments = new QLabel(QStringLiteral("Учет торгового предприятия"), this);
    comments->setObjectName(QStringLiteral("Comments"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(m_version);
    texts->addWidget(comments);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addSpacing(8);
    root->addWidget(ok, 0, Qt::AlignHCenter);
    // Not narrower than the caption needs; the screen fit widens it further
    // for the window manager's title bar where that needs more.
    root->setSizeConstraint(QLayout::SetMinimumSize);
    // The larger of the two wins: a caption needing 260 still gives 300, one needing 340 gives
    // 340.
    setMinimumWidth(std::max(300, ui::captionWidth(this)));

    // Last, because it writes into m_version, which must have been created.
    FormCreate();
}

void TAboutBox::FormCreate() {
    int version = 0;
    // The dialog can also be opened with no database: the number then stays 0 and the text reads
    // "v.2.2.9.0". With a structure version of 57 it reads "v.2.2.9.57".
    if (db::hasShared())
        version = GetParApl(par::DbVersion).toInt();
    m_version->setText(QStringLiteral("v.2.2.9.%1").arg(version));
}

QString TAboutBox::versionText() const {
    return m_version->text();
}

} // namespace lv::shell
