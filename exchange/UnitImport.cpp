/*
 * Lets the user turn a spreadsheet or delimited text file into goods or receipt lines. Opening a
 * file fills the grid model and stops the wizard. Starting the wizard locks the cells, and clicks
 * on them then go to the wizard, which holds the start row, the columns and the current step.
 * Handlers that move the wizard change it first and then call syncWizard, which copies its state
 * into the controls. The import collects the rows on the window's thread, hands them to a
 * background job and reads the job's summary when the runner reports the end.
 */
#include "exchange/UnitImport.h"

#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/services/Rights.h"
#include "core/ui/BackgroundJob.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "exchange/ImportGrid.h"
#include "exchange/ImportJob.h"
#include "exchange/SheetFile.h"
#include "exchange/TextSheet.h"
#include "platform/SplitButton.h"
#include "shell/Dispatch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::exchange {

namespace {

// Section of the settings file shared by readSettings and writeSettings. The two must use the same
// keys, spelling included, or a saved value is not found at the next start.
const QString kSection = QStringLiteral("ParamImport");
// Stands in the sheet list when there are no sheet names: for a text file, and for a workbook that
// reports none.
const QString kNoSheet = QStringLiteral("Имя листа");
const QString kLoadGoodsFirst = QStringLiteral("-> Перед импортом документов отдельно загрузите номенклатуру");
const QString kSheetNamesFailed = QStringLiteral("Ошибка чтения листов EXСEL!");
const QString kSheetDataFailed = QStringLiteral("Ошибка чтения данных EXСEL!");

// An invalid colour means nothing is set. The whole style is replaced on each call, so passing
// QColor() also removes an earlier background and leaves just the border.
void paint(QLabel* panel, const QColor& c) {
    panel->setStyleSheet(c.isValid() ? QStringLiteral("background: %1; border: 1px solid gray").arg(c.name())
                                     : QStringLiteral("border: 1px solid gray"));
}

// The slash at the end matches the default folders in readSettings: "/data/in/list.xls" gives
// "/data/in/".
QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

// The import makes what the goods card and its price window, or a new
// receipt, make: the user needs the rights each of those asks. The importer
// asks them again for every row; here the user hears it before the run.
bool mayImport(const ImportWizard& w) {
    if (w.mode() == ModeReceipt)
        return mayDo(Guarded::ImportReceipts);
    // A column number above 0 means the parameter is assigned. One assigned price column is enough
    // to ask for the price right; with neither assigned, a user without that right may still
    // import goods.
    const bool withPrices = w.column(goodsPar::PricePost) > 0 || w.column(goodsPar::PriceReal) > 0;
    return mayDo(Guarded::ImportGoods) && (!withPrices || mayDo(Guarded::ImportPrices));
}

} // namespace

TfrmImport::TfrmImport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Импорт"));
    // An accepted close deletes the window together with its runner, which is why closeEvent
    // refuses to close during an import.
    setAttribute(Qt::WA_DeleteOnClose);
    // The model and the runner must exist before buildControls, which attaches the one to the
    // table and connects the signals of the other. readSettings in turn needs the finished
    // controls, because it sets the mode button and the search captions.
    m_grid = new ImportGridModel(m_wizard, this);
    m_runner = new ui::BackgroundJob(this);
    buildControls();
    readSettings();
    syncWizard();
    showPrompt(QString(), true);
}

TfrmImport::~TfrmImport() = default;

int TfrmImport::tag() const {
    return shell::tagOf(this);
}

void TfrmImport::setTag(int tag) {
    shell::setTag(this, tag);
}

void TfrmImport::buildControls() {
    btnOpen = new QPushButton(QStringLiteral("Открыть"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    lbListSeets = new QLabel(QStringLiteral("Лист:"), this);
    cbListSeets = new QComboBox(this);
    cbListSeets->setObjectName(QStringLiteral("cbListSeets"));
    cbListSeets->setMinimumContentsLength(16);
    leRasdelitel = new QLineEdit(this);
    leRasdelitel->setObjectName(QStringLiteral("leRasdelitel"));
    leRasdelitel->setMaximumWidth(60);
    leRasdelitel->setToolTip(QStringLiteral("Разделитель текстового файла: tab, пробел или ;"));

    btnImpSTART = new ui::SplitButton(QStringLiteral("Номенклатура"), this);
    btnImpSTART->setObjectName(QStringLiteral("btnImpSTART"));
    // SetModeImport passes the mode number to setIndex, so the order of these items must follow
    // the mode values.
    btnImpSTART->addItem(modeCaption(ModeGoods), [this] { startWizard(ModeGoods); });
    btnImpSTART->addItem(modeCaption(ModeReceipt), [this] { startWizard(ModeReceipt); });
    btnImpSTART->itemAction(0)->setObjectName(QStringLiteral("N_ImpTovar"));
    btnImpSTART->itemAction(1)->setObjectName(QStringLiteral("N_ImpPostDoc"));
    btnSTOP = new QPushButton(QStringLiteral("Стоп"), this);
    btnSTOP->setObjectName(QStringLiteral("btnSTOP"));
    btnNext = new QPushButton(QStringLiteral("Далее"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));

    edtNumStarStr = new QSpinBox(this);
    edtNumStarStr->setObjectName(QStringLiteral("edtNumStarStr"));
    // 0 stands for no start row chosen; the mark beside the box is coloured from 1 up.
    edtNumStarStr->setRange(0, 1 << 24);
    PanParamRow = new QLabel(this);
    PanParamRow->setObjectName(QStringLiteral("PanParamRow"));
    PanParamRow->setFixedWidth(18);
    cbParamName = new QComboBox(this);
    cbParamName->setObjectName(QStringLiteral("cbParamName"));
    cbParamName->setMinimumContentsLength(16);
    edtNunColumn = new QLineEdit(this);
    edtNunColumn->setObjectName(QStringLiteral("edtNunColumn"));
    // Read-only because the number comes from a click on a grid column, not from typing.
    edtNunColumn->setReadOnly(true);
    edtNunColumn->setMaximumWidth(60);
    PanParamCol = new QLabel(this);
    PanParamCol->setObjectName(QStringLiteral("PanParamCol"));
    PanParamCol->setFixedWidth(18);

    btnDopPar = new QToolButton(this);
    btnDopPar->setObjectName(QStringLiteral("btnDopPar"));
    btnDopPar->setText(QStringLiteral("Параметры..."));
    btnDopPar->setToolTip(QStringLiteral("Показать дополнительные параметры"));
    btnSaveParam = new QToolButton(this);
    btnSaveParam->setObjectName(QStringLiteral("btnSaveParam"));
    btnSaveParam->setText(QStringLiteral("Сохранить"));
    btnSaveParam->setToolTip(QStringLiteral("Сохранить параметры импорта"));
    btnLoadParam = new QToolButton(this);
    btnLoadParam->setObjectName(QStringLiteral("btnLoadParam"));
    btnLoadParam->setText(QStringLiteral("Загрузить"));
    btnLoadParam->setToolTip(QStringLiteral("Загрузить параметры импорта"));
    btnImport = new QPushButton(QStringLiteral("Импортировать"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));

    PanDopPar = new QGroupBox(QStringLiteral("Поиск"), this);
    PanDopPar->setObjectName(QStringLiteral("PanDopPar"));
    GModeSearch = new QButtonGroup(this);
    GModeSearch->setObjectName(QStringLiteral("GModeSearch"));
    auto* searchLay = new QHBoxLayout(PanDopPar);
    // The button ids 0 to 2 are the search mode numbers given to the wizard. The captions depend
    // on the import mode and are filled in by SetModeImport.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(PanDopPar);
        GModeSearch->addButton(b, i);
        searchLay->addWidget(b);
    }
    searchLay->addStretch();
    GModeSearch->button(0)->setChecked(true);
    PanDopPar->hide();

    GridImport = new QTableView(this);
    GridImport->setObjectName(QStringLiteral("GridImport"));
    GridImport->setModel(m_grid);
    GridImport->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The table has the focus when its cells are used, so its key presses must be caught here to
    // reach eventFilter.
    GridImport->installEventFilter(this);
    MessageSTR = new QLabel(this);
    MessageSTR->setObjectName(QStringLiteral("MessageSTR"));
    ProgressBottom = new QProgressBar(this);
    ProgressBottom->setObjectName(QStringLiteral("ProgressBottom"));
    ProgressBottom->hide();
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(btnOpen);
    top->addWidget(lbListSeets);
    top->addWidget(cbListSeets);
    top->addWidget(new QLabel(QStringLiteral("Разделитель:"), this));
    top->addWidget(leRasdelitel);
    top->addSpacing(12);
    top->addWidget(btnImpSTART);
    top->addWidget(btnNext);
    top->addWidget(btnSTOP);
    top->addStretch();
    top->addWidget(btnDopPar);

    auto* params = new QHBoxLayout;
    params->addWidget(new QLabel(QStringLiteral("Номер стартовой строки"), this));
    params->addWidget(edtNumStarStr);
    params->addWidget(PanParamRow);
    params->addSpacing(12);
    params->addWidget(new QLabel(QStringLiteral("Параметр:"), this));
    params->addWidget(cbParamName);
    params->addWidget(new QLabel(QStringLiteral("Колонка:"), this));
    params->addWidget(edtNunColumn);
    params->addWidget(PanParamCol);
    params->addStretch();
    params->addWidget(btnSaveParam);
    params->addWidget(btnLoadParam);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MessageSTR, 1);
    bottom->addWidget(ProgressBottom);
    bottom->addWidget(btnImport);
    bottom->addWidget(btnClose);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(PanDopPar);
    lay->addLayout(params);
    lay->addWidget(GridImport, 1);
    lay->addLayout(bottom);
    resize(900, 560);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmImport::btnOpenClick);
    // QComboBox emits activated for a choice by the user, not for changes made in code, so filling
    // the list in openFile does not load a sheet again. The parameter list relies on the same
    // rule.
    connect(cbListSeets, qOverload<int>(&QComboBox::activated), this, &TfrmImport::cbListSeetsChange);
    connect(btnNext, &QPushButton::clicked, this, &TfrmImport::btnNextClick);
    connect(btnSTOP, &QPushButton::clicked, this, &TfrmImport::btnSTOPClick);
    connect(cbParamName, qOverload<int>(&QComboBox::activated), this, &TfrmImport::cbParamNameChange);
    connect(btnDopPar, &QToolButton::clicked, this, &TfrmImport::btnDopParClick);
    // idClicked also comes from user clicks alone; checking a button in btnDopParClick does not
    // write back to the wizard.
    connect(GModeSearch, &QButtonGroup::idClicked, this, [this](int id) { m_wizard.setSearchMode(id); });
    connect(btnSaveParam, &QToolButton::clicked, this, &TfrmImport::btnSaveParamClick);
    connect(btnLoadParam, &QToolButton::clicked, this, &TfrmImport::btnLoadParamClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmImport::btnImportClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(GridImport, &QTableView::clicked, this,
            [this](const QModelIndex& i) { GridImportClick(ImportGridModel::gridRow(i.row()), i.column()); });
    // valueChanged is emitted for changes in code too, so syncWizard blocks it while it sets the
    // box. A number typed here goes straight to the wizard, and just the mark and the grid colours
    // are refreshed.
    connect(edtNumStarStr, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        m_wizard.setStartRow(v);
        paint(PanParamRow, v > 0 ? startRowColor() : QColor());
        m_grid->recolour();
    });
    // The job can set its own maximum, which replaces the row count that btnImportClick put there.
    connect(m_runner, &ui::BackgroundJob::rangeSet, ProgressBottom, &QProgressBar::setMaximum);
    connect(m_runner, &ui::BackgroundJob::progress, this, [this](int pos, const QString& text) {
        ProgressBottom->setValue(pos);
        showPrompt(text, true);
    });
    connect(m_runner, &ui::BackgroundJob::finished, this, &TfrmImport::importFinished);
}

void TfrmImport::readSettings() {
    const IniFile ini(aplConfPath());
    m_fileDir = ini.readString(kSection, QStringLiteral("PathImpotr"), QDir::homePath() + QLatin1Char('/'));
    // Needs the mode button and the search buttons, so it cannot run before buildControls.
    SetModeImport(ini.readInteger(kSection, QStringLiteral("ModeImport"), ModeGoods));
    m_paramDir = ini.readString(kSection, QStringLiteral("PathParamFile"), QDir::homePath() + QLatin1Char('/'));
    leRasdelitel->setText(ini.readString(kSection, QStringLiteral("Separator"), QStringLiteral(" ")));
}

void TfrmImport::writeSettings() {
    IniFile ini(aplConfPath());
    ini.writeString(kSection, QStringLiteral("PathImpotr"), m_fileDir);
    ini.writeInteger(kSection, QStringLiteral("ModeImport"), m_wizard.mode());
    ini.writeString(kSection, QStringLiteral("PathParamFile"), m_paramDir);
    ini.writeString(kSection, QStringLiteral("Separator"), leRasdelitel->text());
    ini.save();
}

bool TfrmImport::isImporting() const {
    return m_runner->isRunning();
}

void TfrmImport::waitForImport() {
    // The end of the job reaches the window through the event queue, so after the wait the queue
    // has to be run here for importFinished to be called before returning.
    m_runner->wait();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TfrmImport::closeEvent(QCloseEvent* e) {
    if (isImporting()) {
        ShowMessage(QStringLiteral("Идет импорт данных!\rДождитесь его окончания."));
        e->ignore();
        return;
    }
    // Folders, mode and separator chosen in this session are stored here, once, when the close is
    // accepted; a refused close writes nothing.
    writeSettings();
    e->accept();
}

bool TfrmImport::eventFilter(QObject* o, QEvent* e) {
    // Enter or the space bar on a cell works as a click, for the keyboard.
    if (o == GridImport && e->type() == QEvent::KeyPress && m_wizard.active()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const QModelIndex i = GridImport->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && i.isValid()) {
            GridImportClick(ImportGridModel::gridRow(i.row()), i.column());
            // Consumes the key so that the table does not act on it as well. While the wizard is
            // inactive the keys pass through and can open a cell for editing.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfrmImport::showPrompt(const QString& text, bool blue) {
    MessageSTR->setText(text);
    MessageSTR->setStyleSheet(blue ? QStringLiteral("color: blue") : QStringLiteral("color: black"));
}

// ---------------------------------------------------------------------------
// Files

bool TfrmImport::openFile(const QString& path) {
    // On failure the previous file name, grid and wizard state stay as they were: each branch
    // reads the new data completely before it touches the model.
    const SheetFileKind kind = sheetFileKind(path);
    if (kind == SheetFileKind::Unknown) {
        ShowMessage(QStringLiteral("Импорт возможен только из файлов xls, xlsx и txt!"));
        return false;
    }
    if (kind == SheetFileKind::Text) {
        SheetTable t;
        try {
            t = readDelimitedTextFile(path, separatorFromText(leRasdelitel->text()));
        } catch (const SheetError& e) {
            ShowMessage(e.text());
            return false;
        }
        m_grid->setTextTable(std::move(t));
        cbListSeets->clear();
        cbListSeets->addItem(kNoSheet);
        cbListSeets->setEnabled(false);
        lbListSeets->setEnabled(false);
    } else {
        QStringList names;
        try {
            names = workbookSheetNames(path);
        } catch (const SheetError& e) {
            ShowMessage(kSheetNamesFailed + QLatin1Char('\r') + e.text());
            return false;
        }
        const QString previous = m_fileName;
        // loadSheet reads from m_fileName, so the new path must be in place before the call. It is
        // put back on failure, so that a later choice in the sheet list still reads the workbook
        // that is shown.
        m_fileName = path;
        if (!loadSheet(0)) {
            m_fileName = previous;
            return false;
        }
        cbListSeets->clear();
        // The position in this list is used as the sheet index by cbListSeetsChange, so the names
        // must keep the workbook's order.
        cbListSeets->addItems(names.isEmpty() ? QStringList{kNoSheet} : names);
        cbListSeets->setEnabled(true);
        lbListSeets->setEnabled(true);
    }
    m_fileName = path;
    m_fileDir = folderOf(path);
    setWindowTitle(QStringLiteral("Импорт: ") + QFileInfo(path).fileName());
    btnImpSTART->setEnabled(true);
    // Runs syncWizard, which decides the start button by the row count: a file without rows leaves
    // it disabled in spite of the line above. The prompt is set afterwards so that syncWizard
    // cannot replace it.
    fileLoaded();
    showPrompt(kLoadGoodsFirst, true);
    return true;
}

void TfrmImport::btnOpenClick() {
    const QString path = messages().openFileName(
        QStringLiteral("Выбор файла для импорта"), m_fileDir,
        QStringLiteral("Все файлы (xls, xlsx, txt) (*.xls *.xlsx *.txt *.csv);;Файлы Excel (*.xls *.xlsx);;"
                       "Текстовые файлы (*.txt *.csv)"));
    if (!path.isEmpty())
        openFile(path);
}

bool TfrmImport::loadSheet(int index) {
    SheetTable sheet;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sheet = workbookSheet(m_fileName, index);
        QApplication::restoreOverrideCursor();
    } catch (const SheetError& e) {
        // The cursor is restored on both paths, since override cursors stack up, and here before
        // the message so that the user does not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        ShowMessage(kSheetDataFailed + QLatin1Char('\r') + e.text());
        return false;
    }
    m_grid->setSheetTable(sheet);
    return true;
}

void TfrmImport::cbListSeetsChange(int index) {
    // loadSheet stands last because it changes the grid; it must not run for a text file or before
    // a file is open. If it fails, the old grid and the wizard are left alone.
    if (m_fileName.isEmpty() || sheetFileKind(m_fileName) != SheetFileKind::Workbook || !loadSheet(index))
        return;
    btnImpSTART->setEnabled(true);
    fileLoaded();
    showPrompt(m_wizard.prompt(), true);
}

// A new grid: no wizard, editable cells, no colours.
void TfrmImport::fileLoaded() {
    m_wizard.stop();
    // Editing takes both the model's permission and the view's edit triggers; syncWizard sets the
    // triggers again while the wizard is inactive.
    m_grid->setEditable(true);
    // Columns as wide as the first rows need, without measuring every row.
    GridImport->horizontalHeader()->setResizeContentsPrecision(200);
    GridImport->resizeColumnsToContents();
    syncWizard();
}

// ---------------------------------------------------------------------------
// The wizard

void TfrmImport::SetModeImport(int mode) {
    m_wizard.setMode(mode);
    // The mode is read back from the wizard, so the button shows what the wizard holds rather than
    // the number passed in, which may come from the settings file.
    btnImpSTART->setIndex(m_wizard.mode());
    btnImpSTART->setText(modeCaption(m_wizard.mode()));
    // Must give at least three captions for either mode, one for each search button.
    const QStringList choices = searchChoices(m_wizard.mode());
    for (int i = 0; i < 3; ++i)
        GModeSearch->button(i)->setText(choices.at(i));
}

void TfrmImport::startWizard(int mode) {
    if (mode != m_wizard.mode())
        SetModeImport(mode);
    m_wizard.start(mode);
    // Cells are locked in the model and in the view, so that a double click or a key picks a cell
    // for the wizard and does not open an editor.
    m_grid->setEditable(false);
    GridImport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list must be filled before syncWizard, which shows a parameter and enables saving and
    // loading only when the list has more than one entry.
    cbParamName->clear();
    cbParamName->addItems(importParams(m_wizard.mode()));
    syncWizard();
}

void TfrmImport::syncWizard() {
    const bool active = m_wizard.active();
    btnSTOP->setEnabled(active);
    btnNext->setEnabled(m_wizard.canSkip());
    btnImpSTART->setEnabled(!active && m_grid->rowCount() > 0);
    btnImport->setEnabled(m_wizard.canImport() && m_grid->rowCount() > 0);
    btnSaveParam->setEnabled(cbParamName->count() > 1);
    btnLoadParam->setEnabled(cbParamName->count() > 1);
    // With the wizard inactive at step 0 the message is left alone, so a caller that wants a
    // prompt there must set it itself, as btnSTOPClick does.
    if (active || m_wizard.step() > 0)
        showPrompt(m_wizard.prompt(), m_wizard.promptBlue());
    if (!active)
        GridImport->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    {
        // Without the blocker setValue would send the start row back to the wizard and recolour
        // the grid an extra time. The mark is therefore painted by hand below, and the braces end
        // the blocking before the user can type again.
        const QSignalBlocker block(edtNumStarStr);
        edtNumStarStr->setValue(m_wizard.startRow());
    }
    paint(PanParamRow, m_wizard.startRow() > 0 ? startRowColor() : QColor());
    if (cbParamName->count() > 1) {
        // Does not emit activated, so cbParamNameChange is not entered and cannot call back into
        // this method; the column field is updated by the direct call to showParam.
        cbParamName->setCurrentIndex(m_wizard.shownParam());
        showParam(m_wizard.shownParam());
    }
    m_grid->recolour();
}

void TfrmImport::GridImportClick(int gridRow, int column) {
    // Taken before the click, because an accepted click moves the wizard on. A refused click
    // returns without refreshing anything.
    const int before = m_wizard.step();
    if (!m_wizard.click(gridRow, column))
        return;
    syncWizard();
    // Step 0 is the choice of the start row, so no column has been picked yet. The field is
    // cleared after syncWizard, whose showParam would otherwise write a number into it again.
    if (before == 0)
        edtNunColumn->clear();
}

void TfrmImport::btnNextClick() {
    if (m_wizard.skip())
        syncWizard();
}

void TfrmImport::btnSTOPClick() {
    m_wizard.stop();
    syncWizard();
    showPrompt(m_wizard.prompt(), true);
}

void TfrmImport::cbParamNameChange(int index) {
    // The parameter chosen is the one the next click on a column gives it to.
    if (m_wizard.choose(index)) {
        syncWizard();
        // Moves the focus to the grid so that arrows and Enter can pick the column at once through
        // eventFilter.
        GridImport->setFocus();
        return;
    }
    // The wizard did not take the choice, so the list just serves to look up the column of a
    // parameter.
    showParam(index);
}

void TfrmImport::showParam(int index) {
    if (cbParamName->count() <= 1)
        return;
    // Columns count from 1. A parameter in column 5 shows "5" and its own colour; one with column
    // 0 shows "0" and no colour.
    const int col = m_wizard.column(index);
    edtNunColumn->setText(QString::number(col));
    paint(PanParamCol, col >= 1 ? paramColor(index) : QColor());
}

void TfrmImport::btnDopParClick() {
    const bool show = !PanDopPar->isVisible();
    PanDopPar->setVisible(show);
    // The wizard holds the search mode, so the checked button is taken from it each time the panel
    // opens.
    if (show)
        GModeSearch->button(m_wizard.searchMode())->setChecked(true);
    btnDopPar->setToolTip(show ? QStringLiteral("Скрыть дополнительные параметры")
                               : QStringLiteral("Показать дополнительные параметры"));
}

void TfrmImport::btnSaveParamClick() {
    QString path = messages().saveFileName(QStringLiteral("Сохранение параметров импорта"), m_paramDir,
                                           QStringLiteral("Текстовые файлы (*.txt)"));
    if (path.isEmpty())
        return;
    // The ending is added before mayOverwrite, so that the question concerns the file really
    // written: "prices" becomes "prices.txt", while "list.v2" already has a suffix and stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    if (!mayOverwrite(path))
        return;
    m_paramDir = folderOf(path);
    if (!m_wizard.saveAssignment(path))
        ShowMessage(QStringLiteral("Не удалось записать файл:\r") + QDir::toNativeSeparators(path));
}

void TfrmImport::btnLoadParamClick() {
    const QString path = messages().openFileName(QStringLiteral("Выбор файла настроек импорта"), m_paramDir,
                                                 QStringLiteral("Текстовые файлы (*.txt)"));
    if (path.isEmpty())
        return;
    m_paramDir = folderOf(path);
    m_wizard.loadAssignment(path);
    syncWizard();
}

// ---------------------------------------------------------------------------
// The import

void TfrmImport::btnImportClick() {
    // The disabled button alone does not prevent a second start: using the wizard during an import
    // runs syncWizard, which may enable the button again.
    if (isImporting()) {
        ShowMessage(QStringLiteral("Импорт данных уже выполняется!"));
        return;
    }
    if (!mayImport(m_wizard)) {
        ShowMessage(restrictedText());
        return;
    }
    ImportJob::Setup s;
    s.mode = m_wizard.mode();
    s.searchMode = m_wizard.searchMode();
    s.now = QDateTime::currentDateTime();
    if (s.mode == ModeReceipt) {
        // The receipt's defaults are checked before rows are collected or the progress bar
        // appears, so leaving here needs no cleaning up.
        s.receipt = receiptDefaults(gUser.ID);
        if (!s.receipt.complete()) {
            ShowMessage(QStringLiteral("Не заданы склад, поставщик или проект поступления в настройках "
                                       "пользователя!\rДокумент не будет создан."));
            return;
        }
    } else {
        s.priceTypePost = GetDefOption(gUser.ID, defopt::TypeCenaPrichod).ID;
        s.priceTypeReal = GetDefOption(gUser.ID, defopt::TypeCenaRaschod).ID;
    }
    showPrompt(QStringLiteral("->> подготовка данных ..."), true);
    // The job gets its own vector of rows and the setup, both moved in, and is given no pointer to
    // the grid or the wizard.
    std::vector<ImportRow> rows = m_wizard.collectRows(m_grid->table());
    // The maximum is at least 1, because QProgressBar shows a busy indicator for the range 0 to 0.
    // 250 rows give 0 to 250.
    ProgressBottom->setRange(0, std::max<int>(1, static_cast<int>(rows.size())));
    ProgressBottom->setValue(0);
    ProgressBottom->show();
    // Button and bar are set before the start, since importFinished reverses both.
    btnImport->setEnabled(false);
    m_runner->start(std::make_unique<ImportJob>(std::move(s), std::move(rows)));
}

void TfrmImport::importFinished(int) {
    ProgressBottom->hide();
    btnImport->setEnabled(m_wizard.canImport());
    // The cast relies on btnImportClick being the one place that starts this runner, always with
    // an ImportJob. Without a job a general closing text is shown.
    const auto* job = static_cast<const ImportJob*>(m_runner->job());
    showPrompt(job ? job->summary() : QStringLiteral("->> Импорт данных завершен!"), true);
    // Open goods books and journals show what the import wrote.
    if (shell::gRefreshSprByKind) {
        shell::gRefreshSprByKind(shell::spr::Tovar);
        shell::gRefreshSprByKind(shell::spr::Gurnal);
    }
}

} // namespace lv::exchange
