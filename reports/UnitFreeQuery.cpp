/*
 * Gives the user an editor for SQL statements with typed parameters, shows the result, and stores
 * or exports it. The text in MemoTXT is classified, checked against the user's rights, joined with
 * the parameter values and run on a guarded connection kept apart from the shared one. Rows go to
 * m_result, and the statement and its values are kept for an export that has to run them again.
 * The working parameters are rows of tParFQ and not state of the window, so a change is written
 * there first and the grid then read again. Window settings are read on construction and written
 * on closing.
 */
#include "reports/UnitFreeQuery.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/StatementGuard.h"
#include "core/services/Rights.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/SplitButton.h"
#include "reports/FreeQuery.h"
#include "reports/QueryExport.h"
#include "reports/UnitParFreeQuery.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

const QString kSection = QStringLiteral("ParamFQuery");
const QString kFirstItem = QStringLiteral("Выбор запроса из списка");
const QString kStatusHint = QStringLiteral("Результат выполнения команды");
const QString kFilter = QStringLiteral("Файл запроса (*.tfq)");
const QString kBanned =
    QStringLiteral("Установлен запрет на выполнение команды,\rобратитесь к Администратору программы!");
const QString kRunFailed = QStringLiteral("Ошибка при выполнении запроса!");
const QString kStructure = QStringLiteral(
    "Изменять структуру базы данных (таблицы, индексы,\rпредставления, триггеры) и служебные таблицы запрещено!");
const QString kOk = QStringLiteral("Результат: Ok");

// The numbers are the order in which buildControls adds the tabs, and the current one is stored in
// the settings as ActivPage. A tab inserted in between would shift both.
enum Page : int { PageQuery = 0, PageResult = 1, PageParams = 2 };

// Gives the message for a name that was refused. Other outcomes yield an empty text, so callers
// test for Saved before showing it.
QString nameTakenText(fq::SaveOutcome o) {
    switch (o) {
    case fq::SaveOutcome::NameTaken:
        return QStringLiteral("Запрос с таким именем уже существует!");
    case fq::SaveOutcome::NameTooLong:
        return QStringLiteral("Наименование запроса должно быть не длиннее %1 символов!").arg(fq::kQueryNameWidth);
    case fq::SaveOutcome::EmptyName:
        return QStringLiteral("Укажите наименование запроса!");
    default:
        return {};
    }
}

// The option forbids when it is 1; with another value, the statement is allowed.
bool isBanned(int code) {
    return GetDefOption(gUser.ID, code).ID == 1;
}

// An empty folder stays empty, because a slash alone would point to the root directory. A folder
// that already ends in a slash is returned unchanged.
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

// The order matters: the result model must exist before buildControls gives it to the table view,
// and the controls must exist before readSettings fills them.
TfrmFQuery::TfrmFQuery(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFQuery"));
    setWindowTitle(QStringLiteral("Редактор запросов"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_result = new QueryResultModel(this);
    buildControls();
    readSettings();
}

// m_result is a child object, which Qt deletes only after the members of this class are gone.
// Without the clear() its statement would outlive m_guard and the connection inside it.
TfrmFQuery::~TfrmFQuery() {
    // The result's statement goes before the connection it runs on.
    m_result->clear();
    m_guard.reset();
}

int TfrmFQuery::tag() const {
    return shell::tagOf(this);
}

void TfrmFQuery::setTag(int tag) {
    shell::setTag(this, tag);
}

void TfrmFQuery::buildControls() {
    pcWORK = new QTabWidget(this);
    pcWORK->setObjectName(QStringLiteral("pcWORK"));

    // ---- "Запрос" ----
    auto* pageQuery = new QWidget(pcWORK);
    cbListQuery = new QComboBox(pageQuery);
    cbListQuery->setObjectName(QStringLiteral("cbListQuery"));
    cbListQuery->setMinimumContentsLength(30);
    btnEditnameQuery = new QToolButton(pageQuery);
    btnEditnameQuery->setObjectName(QStringLiteral("btnEditnameQuery"));
    btnEditnameQuery->setText(QStringLiteral("..."));
    btnEditnameQuery->setToolTip(QStringLiteral("Редактирование наименование запроса"));
    MemoTXT = new QPlainTextEdit(pageQuery);
    MemoTXT->setObjectName(QStringLiteral("MemoTXT"));
    MemoTXT->setPlainText(QStringLiteral("СТРОКА ЗАПРОСА"));
    MemoTXT->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoTXT->setFont(QFont(QStringLiteral("Monospace")));
    // The mouse events of a text edit arrive at its viewport, not at the edit itself, so the
    // double click has to be caught there.
    MemoTXT->viewport()->installEventFilter(this);

    gridParam = new ui::DataGrid(pageQuery);
    gridParam->setObjectName(QStringLiteral("gridParam"));
    // TypePar has no caption but has to be among the columns: btnCommitParClick reads it to
    // convert the typed value.
    gridParam->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                           {QStringLiteral("name"), QStringLiteral("Переменная"), 12},
                           {QStringLiteral("SnachPar"), QStringLiteral("Значение"), 11},
                           {QStringLiteral("TypeName"), QStringLiteral("Тип"), 13},
                           {QStringLiteral("TypePar"), {}, 0, {}, true},
                           {QStringLiteral("koment"), QStringLiteral("Описание")}});
    gridParam->horizontalHeader()->setStretchLastSection(true);
    gridParam->installEventFilter(this);
    stNameParam = new QLabel(QStringLiteral("Значение параметра:"), pageQuery);
    stNameParam->setObjectName(QStringLiteral("stNameParam"));
    leSnach = new QLineEdit(pageQuery);
    leSnach->setObjectName(QStringLiteral("leSnach"));
    // The field takes no more characters than fq allows for a parameter value.
    leSnach->setMaxLength(fq::kParamValueWidth);
    btnAddPar = new QPushButton(QStringLiteral("Добавить"), pageQuery);
    btnAddPar->setObjectName(QStringLiteral("btnAddPar"));
    btnDelPar = new QPushButton(QStringLiteral("Удалить"), pageQuery);
    btnDelPar->setObjectName(QStringLiteral("btnDelPar"));
    btnDelPar->setToolTip(QStringLiteral("Удалить текущий параметр"));
    btnCommitPar = new QPushButton(QStringLiteral("Применить"), pageQuery);
    btnCommitPar->setObjectName(QStringLiteral("btnCommitPar"));

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(cbListQuery, 1);
    listRow->addWidget(btnEditnameQuery);
    auto* paramPane = new QWidget(pageQuery);
    auto* paramLay = new QGridLayout(paramPane);
    paramLay->setContentsMargins(0, 0, 0, 0);
    paramLay->addWidget(gridParam, 0, 0, 1, 4);
    paramLay->addWidget(stNameParam, 1, 0, 1, 4);
    paramLay->addWidget(leSnach, 2, 0);
    paramLay->addWidget(btnCommitPar, 2, 1);
    paramLay->addWidget(btnAddPar, 2, 2);
    paramLay->addWidget(btnDelPar, 2, 3);
    auto* split = new QSplitter(Qt::Vertical, pageQuery);
    split->addWidget(MemoTXT);
    split->addWidget(paramPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* queryLay = new QVBoxLayout(pageQuery);
    queryLay->addLayout(listRow);
    queryLay->addWidget(split, 1);
    stServerNote = new QLabel(pageQuery);
    stServerNote->setObjectName(QStringLiteral("stServerNote"));
    stServerNote->setWordWrap(true);
    stServerNote->setStyleSheet(QStringLiteral("color: #a00000"));
    stServerNote->hide();
    queryLay->addWidget(stServerNote);
    pcWORK->addTab(pageQuery, QStringLiteral("Запрос"));

    // ---- "Результат" ----
    dbgTab = new QTableView(pcWORK);
    dbgTab->setObjectName(QStringLiteral("dbgTab"));
    dbgTab->setModel(m_result);
    dbgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTab->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    pcWORK->addTab(dbgTab, QStringLiteral("Результат"));

    // ---- "Параметры" ----
    auto* pageParams = new QWidget(pcWORK);
    lePath = new QLineEdit(pageParams);
    lePath->setObjectName(QStringLiteral("lePath"));
    btnAddPathExport = new QToolButton(pageParams);
    btnAddPathExport->setObjectName(QStringLiteral("btnAddPathExport"));
    btnAddPathExport->setText(QStringLiteral("..."));
    btnAddPathExport->setToolTip(QStringLiteral("Выбрать путь к файлам экспорта"));
    cbOpenFileExp = new QCheckBox(QStringLiteral("Открыть файл после экспорта"), pageParams);
    cbOpenFileExp->setObjectName(QStringLiteral("cbOpenFileExp"));
    auto* paramsLay = new QGridLayout(pageParams);
    paramsLay->addWidget(new QLabel(QStringLiteral("Путь к файлам экспорта:"), pageParams), 0, 0, 1, 2);
    paramsLay->addWidget(lePath, 1, 0);
    paramsLay->addWidget(btnAddPathExport, 1, 1);
    paramsLay->addWidget(cbOpenFileExp, 2, 0, 1, 2);
    paramsLay->setRowStretch(3, 1);
    pcWORK->addTab(pageParams, QStringLiteral("Параметры"));

    // ---- bottom line ----
    stStatus = new QLabel(this);
    stStatus->setObjectName(QStringLiteral("stStatus"));
    stStatus->setFrameShape(QFrame::StyledPanel);
    stStatus->setToolTip(kStatusHint);
    // A label has no click signal, so the press that clears the status is caught in eventFilter.
    stStatus->installEventFilter(this);
    btnExport = new ui::SplitButton(QStringLiteral("Экспорт"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setHintPrefix(QStringLiteral("Экспорт: "));
    // The index of the current item is stored in the settings as ModeButExport, so reordering
    // these entries changes what a stored index selects. The same goes for btnExec and
    // ModeButExec.
    btnExport->addItem(QStringLiteral("Файл MS Excel"), [this] { FileExport(ExportExcel); });
    btnExport->addItem(QStringLiteral("Файл MS Word"), [this] { FileExport(ExportWord); });
    btnExport->addItem(QStringLiteral("Файл HTML"), [this] { FileExport(ExportHtml); });
    btnExport->addItem(QStringLiteral("Текст с разделителями"), [this] { FileExport(ExportText); });
    btnExec = new ui::SplitButton(QStringLiteral("Выполнить"), this);
    btnExec->setObjectName(QStringLiteral("btnExec"));
    btnExec->setHintPrefix(QStringLiteral("Выполнить: "));
    btnExec->addItem(QStringLiteral("ЗАПРОС"), [this] { mExecQueryClick(); });
    btnExec->addSeparator();
    btnExec->addItem(
        QStringLiteral("Сохранить запрос в БД"), [this] { N_SaveToDBClick(); }, false);
    btnExec->addItem(
        QStringLiteral("Удалить запрос из БД"), [this] { N_DelToDBClick(); }, false);
    btnExec->addSeparator();
    btnExec->addItem(
        QStringLiteral("Сохранить запрос в файл"), [this] { N_SaveToFileClick(); }, false);
    btnExec->addItem(
        QStringLiteral("Загрузить запрос из файла"), [this] { N_LoadQueryToFileClick(); }, false);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(stStatus, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnExec);
    bottom->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pcWORK, 1);
    lay->addLayout(bottom);
    resize(sizeHint());

    // The activated signal comes from the user's choice alone. With currentIndexChanged, refilling
    // the box in LoadListQueryToBox would load a query and overwrite the text in the editor.
    connect(cbListQuery, qOverload<int>(&QComboBox::activated), this, &TfrmFQuery::cbListQueryChange);
    connect(btnEditnameQuery, &QToolButton::clicked, this, &TfrmFQuery::btnEditnameQueryClick);
    connect(btnAddPar, &QPushButton::clicked, this, &TfrmFQuery::btnAddParClick);
    connect(btnDelPar, &QPushButton::clicked, this, &TfrmFQuery::btnDelParClick);
    connect(btnCommitPar, &QPushButton::clicked, this, &TfrmFQuery::btnCommitParClick);
    connect(leSnach, &QLineEdit::returnPressed, this, &TfrmFQuery::btnCommitParClick);
    connect(btnAddPathExport, &QToolButton::clicked, this, &TfrmFQuery::btnAddPathExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

QSize TfrmFQuery::sizeHint() const {
    return QWidget::sizeHint().expandedTo(QSize(760, 560));
}

// Each key here has its counterpart in writeSettings; a key renamed in one place has to be renamed
// in the other, or the setting silently falls back to its default.
void TfrmFQuery::readSettings() {
    const IniFile ini(aplConfPath());
    btnExec->setIndex(ini.readInteger(kSection, QStringLiteral("ModeButExec"), 0));
    btnExport->setIndex(ini.readInteger(kSection, QStringLiteral("ModeButExport"), 0));
    lePath->setText(ini.readString(kSection, QStringLiteral("PathExport"), QString()));
    // The stored page is forced into the range of the existing tabs: 7 becomes 2 and -1 becomes 0.
    pcWORK->setCurrentIndex(std::clamp(ini.readInteger(kSection, QStringLiteral("ActivPage"), 0), 0, int(PageParams)));
    cbOpenFileExp->setChecked(ini.readBool(kSection, QStringLiteral("cbOpenFileExp"), false));
    m_pathSaveQuery = ini.readString(kSection, QStringLiteral("PathSaveQuery"), QString());
    m_pathLoadQuery = ini.readString(kSection, QStringLiteral("PathLoadQuery"), QString());
}

void TfrmFQuery::writeSettings() {
    IniFile ini(aplConfPath());
    ini.writeInteger(kSection, QStringLiteral("ModeButExec"), btnExec->index());
    ini.writeInteger(kSection, QStringLiteral("ModeButExport"), btnExport->index());
    ini.writeString(kSection, QStringLiteral("PathExport"), lePath->text());
    ini.writeInteger(kSection, QStringLiteral("ActivPage"), pcWORK->currentIndex());
    ini.writeBool(kSection, QStringLiteral("cbOpenFileExp"), cbOpenFileExp->isChecked());
    ini.writeString(kSection, QStringLiteral("PathSaveQuery"), m_pathSaveQuery);
    ini.writeString(kSection, QStringLiteral("PathLoadQuery"), m_pathLoadQuery);
    ini.save();
}

// Parameters and saved queries are loaded on the first showing only. A later show event would
// otherwise reset the box to its first entry and move the parameter grid back to the first row.
void TfrmFQuery::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    LoadWorkParam();
    LoadListQueryToBox();
}

void TfrmFQuery::closeEvent(QCloseEvent* e) {
    writeSettings();
    e->accept();
}

// Returning true ends the handling of the event. For the double click this matters most: the
// editor would otherwise go on to select a single word in place of the whole text.
bool TfrmFQuery::eventFilter(QObject* o, QEvent* e) {
    if (o == stStatus && e->type() == QEvent::MouseButtonPress) {
        stStatusClick();
        return true;
    }
    if (o == MemoTXT->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        MemoTXT->selectAll();
        return true;
    }
    if (o == gridParam && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        btnDelParClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Working set of parameters

void TfrmFQuery::LoadWorkParam() {
    // The rows with id_str=0 are the working set. The SQL itself turns the type codes 0 to 3 into
    // names, so the list of names needs at least four entries; a code outside that range shows an
    // empty type.
    const QStringList names = fq::paramTypeNames();
    gridParam->open(QStringLiteral("SELECT ID, name, SnachPar, TypePar, CASE TypePar WHEN 0 THEN :t0 WHEN 1 THEN :t1 "
                                   "WHEN 2 THEN :t2 WHEN 3 THEN :t3 END AS TypeName, koment FROM tParFQ "
                                   "WHERE id_str=0 ORDER BY ID"),
                    {{QStringLiteral(":t0"), names.at(0)},
                     {QStringLiteral(":t1"), names.at(1)},
                     {QStringLiteral(":t2"), names.at(2)},
                     {QStringLiteral(":t3"), names.at(3)}});
    // The unique connection keeps a second call of this method from doubling the reaction to a
    // change of row.
    if (QItemSelectionModel* sel = gridParam->selectionModel())
        connect(sel, &QItemSelectionModel::currentRowChanged, this, &TfrmFQuery::showCurrentParam,
                Qt::UniqueConnection);
    standOnRow(0);
}

void TfrmFQuery::refreshTab(int row) {
    gridParam->refresh();
    standOnRow(row);
}

// Makes the given row current, or the last one if there are fewer. After the last of five rows,
// index 4, is deleted, four remain and index 3 becomes current. Column 1 is the parameter's name;
// column 0 holds the ID.
void TfrmFQuery::standOnRow(int row) {
    const int count = gridParam->rows()->rowCount();
    if (count > 0)
        gridParam->setCurrentIndex(gridParam->rows()->index(std::min(row, count - 1), 1));
    // Called directly as well, because no change of row is signalled when the grid is empty or the
    // row number stays the same although its content is new.
    showCurrentParam();
}

// Copies the current parameter into the line below the grid: its description becomes the caption
// and its value goes into the edit field. Without a current row both are reset, so no value of a
// deleted parameter remains.
void TfrmFQuery::showCurrentParam() {
    if (gridParam->isEmpty() || gridParam->currentRowIndex() < 0) {
        stNameParam->setText(QStringLiteral("Значение параметра:"));
        leSnach->clear();
        return;
    }
    stNameParam->setText(gridParam->currentValue(QStringLiteral("koment")).toString() + QLatin1Char(':'));
    leSnach->setText(gridParam->currentValue(QStringLiteral("SnachPar")).toString());
}

void TfrmFQuery::btnAddParClick() {
    // The names already in use go to the dialog, which is how it can tell a duplicate.
    QStringList taken;
    for (const fq::Param& p : fq::loadParams())
        taken << p.name;
    TfrmEditParamFQ dlg(taken, this);
    dlg.move(MemoTXT->mapToGlobal(QPoint(20, 20)));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new parameter takes its value from the edit field below the grid, converted to the type
    // chosen in the dialog.
    fq::addWorkParam(
        {0, dlg.name(), dlg.description(), dlg.type(), fq::convertParamValue(dlg.type(), leSnach->text())});
    // The count is taken before the refresh, so it is the index of the row just added: with three
    // rows before, 3 is passed and the fourth row, last by ID, becomes current.
    refreshTab(gridParam->rows()->rowCount());
}

// Stores the typed value in the current parameter, converted to that parameter's type. The row
// number is remembered first, because the refresh reads the grid anew and would lose the place.
void TfrmFQuery::btnCommitParClick() {
    if (gridParam->isEmpty())
        return;
    const int row = std::max(gridParam->currentRowIndex(), 0);
    const int type = gridParam->currentValue(QStringLiteral("TypePar")).toInt();
    fq::setWorkParamValue(gridParam->currentId(), fq::convertParamValue(type, leSnach->text()));
    refreshTab(row);
}

void TfrmFQuery::btnDelParClick() {
    if (gridParam->isEmpty())
        return;
    // After the deletion the same number belongs to the following row, so repeated presses of
    // Delete work down the list.
    const int row = std::max(gridParam->currentRowIndex(), 0);
    fq::deleteWorkParam(gridParam->currentId());
    refreshTab(row);
}

// ---------------------------------------------------------------------------
// Running the statement

void TfrmFQuery::setStatus(const QString& text, const QString& hint) {
    stStatus->setText(text);
    stStatus->setToolTip(hint.isEmpty() ? kStatusHint : hint);
}

void TfrmFQuery::stStatusClick() {
    setStatus(QString());
}

QStringList TfrmFQuery::textLines() const {
    // Splitting an empty text would give a list with one empty line. An empty list is returned
    // instead.
    const QString text = MemoTXT->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Returns the connection on which the user's statements run, and opens a new one when the
// permission to change data or the location of the shared database differs from the last time. The
// reference holds only until the next rebuild, so callers use it at once and do not keep it.
db::Connection& TfrmFQuery::guardedConnection(bool allowChanges) {
    db::Connection& shared = db::shared();
    if (!m_guard || m_guard->rules().allowChanges != allowChanges ||
        !(m_guard->connection().location() == shared.location())) {
        // The result may still hold a statement on the old connection, so it is cleared before
        // that connection is closed. As a consequence, rows on show always belong to the present
        // guard.
        m_result->clear();
        m_guard.reset();
        m_guard = std::make_unique<db::GuardedConnection>(shared.location(), shared.mode(),
                                                          db::StatementRules{allowChanges, fq::hiddenTables()});
        // The note depends on the connection, so it is renewed together with it and hidden when
        // there is nothing to tell.
        stServerNote->setText(m_guard->serverReachText());
        stServerNote->setVisible(!stServerNote->text().isEmpty());
    }
    return m_guard->connection();
}

// Collects values for those working parameters that the statement really names; the others are
// skipped and their values are not checked. On a value that does not fit its type it tells the
// user and returns false, and the partly filled list must not be used.
bool TfrmFQuery::buildBinds(const QString& sql, db::ParamList& binds) {
    const QStringList named = fq::placeholderNames(sql);
    for (const fq::Param& p : fq::loadParams()) {
        const auto it = std::find_if(named.begin(), named.end(),
                                     [&](const QString& n) { return n.compare(p.name, Qt::CaseInsensitive) == 0; });
        if (it == named.end())
            continue;
        const std::optional<QVariant> v = fq::paramBindValue(p.type, p.value);
        if (!v) {
            ShowMessage(QStringLiteral("Значение параметра %1 не является значением типа \"%2\":\r%3")
                            .arg(p.name, fq::paramTypeName(p.type), p.value));
            return false;
        }
        // Names are compared without regard to case, but the value is bound under the spelling in
        // the statement: if the text has :Dat and the parameter is called dat, the bind name is
        // :Dat.
        binds.push_back({QLatin1Char(':') + *it, *v});
    }
    return true;
}

void TfrmFQuery::runFailed(const db::DbError& e) {
    // The guard may be missing, since opening the connection can be the very thing that failed.
    // The database's own error text is used then.
    setStatus(kRunFailed, m_guard ? m_guard->refusalText(e.text()) : e.text());
    if (m_guard && m_guard->takeStructureRefusal())
        ShowMessage(kStructure);
}

// Runs the statement in the editor. The checks go from cheap to costly: kind of statement, right
// to run it, parameter values, and the user's consent if data will change. Only then is a
// connection asked for.
void TfrmFQuery::mExecQueryClick() {
    btnExec->setIndex(ExecQuery);
    setStatus(QString());
    // The old rows go before the new statement is even looked at, so a refused or failed run never
    // leaves a former result on show.
    m_result->clear();

    const QStringList lines = textLines();
    const fq::StatementKind kind = fq::classifyStatement(lines);
    if (kind == fq::StatementKind::Nothing)
        return;
    if (kind == fq::StatementKind::Unidentified) {
        setStatus(QStringLiteral("Не удалось идентифицировать выражение SQL"),
                  QStringLiteral("В первой строке должна быть одна из следующих строк: SELECT, INSERT, UPDATE, "
                                 "DELETE, ALTER"));
        return;
    }
    const bool isQuery = kind == fq::StatementKind::Query;
    // Queries and changing statements are forbidden by separate options, so a user can be allowed
    // to read and not to change.
    if (isBanned(isQuery ? defopt::NoFreeQuery : defopt::NoChangingQuery)) {
        ShowMessage(kBanned);
        return;
    }
    const QString sql = fq::buildQueryText(lines);
    db::ParamList binds;
    if (!buildBinds(sql, binds))
        return;
    // This matters for queries: a changing statement was already refused above if changes are
    // banned. The guard thus enforces the ban on the connection too, not just by the kind the text
    // was classified as.
    const bool allowChanges = !isBanned(defopt::NoChangingQuery);

    if (!isQuery) {
        if (!AskYesNo(QStringLiteral("Модификация может нарушить логическую\rцелостность базы данных!\rПродожить?"),
                      MsgType::Warning))
            return;
        try {
            // The query object lives inside the try block, so it is gone before a handler or a
            // later call can replace the connection under it.
            db::Query q(guardedConnection(allowChanges));
            q.prepare(sql);
            q.bind(binds);
            q.exec();
            setStatus(kOk, QStringLiteral("Изменено строк: %1").arg(q.numRowsAffected()));
        } catch (const db::DbError& e) {
            runFailed(e);
        }
        return;
    }
    try {
        m_result->run(guardedConnection(allowChanges), sql, binds);
    } catch (const db::DbError& e) {
        runFailed(e);
        // Returns to the page with the text, where the statement can be corrected; the status line
        // shows the failure below it.
        pcWORK->setCurrentIndex(PageQuery);
        return;
    }
    // Kept only after a successful run. An export of a shortened result uses these copies, so
    // edits made since to the text or the parameters do not change what is exported.
    m_lastSql = sql;
    m_lastBinds = binds;
    if (m_result->cut())
        setStatus(kOk + QStringLiteral(" (показаны первые %1 строк)").arg(m_result->rowCount()),
                  QStringLiteral("Результат больше, чем показывает окно: все его строки записывает экспорт в файл."));
    else
        setStatus(kOk);
    pcWORK->setCurrentIndex(PageResult);
    const int cols = m_result->columnCount();
    QHeaderView* h = dbgTab->horizontalHeader();
    // From 2 to 10 columns share the width of the window evenly. A single column or more than 10
    // are sized to their contents and can be dragged.
    if (cols > 1 && cols < 11) {
        h->setSectionResizeMode(QHeaderView::Stretch);
    } else {
        h->setSectionResizeMode(QHeaderView::Interactive);
        dbgTab->resizeColumnsToContents();
    }
}

// ---------------------------------------------------------------------------
// Saved queries

void TfrmFQuery::LoadListQueryToBox() {
    // The box and m_queryIds are filled side by side, so an index in one is valid in the other.
    // Index 0 is the prompt and has the ID 0, which stands for no query.
    cbListQuery->clear();
    m_queryIds.clear();
    cbListQuery->addItem(kFirstItem);
    m_queryIds.push_back(0);
    for (const fq::SavedQuery& q : fq::savedQueries()) {
        cbListQuery->addItem(q.name);
        m_queryIds.push_back(q.id);
    }
    cbListQuery->setCurrentIndex(0);
}

int TfrmFQuery::chosenQueryId() const {
    const int i = cbListQuery->currentIndex();
    // The prompt, an empty box (index -1) and an index beyond the list all give 0. Callers take 0
    // as nothing chosen.
    return i > 0 && i < static_cast<int>(m_queryIds.size()) ? m_queryIds[static_cast<size_t>(i)] : 0;
}

// Loads the chosen query into the editor and then reads the parameter grid again. Choosing the
// prompt leaves m_queryName as it was, so the last name is still proposed when saving.
void TfrmFQuery::cbListQueryChange(int index) {
    cbListQuery->setCurrentIndex(index);
    MemoTXT->setPlainText(fq::loadSavedQuery(chosenQueryId()));
    if (index > 0)
        m_queryName = cbListQuery->itemText(index);
    refreshTab(0);
}

void TfrmFQuery::btnEditnameQueryClick() {
    const int id = chosenQueryId();
    if (id == 0)
        return;
    const QString old = cbListQuery->currentText();
    const std::optional<QString> name =
        InputQuery(QStringLiteral("Ввод строки"), QStringLiteral("Наименование запроса:"), old);
    if (!name || *name == old)
        return;
    const fq::SaveOutcome o = fq::renameQuery(id, *name);
    if (o != fq::SaveOutcome::Saved) {
        ShowMessage(nameTakenText(o));
        return;
    }
    // The entry is changed in place, which keeps the query chosen. Reloading the list would put
    // the box back on the prompt.
    cbListQuery->setItemText(cbListQuery->currentIndex(), *name);
    // The query in the window is the one renamed.
    m_queryName = *name;
}

void TfrmFQuery::N_SaveToDBClick() {
    const std::optional<QString> name =
        InputQuery(QStringLiteral("Ввод строки"), QStringLiteral("Наименование запроса:"), m_queryName);
    if (!name)
        return;
    const fq::SaveOutcome o = fq::saveQuery(*name, MemoTXT->toPlainText());
    if (o != fq::SaveOutcome::Saved) {
        ShowMessage(nameTakenText(o));
        return;
    }
    // The query in the window goes by the name it was stored under, in a
    // query file too.
    m_queryName = *name;
    // The list is read again to show the new entry, and the box then stands on the prompt; the
    // name lives on in m_queryName.
    LoadListQueryToBox();
}

void TfrmFQuery::N_DelToDBClick() {
    const int id = chosenQueryId();
    if (id == 0)
        return;
    // Deletes the stored query only. The text in the editor remains and can be saved again.
    fq::deleteQuery(id);
    LoadListQueryToBox();
}

void TfrmFQuery::N_SaveToFileClick() {
    // The query's own name is proposed for the file.
    QString path = messages().saveFileName(QStringLiteral("Сохранить запрос"),
                                           m_pathSaveQuery + m_queryName + QStringLiteral(".tfq"), kFilter);
    if (path.isEmpty())
        return;
    // The suffix is completed before the question about overwriting, so that the question concerns
    // the file that will really be written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tfq");
    if (!mayOverwrite(path))
        return;
    // The folder is kept with a slash at its end, because the next proposal simply joins folder,
    // query name and suffix.
    m_pathSaveQuery = withSlash(QFileInfo(path).absolutePath());
    if (!fq::writeQueryFile(path, m_queryName, textLines(), fq::loadParams()))
        ShowMessage(QStringLiteral("Не удалось записать файл:\r") + QDir::toNativeSeparators(path));
}

// Replaces the name and the text in the window by those of the file. The working parameters are
// replaced only if the file has some; otherwise the present ones stay.
void TfrmFQuery::N_LoadQueryToFileClick() {
    const QString path = messages().openFileName(QStringLiteral("Загрузить запрос"), m_pathLoadQuery, kFilter);
    if (path.isEmpty())
        return;
    m_pathLoadQuery = withSlash(QFileInfo(path).absolutePath());
    const fq::QueryFile f = fq::readQueryFile(path);
    m_queryName = f.name;
    if (!f.params.empty()) {
        try {
            fq::replaceWorkParams(f.params);
        } catch (const db::DbError&) {
            ShowMessage(QStringLiteral("Ошибка при загрузке параметров!"));
        }
        // Done after a failure as well, so the grid shows what the table holds at that moment.
        refreshTab(0);
    }
    MemoTXT->setPlainText(f.lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------
// Export

void TfrmFQuery::btnAddPathExportClick() {
    const QString dir = messages().folderName(QStringLiteral("Выбрать путь к файлам экспорта"), lePath->text());
    // An empty answer means the choice was cancelled, and the present path is kept.
    if (!dir.isEmpty())
        lePath->setText(withSlash(dir));
}

// Writes the result on show to a file of the given type. The user gives just a name; the folder
// comes from the settings page and the extension from the type.
void TfrmFQuery::FileExport(int type) {
    if (m_result->rowCount() == 0)
        return;
    const std::optional<QString> name =
        InputQuery(QStringLiteral("Укажите имя файла экспорта..."), QStringLiteral("Имя файла:"), m_queryName);
    if (!name)
        return;
    // A slash in the name would lead out of the export folder, and a zero character cannot be part
    // of a file name.
    if (name->trimmed().isEmpty() || name->contains(QLatin1Char('/')) || name->contains(QChar(0))) {
        ShowMessage(QStringLiteral("Недопустимое имя файла!"));
        return;
    }
    // The folder is asked for when none is set, or when the one set no longer exists or is not a
    // folder.
    if (lePath->text().isEmpty() || !QFileInfo(lePath->text()).isDir())
        btnAddPathExportClick();
    const QString path = withSlash(lePath->text()) + *name + exportExtension(type);
    if (!mayOverwrite(path))
        return;

    // The table points to the model's own rows and does not copy them. The model must therefore
    // stay unchanged until the job has finished.
    ExportTable table{*name, m_result->fields(), &m_result->rowValues(), {}};
    if (m_result->cut()) {
        // The window holds part of the result: the export runs the statement
        // again on a connection of its own and writes every row as it comes.
        table.rows = nullptr;
        // Location, mode, rules, statement and values are captured as copies, so the job needs
        // nothing from the window when it opens its rows. m_guard is set here, because rows in the
        // model come from a run on it.
        table.open = [where = db::shared().location(), mode = db::shared().mode(), rules = m_guard->rules(),
                      sql = m_lastSql, binds = m_lastBinds] { return openGuardedRows(where, mode, rules, sql, binds); };
    }
    QueryExportJob job(type, path, std::move(table));
    runJob(job, QStringLiteral("Экспорт"));
    // A failed export ends here, so an incomplete file is not opened.
    if (job.errors() > 0) {
        ShowMessage(lastError());
        return;
    }
    if (cbOpenFileExp->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace lv::reports
