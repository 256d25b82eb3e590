/*
 * Runs the dialog that exports documents, sales totals or stock balances and loads an exchange
 * file. On the export side the kind and the period choose a statement for the list, ticks mark
 * documents by ID, and the export button gathers these into one request. On the import side a
 * background job does the work and reports through signals; its end starts a timer that shows the
 * summary. While the job runs, closing the dialog and starting a second load are refused. Folder,
 * kind, tab and period pass through globals, so the next dialog opens where the last one stood.
 */
#include "exchange/UnitExpImp.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ImportDocs.h"
#include "core/kinds/Kinds.h"
#include "core/ui/BackgroundJob.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "shell/Dispatch.h"
#include "shell/FormChanDir.h"
#include "shell/FrmPeriod.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::exchange {

namespace {

const QString kByReceiptPrices = QStringLiteral("По ценам прихода");
const QString kCaption = QStringLiteral("Выгрузка/Загрузка данных...");
const QString kImporting = QStringLiteral("Идет загрузка данных!\rДождитесь ее окончания.");

// A check box as the list draws it in the tick column.
QIcon tickIcon(bool checked) {
    // Each of the two icons is drawn at its first use and then shared by all rows and later
    // dialogs; the list asks for one per painted cell.
    static QIcon icons[2];
    QIcon& icon = icons[checked ? 1 : 0];
    if (icon.isNull()) {
        QStyle* style = QApplication::style();
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth);
        QPixmap pm(side, side);
        // A new pixmap holds undefined pixels, so it is cleared before the style draws on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QStyleOptionButton o;
        o.rect = QRect(0, 0, side, side);
        o.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon = QIcon(pm);
    }
    return icon;
}

using Col = ui::QueryRowsModel::Column;

// The list of a kind: its statement and columns, the auto-sized column.
struct KindList {
    QString sql;
    std::vector<Col> columns;
    // An index into columns, counted from 0; it has to be kept in step when columns are added or
    // moved.
    int stretch = 0;
};

// The begin bound is inclusive and the end bound exclusive in the statements below. Both document
// kinds keep ID as their first column: SetVidDoc draws the ticks in the first column, and
// TabDocCellClick looks for the name "ID".
KindList kindList(int kind) {
    const QString day = db::dayTextSql(QStringLiteral("dt_doc"), db::DayText::Short);
    switch (kind) {
    case ExportTransfers:
        // The time of day comes from dt_doc itself, shown through the "hh:mm:ss" format, beside
        // the date as text. Ordering by ID after dt_doc fixes the order of documents with the same
        // time.
        return {QStringLiteral("SELECT T3.ID, numdoc, %1 AS datedoc, dt_doc, tSklad.name AS SkladName, T3.koment "
                               "FROM tDocPerem T3 LEFT JOIN tSklad ON T3.id_sklad_In=tSklad.ID "
                               "WHERE dt_doc>=:pDateBeg AND dt_doc<:pDateEnd ORDER BY dt_doc, T3.ID")
                    .arg(day),
                {{"ID", "::::", 2},
                 {"numdoc", "Номер", 7},
                 {"datedoc", "Дата", 10},
                 {"dt_doc", "Время", 10, "hh:mm:ss"},
                 {"SkladName", "Склад", 17},
                 {"koment", "Комментарий", 20}},
                5};
    case ExportSummarySale:
        // The price is part of the grouping: an item sold at 100 and at 120 gives two rows, each
        // with its own quantity and sum.
        return {QStringLiteral("SELECT tTovar.kod, tTovar.name, SUM(T1.kolvo) AS kolvo, T1.cena, SUM(T1.summa) AS "
                               "summa FROM (tTabRaschod T1 JOIN tDocRaschod T2 ON T1.id_doc=T2.ID) LEFT JOIN tTovar "
                               "ON T1.id_tovar=tTovar.ID WHERE T2.dt_doc>=:pDateBeg AND T2.dt_doc<:pDateEnd AND "
                               "T1.vid_tov=0 GROUP BY tTovar.kod, tTovar.name, T1.cena ORDER BY ") +
                    db::ci(QStringLiteral("tTovar.name")),
                {{"kod", "Код", 8},
                 {"name", "Наименование", 32},
                 {"kolvo", "Кол-во", 8, "#0.000"},
                 {"cena", "Цена", 8, "#,##0.00"},
                 {"summa", "Сумма", 9, "#,##0.00"}},
                1};
    case ExportSales:
        return {QStringLiteral("SELECT T3.ID, numdoc, %1 AS datedoc, dt_doc, tKontra.name AS NameKA, T3.koment "
                               "FROM tDocRaschod T3 LEFT JOIN tKontra ON T3.id_kontra=tKontra.ID "
                               "WHERE dt_doc>=:pDateBeg AND dt_doc<:pDateEnd ORDER BY dt_doc, T3.ID")
                    .arg(day),
                {{"ID", "::::", 2},
                 {"numdoc", "Номер", 6},
                 {"datedoc", "Дата", 10},
                 {"dt_doc", "Время", 10, "hh:mm:ss"},
                 {"NameKA", "Контрагент", 20},
                 {"koment", "Комментарий", 25}},
                5};
    // Stock balances, also the answer for a kind without a case of its own. The sum has no lower
    // date bound, as a balance needs every movement before the period's end. HAVING repeats the
    // rounded expression of the column, so the filter judges the same value the list gets, and
    // zero or negative balances drop out.
    default:
        return {
            QStringLiteral("SELECT tTovar.kod, tTovar.name, tOKEI.name AS EdIsm, %1 AS kolvo "
                           "FROM (tRegDvigTMC T1 LEFT JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON "
                           "tTovar.id_bas_ei=tOKEI.ID WHERE T1.dt_record<:pDateEnd GROUP BY tTovar.kod, "
                           "tTovar.name, tOKEI.name HAVING %1>0 ORDER BY %2")
                .arg(db::roundSql(QStringLiteral("SUM(T1.kolvo)"), 4), db::ci(QStringLiteral("tTovar.name"))),
            {{"kod", "Код", 8}, {"name", "Наименование", 32}, {"EdIsm", "Ед.изм", 6}, {"kolvo", "Кол-во", 8, "#0.000"}},
            1};
    }
}

} // namespace

TfrmExpImp::TfrmExpImp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExpImp"));
    setWindowTitle(kCaption);
    // Has to exist before buildControls, which connects to its signals.
    m_runner = new ui::BackgroundJob(this);
    buildControls();
    // FormCreate: the folder and the period of the last run.
    PathFileExp->setText(gExportDir);
    // Without a remembered date the period starts as today, for each end separately.
    m_begin = gBegPerRealExp.isValid() ? gBegPerRealExp.date() : QDate::currentDate();
    m_end = gEndPerRealExp.isValid() ? gEndPerRealExp.date() : QDate::currentDate();
    btnDelTCClick();
    m_priceType = 0;
}

TfrmExpImp::~TfrmExpImp() {
    // FormDestroy: the period is remembered.
    gBegPerRealExp = db::dayStart(m_begin);
    gEndPerRealExp = db::dayStart(m_end);
}

void TfrmExpImp::buildControls() {
    TypeDo = new QTabWidget(this);
    TypeDo->setObjectName(QStringLiteral("TypeDo"));
    TypeDo->addTab(buildExportTab(), QStringLiteral("Выгрузить"));
    TypeDo->addTab(buildImportTab(), QStringLiteral("Загрузить"));
    TypeDo->addTab(buildParamsTab(), QStringLiteral("Параметры"));
    // Connected after the tabs are added: adding the first tab already emits currentChanged with
    // 0, which would overwrite the remembered tab before showEvent restores it.
    connect(TypeDo, &QTabWidget::currentChanged, this, [](int index) { gExpInp = index; });

    TimerLoadF = new QTimer(this);
    TimerLoadF->setObjectName(QStringLiteral("TimerLoadF"));
    TimerLoadF->setInterval(500);
    connect(TimerLoadF, &QTimer::timeout, this, &TfrmExpImp::TimerLoadFTimer);
    // The progress bar is made by buildImportTab, so this connection has to follow the building of
    // the tabs.
    connect(m_runner, &ui::BackgroundJob::rangeSet, pbProcess, [this](int max) {
        pbProcess->setMaximum(max);
        pbProcess->setValue(0);
    });
    connect(m_runner, &ui::BackgroundJob::progress, this, [this](int position, const QString& status) {
        MessageText->setText(status);
        pbProcess->setValue(position);
    });
    // The signal's number is not used; the outcome is read later from the job itself, in
    // TimerLoadFTimer.
    connect(m_runner, &ui::BackgroundJob::finished, this, [this](int) { DoneLoadF(); });

    auto* main = new QVBoxLayout(this);
    main->addWidget(TypeDo);
    setFixedSize(sizeHint().expandedTo(QSize(760, 480)));
}

QWidget* TfrmExpImp::buildExportTab() {
    tsExport = new QWidget(this);
    tsExport->setObjectName(QStringLiteral("tsExport"));
    cbVidDocExport = new QComboBox(tsExport);
    cbVidDocExport->setObjectName(QStringLiteral("cbVidDocExport"));
    // The order matters: an item's index is used as the export kind by kindList, ticks and the
    // export request, so a new item needs the matching kind number.
    cbVidDocExport->addItems({QStringLiteral("Перемещение ТМЦ"),
                              QStringLiteral("Отчет по продажам (Сводная РЕАЛИЗАЦИЯ ТМЦ)"),
                              QStringLiteral("Реализация ТМЦ"), QStringLiteral("Остатки ТМЦ на складах")});
    btnPeriod = new QPushButton(QStringLiteral("Период..."), tsExport);
    btnPeriod->setObjectName(QStringLiteral("btnPeriod"));
    TabDoc = new ui::DataGrid(tsExport);
    TabDoc->setObjectName(QStringLiteral("TabDoc"));
    auto* pathBox = new QGroupBox(QStringLiteral("Путь к файлу экспорта"), tsExport);
    PathFileExp = new QLineEdit(pathBox);
    PathFileExp->setObjectName(QStringLiteral("PathFileExp"));
    btnFileExp = new QToolButton(pathBox);
    btnFileExp->setObjectName(QStringLiteral("btnFileExp"));
    btnFileExp->setText(QStringLiteral("..."));
    auto* pathRow = new QHBoxLayout(pathBox);
    pathRow->addWidget(PathFileExp);
    pathRow->addWidget(btnFileExp);
    btnExport = new QPushButton(QStringLiteral("Выгрузить"), tsExport);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), tsExport);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnPrint = new QPushButton(QStringLiteral("Печать"), tsExport);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Вид:"), tsExport));
    top->addWidget(cbVidDocExport, 1);
    top->addWidget(btnPeriod);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    auto* l = new QVBoxLayout(tsExport);
    l->addLayout(top);
    l->addWidget(TabDoc, 1);
    l->addWidget(pathBox);
    l->addLayout(buttons);

    // The activated signal comes from the user's choice, not from setCurrentIndex, so SetVidDoc
    // can set the box without calling itself again. The remembered kind likewise changes only on a
    // user's choice.
    connect(cbVidDocExport, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        SetVidDoc(index);
        gModeExpFile = index;
    });
    connect(btnPeriod, &QPushButton::clicked, this, &TfrmExpImp::btnPeriodClick);
    connect(TabDoc, &QTableView::clicked, this, [this](const QModelIndex& i) { TabDocCellClick(i.row(), i.column()); });
    // Space ticks the current row too: an export is chosen without the mouse.
    TabDoc->installEventFilter(this);
    connect(btnFileExp, &QToolButton::clicked, this, &TfrmExpImp::btnFileExpClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExpImp::btnExportClick);
    // reject ends in done, so this button is held back during an import like the other ways to
    // close.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    return tsExport;
}

QWidget* TfrmExpImp::buildImportTab() {
    tsImport = new QWidget(this);
    tsImport->setObjectName(QStringLiteral("tsImport"));
    auto* fileBox = new QGroupBox(QStringLiteral("Файл импорта"), tsImport);
    FileImport = new QLineEdit(fileBox);
    FileImport->setObjectName(QStringLiteral("FileImport"));
    btnFileImp = new QToolButton(fileBox);
    btnFileImp->setObjectName(QStringLiteral("btnFileImp"));
    btnFileImp->setText(QStringLiteral("..."));
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->addWidget(FileImport);
    fileRow->addWidget(btnFileImp);
    btnLoad = new QPushButton(QStringLiteral("Загрузить"), tsImport);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnClose2 = new QPushButton(QStringLiteral("Закрыть"), tsImport);
    btnClose2->setObjectName(QStringLiteral("btnClose2"));
    pbProcess = new QProgressBar(tsImport);
    pbProcess->setObjectName(QStringLiteral("pbProcess"));
    // The bar and the status text appear when btnLoadClick starts a job and go again in DoneLoadF.
    pbProcess->hide();
    MessageText = new QLabel(tsImport);
    MessageText->setObjectName(QStringLiteral("MessageText"));
    MessageText->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnClose2);
    auto* l = new QVBoxLayout(tsImport);
    l->addWidget(fileBox);
    l->addWidget(MessageText);
    l->addWidget(pbProcess);
    l->addStretch(1);
    l->addLayout(buttons);

    connect(btnFileImp, &QToolButton::clicked, this, &TfrmExpImp::btnFileImpClick);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmExpImp::btnLoadClick);
    connect(btnClose2, &QPushButton::clicked, this, &QDialog::reject);
    return tsImport;
}

QWidget* TfrmExpImp::buildParamsTab() {
    TabSheet1 = new QWidget(this);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* box = new QGroupBox(QStringLiteral("Тип цены при выгрузке на внешний склад"), TabSheet1);
    edtTypeCenPerem = new QLineEdit(box);
    edtTypeCenPerem->setObjectName(QStringLiteral("edtTypeCenPerem"));
    // Read-only because the text stands for m_priceType; the two buttons beside it change both
    // together.
    edtTypeCenPerem->setReadOnly(true);
    btnTypeCen = new QToolButton(box);
    btnTypeCen->setObjectName(QStringLiteral("btnTypeCen"));
    btnTypeCen->setText(QStringLiteral("..."));
    btnDelTC = new QToolButton(box);
    btnDelTC->setObjectName(QStringLiteral("btnDelTC"));
    btnDelTC->setText(QStringLiteral("X"));
    auto* row = new QHBoxLayout(box);
    row->addWidget(edtTypeCenPerem);
    row->addWidget(btnTypeCen);
    row->addWidget(btnDelTC);
    auto* l = new QVBoxLayout(TabSheet1);
    l->addWidget(box);
    l->addStretch(1);
    connect(btnTypeCen, &QToolButton::clicked, this, &TfrmExpImp::btnTypeCenClick);
    connect(btnDelTC, &QToolButton::clicked, this, &TfrmExpImp::btnDelTCClick);
    return TabSheet1;
}

// ---------------------------------------------------------------------------

void TfrmExpImp::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog can get further show events, for instance after being minimised; only the first one
    // restores the remembered state, so the user's later choices stay.
    if (m_shown)
        return;
    // FormShow: the kind and the tab of the last run.
    m_shown = true;
    SetVidDoc(gModeExpFile);
    // Bounds the remembered index to the tabs there are: with three tabs, 7 opens the last one and
    // -1 the first.
    TypeDo->setCurrentIndex(qBound(0, gExpInp, TypeDo->count() - 1));
}

int TfrmExpImp::GetVidDoc() const {
    return cbVidDocExport->currentIndex();
}

// Tells whether the current kind lists single documents. The other two kinds show totals, whose
// rows have no ID to tick.
bool TfrmExpImp::ticks() const {
    return m_kind == ExportTransfers || m_kind == ExportSales;
}

// Makes the kind current and reloads its list. It also serves as the reload after a change of
// period: called with the same kind, it keeps the ticks.
void TfrmExpImp::SetVidDoc(int kind) {
    kind = qBound(0, kind, cbVidDocExport->count() - 1);
    // Ticks belong to documents of one kind: a transfer's tick never
    // becomes a sale's.
    if (kind != m_kind)
        m_ticked.clear();
    m_kind = kind;
    cbVidDocExport->setCurrentIndex(kind);
    const KindList list = kindList(kind);
    std::vector<Col> columns = list.columns;
    // The icon is looked up in m_ticked whenever a cell asks for it, so a changed tick needs a
    // repaint and no new query.
    if (ticks())
        columns.front().icon = [this](const QVariant& v) { return tickIcon(m_ticked.contains(v.toInt())); };
    TabDoc->setColumns(columns);
    // The same period of days as the export itself reads.
    TabDoc->open(list.sql, {{QStringLiteral(":pDateBeg"), db::dayStart(m_begin)},
                            {QStringLiteral(":pDateEnd"), db::periodEnd(m_end)}});
    // Dates, times and names are shown whole: a column grows to its longest
    // text, the auto-sized one takes what is left.
    QHeaderView* header = TabDoc->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        header->setSectionResizeMode(c, c == list.stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (c == list.stretch)
            continue;
        // Read before resizeColumnToContents replaces it, so the larger of the two can be set:
        // declared 70 and content 55 gives 70, content 120 gives 120.
        const int declared = header->sectionSize(c);
        TabDoc->resizeColumnToContents(c);
        header->resizeSection(c, qMax(declared, header->sectionSize(c)));
    }
}

void TfrmExpImp::RefreshList() {
    TabDoc->refresh();
}

// Reloads the list through SetVidDoc with the unchanged kind, so ticks survive a new period. The
// globals are left alone here; the destructor writes them.
void TfrmExpImp::setPeriod(const QDate& begin, const QDate& end) {
    m_begin = begin;
    m_end = end;
    setWindowTitle(QStringLiteral("Выгрузка/Загрузка [%1 - %2]").arg(formatDate(begin), formatDate(end)));
    SetVidDoc(GetVidDoc());
}

void TfrmExpImp::btnPeriodClick() {
    shell::TfrmPeriod dlg(this);
    dlg.SetPeriod(db::dayStart(m_begin), db::dayStart(m_end));
    dlg.move(mapToGlobal(QPoint(10, 112)));
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // Only the dates are taken over; the times of day come back when the query bounds are formed.
    setPeriod(dlg.DateBegin().date(), dlg.DateEnd().date());
}

void TfrmExpImp::TabDocCellClick(int row, int column) {
    if (!ticks() || row < 0 || row >= TabDoc->rows()->rowCount())
        return;
    // The column is found by its field name rather than its number, so a click on other cells
    // selects without ticking.
    const std::vector<Col>& cols = TabDoc->rows()->columns();
    if (column < 0 || column >= static_cast<int>(cols.size()) ||
        cols[static_cast<size_t>(column)].field.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        return;
    toggleTick(row);
}

void TfrmExpImp::toggleTick(int row) {
    // Checked again here because the Space key comes in without TabDocCellClick's checks, and with
    // row -1 when the list has no current cell.
    if (!ticks() || row < 0 || row >= TabDoc->rows()->rowCount())
        return;
    const int id = TabDoc->rows()->value(row, QStringLiteral("ID")).toInt();
    // remove returns false when the ID was not there, so one call both clears a set tick and tells
    // that a new one is due.
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    TabDoc->viewport()->update();
}

bool TfrmExpImp::eventFilter(QObject* watched, QEvent* e) {
    if (watched == TabDoc && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        // Space is consumed in every kind, also where toggleTick does nothing. With Shift, Ctrl or
        // Alt held it goes on to the grid.
        toggleTick(TabDoc->currentIndex().row());
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmExpImp::btnFileExpClick() {
    shell::TFormChanDir dlg(this);
    dlg.setFolder(gExportDir);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.folder().isEmpty())
        return;
    PathFileExp->setText(dlg.folder());
    // Only a folder picked in the dialog is remembered; one typed into the box serves the exports
    // of this dialog but does not reach the global.
    gExportDir = dlg.folder();
}

void TfrmExpImp::btnFileImpClick() {
    const QString file =
        messages().openFileName(QStringLiteral("Файл импорта"), gExportDir, QStringLiteral("Файл импорта (*.db)"));
    // An empty name means no file was chosen, and the path already in the box stays.
    if (!file.isEmpty())
        FileImport->setText(file);
}

void TfrmExpImp::btnTypeCenClick() {
    const std::optional<shell::ListChoice> c = shell::pickFromList(listkind::TypeCena, 0, this);
    // Leaving the list without a choice keeps both the former type and its text.
    if (!c)
        return;
    m_priceType = c->id;
    edtTypeCenPerem->setText(c->text);
}

void TfrmExpImp::btnDelTCClick() {
    // -1 goes with the "by receipt prices" text and stands apart from the list's own choices.
    m_priceType = -1;
    edtTypeCenPerem->setText(kByReceiptPrices);
}

// Collects the state of the tab into one request and runs the export within the click, so the
// window does not respond until it is done.
void TfrmExpImp::btnExportClick() {
    ExportRequest r;
    r.kind = GetVidDoc();
    r.begin = m_begin;
    r.end = m_end;
    // Only what the list shows now can be taken: a tick of a document that
    // left the period is not.
    if (ticks())
        for (int row = 0; row < TabDoc->rows()->rowCount(); ++row) {
            const int id = TabDoc->rows()->value(row, QStringLiteral("ID")).toInt();
            // With 5 and 9 ticked and the period narrowed until only 9 is listed, the request
            // holds 9. The tick of 5 stays in m_ticked and shows again when the period is widened.
            if (m_ticked.contains(id))
                r.ticked.insert(id);
        }
    r.priceType = m_priceType;
    r.folder = PathFileExp->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportOutcome o = exportDocuments(r);
    // Restored before the message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    ShowMessage(o.message);
}

bool TfrmExpImp::isImporting() const {
    return m_runner->isRunning();
}

// Blocks the caller until the runner's job is over.
void TfrmExpImp::waitForImport() {
    m_runner->wait();
}

// Checks come first, the question second and the controls last, so a refusal at any step leaves
// the tab as it was.
void TfrmExpImp::btnLoadClick() {
    if (refuseWhileImporting())
        return;
    const QString path = FileImport->text().trimmed();
    // Tested before the checksum is taken, which needs a file to read; a folder or a missing path
    // stops here.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMessage(QStringLiteral("Необходимо указать файл для загрузки!"));
        return;
    }
    // A file loaded before loads again only what it did not store then (an
    // import that was cut short); the user says whether to go on.
    if (const std::optional<QDateTime> before = loadedBefore(fileChecksum(path)))
        if (!AskYesNo(loadedBeforeQuestion(*before)))
            return;
    pbProcess->setMinimum(0);
    pbProcess->setValue(0);
    MessageText->clear();
    pbProcess->show();
    MessageText->show();
    btnLoad->setEnabled(false);
    // The runner takes ownership of the job and still holds it after the end, which
    // TimerLoadFTimer relies on to read the result.
    m_runner->start(std::make_unique<ImportDocsJob>(path));
}

// Puts the tab back into its resting state. The summary is left to the timer, half a second later,
// so the handler of the finished signal returns without waiting for the user to close a message.
void TfrmExpImp::DoneLoadF() {
    pbProcess->hide();
    MessageText->hide();
    btnLoad->setEnabled(true);
    TimerLoadF->start();
}

void TfrmExpImp::TimerLoadFTimer() {
    // Stopped first: the timer repeats, and while the message below is open it would fire again
    // and bring up a second one.
    TimerLoadF->stop();
    // Gives null when there is no job or it is of another type, and then no summary is shown.
    const auto* job = dynamic_cast<const ImportDocsJob*>(m_runner->job());
    if (job)
        ShowMessage(importSummary(job->result()));
}

// Returns true when the caller has to give up, with the user already told why, so callers need no
// message of their own.
bool TfrmExpImp::refuseWhileImporting() {
    if (!isImporting())
        return false;
    ShowMessage(kImporting);
    return true;
}

// accept, reject and the Escape key all end here, so one check covers them; the window stays open
// until the import is over.
void TfrmExpImp::done(int result) {
    if (refuseWhileImporting())
        return;
    QDialog::done(result);
}

void TfrmExpImp::closeEvent(QCloseEvent* e) {
    // Answered here instead of in the base class: QDialog::closeEvent calls reject, which leads to
    // done and its own check. Ignoring the event keeps the window open.
    if (refuseWhileImporting()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace lv::exchange
