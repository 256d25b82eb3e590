/*
 * Shows the program's parameters on tabbed pages and writes them back on saving. The constructor
 * builds the pages, then fill() loads the controls from the parameter store, the database and the
 * global variables. btnSaveClick() runs checkAll() and, when it finds no problem, save(), which
 * writes the parameters in one transaction and only then updates the globals. Bank accounts,
 * currencies and discount steps work differently: their buttons change the tables at once, so
 * closing the window without saving doesn't undo them.
 */
#include "refbooks/UnitParAlp.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/lang/LangIni.h"
#include "core/params/ParApl.h"
#include "core/posting/PostChecked.h"
#include "core/serial/ScanPort.h"
#include "core/services/Currency.h"
#include "core/services/EventLog.h"
#include "core/services/SharedDiscounts.h"
#include "core/ui/DefaultFont.h"
#include "core/ui/LangApply.h"
#include "core/ui/PluginHost.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/ParAlpLogic.h"
#include "refbooks/UnitEditRS.h"
#include "refbooks/UnitEditVal.h"
#include "refbooks/UnitParPrnDocSakaz.h"
#include "refbooks/UnitSelSpr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {

// In a dialog a push button is auto-default unless told otherwise, and Enter could then press one
// of these small buttons instead of the save button. Captions go through fromUtf8() because they
// are Cyrillic; object names are plain Latin.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    QPushButton* b = ui::namedButton(QString::fromLatin1(name), QString::fromUtf8(caption), parent);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Shows values that are picked with a button beside them and not typed. The text can still be
// selected and copied.
QLabel* staticText(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// "СОМ Порт" of the scanner list: the port number is asked beside it.
constexpr int kScannerComPort = 1;
// The write-off order and the numbering are kept as the item's index.
const QString kBanDateCaption = QStringLiteral("Дата запрета редактирования документов:");

} // namespace

// The pages must all be built before fill() runs, because it touches controls on each of them.
// Font and language come after that, when the widgets they apply to exist. The plug-in host may be
// null, which the plug-in slots check for themselves.
TfrmParAlp::TfrmParAlp(QWidget* parent, ui::PluginHost* plugins, QMenuBar* bar)
    : QDialog(parent), m_plugins(plugins), m_bar(bar) {
    setObjectName(QStringLiteral("frmParAlp"));
    setWindowTitle(QStringLiteral("Параметры работы приложения"));
    auto* lay = new QVBoxLayout(this);
    PageControlParApl = new QTabWidget(this);
    PageControlParApl->setObjectName(QStringLiteral("PageControlParApl"));
    PageControlParApl->addTab(buildGeneralPage(), QStringLiteral(" Общие"));
    PageControlParApl->addTab(buildFirmPage(), QStringLiteral("Фирма"));
    PageControlParApl->addTab(buildDiscountPage(), QStringLiteral("Скидки"));
    PageControlParApl->addTab(buildEquipmentPage(), QStringLiteral("Оборудование"));
    // The cash desk has no plug-in modules.
    if (!gIsKassa)
        PageControlParApl->addTab(buildPlugInPage(), QStringLiteral("Модули"));
    PageControlParApl->addTab(buildDocumentPage(), QStringLiteral("Документ"));
    lay->addWidget(PageControlParApl, 1);
    auto [save, cancel] = ui::addSaveCancel(lay, this);
    cancel->setText(QStringLiteral("Закрыть"));
    connect(save, &QPushButton::clicked, this, &TfrmParAlp::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from any control.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // With Shift held, Qt reports the Tab key as Key_Backtab, so the backward shortcut has to name
    // that key.
    auto* prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(next, &QShortcut::activated, this, [this] {
        // The remainder wraps from the last page to the first: with six pages, index 5 gives (5 +
        // 1) % 6 = 0.
        PageControlParApl->setCurrentIndex((PageControlParApl->currentIndex() + 1) % PageControlParApl->count());
    });
    connect(prev, &QShortcut::activated, this, [this] {
        const int n = PageControlParApl->count();
        // Adding n first keeps the left side from going negative, since -1 % 6 is -1 in C++. From
        // page 0 of six the result is (0 + 6 - 1) % 6 = 5, the last page.
        PageControlParApl->setCurrentIndex((PageControlParApl->currentIndex() + n - 1) % n);
    });

    ui::orderTabsByLayout(this);
    fill();
    ui::ApplyDefaultFont(this);
    ui::applyLanguage(this);
    resize(680, 560);
}

// ---------------------------------------------------------------------------
// Pages

QWidget* TfrmParAlp::buildGeneralPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetObsh"));
    auto* l = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Параметры:"), page);
    l->addWidget(title);
    // The table has one line for each entry of paralp::rows(), in that order. fill(), checkAll()
    // and save() exchange plain lists of values with paralp by position, so sorting or inserting
    // lines here alone would attach values to the wrong parameters.
    VLE_ParApl = new QTableWidget(int(paralp::rows().size()), 2, page);
    VLE_ParApl->setObjectName(QStringLiteral("VLE_ParApl"));
    VLE_ParApl->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    VLE_ParApl->verticalHeader()->hide();
    VLE_ParApl->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    VLE_ParApl->horizontalHeader()->setStretchLastSection(true);
    VLE_ParApl->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any way of reaching a value cell opens its editor, so the user can type straight away.
    VLE_ParApl->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the table for the next control. Moving from value to value is the job of Enter,
    // handled in eventFilter().
    VLE_ParApl->setTabKeyNavigation(false);
    VLE_ParApl->installEventFilter(this);
    // The line height follows the font: a font 16 pixels high gives lines of 24.
    VLE_ParApl->verticalHeader()->setDefaultSectionSize(VLE_ParApl->fontMetrics().height() + 8);
    for (int i = 0; i < int(paralp::rows().size()); ++i) {
        auto* key = new QTableWidgetItem(paralp::rows()[size_t(i)].key);
        // Enabled but neither editable nor selectable, so the parameter names can't be changed.
        key->setFlags(Qt::ItemIsEnabled);
        VLE_ParApl->setItem(i, 0, key);
        // Each value cell gets an item even while it is empty, because fill(), checkAll() and
        // save() use item(i, 1) without a null test.
        VLE_ParApl->setItem(i, 1, new QTableWidgetItem);
    }
    l->addWidget(VLE_ParApl, 1);
    auto* notes = new QHBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("0 - нет; 1 - да."), page));
    notes->addStretch();
    notes->addWidget(new QLabel(QStringLiteral("* - индивидуальные настройки"), page));
    l->addLayout(notes);
    return page;
}

QWidget* TfrmParAlp::buildFirmPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetFirma"));
    auto* l = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    cbRS = new QComboBox(page);
    cbRS->setObjectName(QStringLiteral("cbRS"));
    QPushButton* newRS = button("btnNewRS", "Новый/Изменить", page);
    auto* rsRow = new QHBoxLayout;
    rsRow->addWidget(cbRS, 1);
    rsRow->addWidget(newRS);
    top->addRow(QStringLiteral("Расчетный счет:"), rsRow);
    // fill() enables this field only in exclusive mode, and save() acts on it only there too.
    DateROL = new ui::DateEdit(QStringLiteral("DateROL"), page);
    top->addRow(kBanDateCaption, DateROL);
    l->addLayout(top);

    auto* kassa = new QGroupBox(QStringLiteral("Касса*"), page);
    auto* kl = new QHBoxLayout(kassa);
    stKassa = staticText("stKassa", kassa);
    QPushButton* selKassa = button("btnSelKassa", "...", kassa);
    selKassa->setToolTip(QStringLiteral("Выбрать кассу"));
    kl->addWidget(stKassa, 1);
    kl->addWidget(selKassa);
    l->addWidget(kassa);

    auto* work = new QGroupBox(QStringLiteral("Параметры оперативного учета"), page);
    auto* wl = new QFormLayout(work);
    cbModeSpis = new QComboBox(work);
    cbModeSpis->setObjectName(QStringLiteral("cbModeSpis"));
    cbModeSpis->addItems(
        {QStringLiteral("Первый пришел - первый ушел"), QStringLiteral("Последний пришел - первый ушел")});
    wl->addRow(QStringLiteral("Режим списания товара со склада:"), cbModeSpis);
    l->addWidget(work);

    auto* val = new QGroupBox(QStringLiteral("Валюта учета"), page);
    auto* vl = new QHBoxLayout(val);
    cbVal = new QComboBox(val);
    cbVal->setObjectName(QStringLiteral("cbVal"));
    stNameVal = staticText("stNameVal", val);
    btnEditVal = button("btnEditVal", "Изменить", val);
    btnAddVal = button("btnAddVal", "Добавить", val);
    btnDelVal = button("btnDelVal", "Удалить", val);
    vl->addWidget(cbVal);
    vl->addWidget(stNameVal, 1);
    vl->addWidget(btnEditVal);
    vl->addWidget(btnAddVal);
    vl->addWidget(btnDelVal);
    l->addWidget(val);

    auto* loc = new QGroupBox(QStringLiteral("Локализация"), page);
    auto* ll = new QFormLayout(loc);
    stLanguage = staticText("stLanguage", loc);
    QPushButton* lang = button("btnSelectLang", "...", loc);
    lang->setToolTip(QStringLiteral("Выбор файла локализации"));
    auto* langRow = new QHBoxLayout;
    langRow->addWidget(stLanguage, 1);
    langRow->addWidget(lang);
    ll->addRow(QStringLiteral("Файл локализации:"), langRow);
    stFontInfo = staticText("stFontInfo", loc);
    QPushButton* font = button("btnFont", "...", loc);
    font->setToolTip(QStringLiteral("Шрифт по умолчанию"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(stFontInfo, 1);
    fontRow->addWidget(font);
    ll->addRow(QStringLiteral("Шрифт:"), fontRow);
    l->addWidget(loc);
    l->addStretch();

    connect(newRS, &QPushButton::clicked, this, &TfrmParAlp::btnNewRSClick);
    connect(selKassa, &QPushButton::clicked, this, &TfrmParAlp::btnSelKassaClick);
    // LoadValuta() blocks this signal while it refills the list, so the slot runs from here only
    // when the user changes the currency.
    connect(cbVal, &QComboBox::currentIndexChanged, this, &TfrmParAlp::cbValChange);
    connect(btnEditVal, &QPushButton::clicked, this, &TfrmParAlp::btnEditValClick);
    connect(btnAddVal, &QPushButton::clicked, this, &TfrmParAlp::btnAddValClick);
    connect(btnDelVal, &QPushButton::clicked, this, &TfrmParAlp::btnDelValClick);
    connect(lang, &QPushButton::clicked, this, &TfrmParAlp::btnSelectLangClick);
    connect(font, &QPushButton::clicked, this, &TfrmParAlp::btnFontClick);
    return page;
}

QWidget* TfrmParAlp::buildDiscountPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetSkidki"));
    auto* l = new QVBoxLayout(page);
    cbMesDC = new QCheckBox(QStringLiteral("Напоминать о смене ДК"), page);
    cbMesDC->setObjectName(QStringLiteral("cbMesDC"));
    l->addWidget(cbMesDC);
    gbDC = new QGroupBox(QStringLiteral("Параметры напоминаний"), page);
    gbDC->setObjectName(QStringLiteral("gbDC"));
    auto* gl = new QVBoxLayout(gbDC);
    DBGridDC = new ui::DataGrid(gbDC);
    DBGridDC->setObjectName(QStringLiteral("DBGridDC"));
    // The last column carries the row's ID with no caption and no width. It has to stay, since
    // adding and deleting a step find the row by its ID.
    DBGridDC->setColumns({{QStringLiteral("summa"), QStringLiteral("Сумма"), 15, QStringLiteral("#,##0.00")},
                          {QStringLiteral("skidka"), QStringLiteral("Скидка"), 15, QStringLiteral("#,##0.00")},
                          {QStringLiteral("ID"), {}, 0, {}, true}});
    gl->addWidget(DBGridDC, 1);
    auto* add = new QHBoxLayout;
    eSumma = lineEdit("eSumma", gbDC);
    eSkidka = lineEdit("eSkidka", gbDC);
    QPushButton* addDC = button("btnAddDC", "Добавить", gbDC);
    QPushButton* delDC = button("btnDelDC", "Удалить", gbDC);
    add->addWidget(new QLabel(QStringLiteral("Сумма:"), gbDC));
    add->addWidget(eSumma);
    add->addWidget(new QLabel(QStringLiteral("Скидка:"), gbDC));
    add->addWidget(eSkidka);
    add->addWidget(addDC);
    add->addWidget(delDC);
    gl->addLayout(add);
    l->addWidget(gbDC, 1);

    auto* card = new QFormLayout;
    leBegDC = lineEdit("leBegDC", page);
    leEndDC = lineEdit("leEndDC", page);
    card->addRow(QStringLiteral("Кол-во знаков"), leBegDC);
    card->addRow(QStringLiteral("Отступ справа"), leEndDC);
    cbSkidkaUstanovka = new QCheckBox(QStringLiteral("Установка без скидки (жалюзи)"), page);
    cbSkidkaUstanovka->setObjectName(QStringLiteral("cbSkidkaUstanovka"));
    card->addRow(cbSkidkaUstanovka);
    edtRndToSumDOC = lineEdit("edtRndToSumDOC", page);
    card->addRow(QStringLiteral("Округление суммы документа\nпри наличии скидки:"), edtRndToSumDOC);
    edtPathSKD = lineEdit("edtPathSKD", page);
    QPushButton* path = button("btnPathSKD", "...", page);
    path->setToolTip(QStringLiteral("Выбор файла БД скидок"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtPathSKD, 1);
    pathRow->addWidget(path);
    card->addRow(QStringLiteral("Файл БД скидок:"), pathRow);
    l->addLayout(card);

    // toggled is sent only when the state changes. If the box starts unchecked and stays so,
    // nothing is sent, which is why fill() sets the visibility of the group itself.
    connect(cbMesDC, &QCheckBox::toggled, gbDC, &QWidget::setVisible);
    connect(addDC, &QPushButton::clicked, this, &TfrmParAlp::btnAddDCClick);
    connect(delDC, &QPushButton::clicked, this, &TfrmParAlp::btnDelDCClick);
    connect(path, &QPushButton::clicked, this, &TfrmParAlp::btnPathSKDClick);
    // Moving through the steps copies the current one into the two inputs, where it can serve as
    // the start for a new step. The test for an empty grid covers the change sent when the last
    // row goes.
    connect(DBGridDC->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (DBGridDC->isEmpty())
            return;
        eSumma->setText(formatNumber(DBGridDC->currentValue(QStringLiteral("summa")).toDouble()));
        eSkidka->setText(formatNumber(DBGridDC->currentValue(QStringLiteral("skidka")).toDouble()));
    });
    return page;
}

QWidget* TfrmParAlp::buildEquipmentPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetOborud"));
    auto* l = new QFormLayout(page);
    cbTypeSkShCoda = new QComboBox(page);
    cbTypeSkShCoda->setObjectName(QStringLiteral("cbTypeSkShCoda"));
    // The position in this list is the value kept in gTypeSkanerShtrih, and kScannerComPort relies
    // on the second item being the COM port. Reordering the items would change the meaning of
    // stored settings.
    cbTypeSkShCoda->addItems(
        {QStringLiteral("Не используется"), QStringLiteral("СОМ Порт"), QStringLiteral("В разрыв клавиатуры")});
    l->addRow(QStringLiteral("Сканер штрих-кодов:"), cbTypeSkShCoda);
    leDopInfoSkan = lineEdit("leDopInfoSkan", page);
    // A USB scanner has no number: its device path is taken too.
    leDopInfoSkan->setToolTip(QStringLiteral("Номер порта (6 - COM6) или путь к устройству (/dev/ttyUSB0)"));
    lblDopInfoSkan = new QLabel(QStringLiteral("Номер COM-порта: "), page);
    lblDopInfoSkan->setBuddy(leDopInfoSkan);
    l->addRow(lblDopInfoSkan, leDopInfoSkan);
    connect(cbTypeSkShCoda, &QComboBox::currentIndexChanged, this, &TfrmParAlp::cbTypeSkShCodaChange);
    return page;
}

QWidget* TfrmParAlp::buildPlugInPage() {
    TabSheetPlugIn = new QWidget(this);
    TabSheetPlugIn->setObjectName(QStringLiteral("TabSheetPlugIn"));
    auto* l = new QHBoxLayout(TabSheetPlugIn);
    ListPlugIn = new QListWidget(TabSheetPlugIn);
    ListPlugIn->setObjectName(QStringLiteral("ListPlugIn"));
    NotePlugIn = new QPlainTextEdit(TabSheetPlugIn);
    NotePlugIn->setObjectName(QStringLiteral("NotePlugIn"));
    NotePlugIn->setReadOnly(true);
    auto* side = new QVBoxLayout;
    side->addWidget(ListPlugIn, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = button("btnAddPlugIn", "Добавить", TabSheetPlugIn);
    QPushButton* del = button("btnDelPlugIn", "Удалить", TabSheetPlugIn);
    buttons->addWidget(add);
    buttons->addWidget(del);
    side->addLayout(buttons);
    auto* note = new QVBoxLayout;
    note->addWidget(NotePlugIn, 1);
    auto* modButtons = new QHBoxLayout;
    btnAboutPlugIn = button("btnAboutPlugIn", "О модуле...", TabSheetPlugIn);
    btnParamPlugIn = button("btnParamPlugIn", "Параметры модуля", TabSheetPlugIn);
    modButtons->addWidget(btnAboutPlugIn);
    modButtons->addWidget(btnParamPlugIn);
    note->addLayout(modButtons);
    l->addLayout(side, 1);
    l->addLayout(note, 2);
    // The signal also reacts to the keyboard, so the description follows the arrow keys and not
    // just clicks.
    connect(ListPlugIn, &QListWidget::currentRowChanged, this, &TfrmParAlp::ListPlugInClick);
    connect(add, &QPushButton::clicked, this, &TfrmParAlp::btnAddPlugInClick);
    connect(del, &QPushButton::clicked, this, &TfrmParAlp::btnDelPlugInClick);
    // The row number serves as the index into the host's modules, because LoadPlugIns() lists them
    // in the same order. The bounds test covers a list with no current row, where the number is
    // -1.
    connect(btnAboutPlugIn, &QPushButton::clicked, this, [this] {
        const int row = ListPlugIn->currentRow();
        if (m_plugins && row >= 0 && row < int(m_plugins->modules().size()))
            m_plugins->modules()[size_t(row)]->ShowAbout();
    });
    connect(btnParamPlugIn, &QPushButton::clicked, this, [this] {
        const int row = ListPlugIn->currentRow();
        if (m_plugins && row >= 0 && row < int(m_plugins->modules().size()))
            m_plugins->modules()[size_t(row)]->ShowParams();
    });
    return TabSheetPlugIn;
}

QWidget* TfrmParAlp::buildDocumentPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetDoc"));
    auto* l = new QVBoxLayout(page);
    auto* num = new QGroupBox(QStringLiteral("Нумерация документов"), page);
    auto* nl = new QFormLayout(num);
    cbNewNumSakaz = new QComboBox(num);
    cbNewNumSakaz->setObjectName(QStringLiteral("cbNewNumSakaz"));
    // The first item is saved as 0 and the second as 1, and fill() treats any stored value other
    // than 1 as the first.
    cbNewNumSakaz->addItems({QStringLiteral("Сквозная"), QStringLiteral("С нового года")});
    nl->addRow(QStringLiteral("1. Заказ на производство:"), cbNewNumSakaz);
    l->addWidget(num);
    auto* prn = new QGroupBox(QStringLiteral("Настройка печатной формы"), page);
    auto* pl = new QHBoxLayout(prn);
    QPushButton* f2 = button("btnParPrn", "Параметры печатной формы:  Ф-2", prn);
    pl->addWidget(f2);
    pl->addStretch();
    l->addWidget(prn);
    l->addStretch();
    connect(f2, &QPushButton::clicked, this, &TfrmParAlp::btnParPrnClick);
    return page;
}

// ---------------------------------------------------------------------------
// Opening

void TfrmParAlp::fill() {
    // The values come in the order of the table's lines, so they are put in by position.
    const QStringList values = paralp::readRows();
    for (int i = 0; i < values.size(); ++i)
        VLE_ParApl->item(i, 1)->setText(values.at(i));

    // A stored value outside the list is brought to its nearest end: 7 becomes 2 and -1 becomes 0.
    cbTypeSkShCoda->setCurrentIndex(qBound(0, gTypeSkanerShtrih, 2));
    leDopInfoSkan->setText(gNumComPortShtrih);
    // Called directly because setting index 0 on a list that already stands at 0 sends no signal,
    // and the port field would then stay visible for "Не используется".
    cbTypeSkShCodaChange();

    // Only the exact text "1" selects the second mode; an empty or unknown value falls back to the
    // first.
    cbModeSpis->setCurrentIndex(GetParApl(par::WriteOffOrder).toString().trimmed() == QLatin1String("1") ? 1 : 0);
    DateROL->setDate(GetDateZapret().date());
    // The ban date moves only with the database to oneself: closing a period
    // rebuilds the balances.
    DateROL->setEnabled(gMonopol);

    LoadRSList();
    cbMesDC->setChecked(GetParApl(par::RemindCardChange).toInt() == 1);
    gbDC->setVisible(cbMesDC->isChecked());
    leBegDC->setText(QString::number(GetParApl(par::CardDigits).toInt()));
    leEndDC->setText(QString::number(GetParApl(par::CardOffsetRight).toInt()));
    edtRndToSumDOC->setText(QString::number(GetParApl(par::TotalRoundDigit).toInt()));
    const QString skd = GetParApl(par::SharedDiscountDb).toString();
    // A stored "0" stands for no shared database and is shown as an empty field. save() turns the
    // empty field back into "0".
    edtPathSKD->setText(skd == QLatin1String("0") ? QString() : skd);
    DBGridDC->open(QStringLiteral("SELECT * FROM tDiskontParam ORDER BY skidka"));

    showKassa(gDefKassa);
    // The list exists only if the plug-in page was built, which is not the case on the cash desk.
    if (ListPlugIn)
        LoadPlugIns();
    LoadValuta(gValuta.Kod);
    cbNewNumSakaz->setCurrentIndex(GetParApl(par::ProdOrderNumbering).toInt() == 1 ? 1 : 0);
    cbSkidkaUstanovka->setChecked(GetParApl(par::NoDiscountSetup).toInt() == 1);
    // The file in use (the setting may name none, or one that is gone).
    const QString lang = QFileInfo(languageFilePath(PathApl, LanguageFILE)).fileName();
    // Cuts the four characters of ".ini": "english.ini" is shown as "english". A name of four
    // characters or fewer is shown whole.
    stLanguage->setText(lang.size() > 4 ? lang.chopped(4) : lang);
    updateFontInfo();
}

void TfrmParAlp::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The window starts on the first page each time it is shown, whichever page was open before.
    PageControlParApl->setCurrentIndex(0);
}

void TfrmParAlp::updateFontInfo() {
    stFontInfo->setText(QStringLiteral(" %1 / %2 / %3").arg(DefFontName).arg(DefFontSize).arg(DefFontChSet));
}

void TfrmParAlp::showKassa(int id) {
    // The ID is only remembered here; save() makes it the default cash desk. If no name is found
    // for it, the label asks the user to choose one.
    m_kassa = id;
    const QVariant name = db::scalar(QStringLiteral("SELECT name FROM tKassa WHERE ID=%1").arg(id));
    stKassa->setText(name.isValid() ? QStringLiteral(" ") + name.toString() : QStringLiteral("Выберите КАССУ"));
}

// ---------------------------------------------------------------------------
// "Фирма"

int TfrmParAlp::chosenAccount() const {
    // "НЕТ" carries 0, and a list without a current item also gives 0, so 0 means that no account
    // is chosen.
    return cbRS->currentData().toInt();
}

bool TfrmParAlp::eventFilter(QObject* o, QEvent* e) {
    // Enter in the list of parameters (also from a value being typed, whose
    // key comes on here) moves on to the next value, as in a list of values;
    // it does not press the dialog's default button. After the last value
    // the keyboard goes on to the next control.
    if (o == VLE_ParApl && ui::isEnterPress(e)) {
        // With no current cell the row is -1, so Enter goes to the first value. In a table of ten
        // lines, row 8 leads to row 9, and row 9 hands the focus on.
        const int row = VLE_ParApl->currentRow();
        if (row + 1 < VLE_ParApl->rowCount())
            VLE_ParApl->setCurrentCell(row + 1, 1);
        else
            focusNextChild();
        // Reporting the key as handled stops it here; passed on, it could reach the default button
        // and save the window.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfrmParAlp::LoadRSList() {
    // Has to be read before clear(). The first call finds an empty list and takes the stored
    // account; later calls keep what the user has chosen since, even if it isn't saved yet.
    const int keep = cbRS->count() > 0 ? chosenAccount() : GetParApl(par::OwnBankAccount).toInt();
    cbRS->clear();
    cbRS->addItem(QStringLiteral("НЕТ"), 0);
    // Owner 0 marks the firm's own accounts; btnNewRSClick() passes the same 0 to setOwner().
    db::Query q(QStringLiteral("SELECT ID, name FROM tBankRS WHERE id_ka=0 ORDER BY ID"));
    q.exec();
    while (q.next())
        cbRS->addItem(q.toString("name"), q.toInt("ID"));
    const int at = cbRS->findData(keep);
    // If the account is gone, the choice falls back to "НЕТ" at index 0.
    cbRS->setCurrentIndex(at < 0 ? 0 : at);
}

void TfrmParAlp::btnNewRSClick() {
    // Noted before the dialog runs, because LoadRSList() rebuilds the list afterwards. With "НЕТ"
    // chosen the button makes a new account, otherwise it edits the chosen one.
    const bool creating = chosenAccount() <= 0;
    TfrmEditRS dlg(this);
    // The owner's text is the first value of the parameter table as it stands now, including an
    // edit that hasn't been saved.
    dlg.setOwner(0, VLE_ParApl->item(0, 1)->text());
    dlg.LoadElement(chosenAccount());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    LoadRSList();
    // A new account is the one the user made it for: it is chosen.
    if (const int made = creating ? cbRS->findData(dlg.elementId()) : -1; made > 0)
        cbRS->setCurrentIndex(made);
}

void TfrmParAlp::btnSelKassaClick() {
    TfrmSelSpr dlg(this);
    dlg.SetKindSpr(listkind::Kassa);
    if (ui::execDialog(dlg) == QDialog::Accepted)
        showKassa(dlg.ChosenID());
}

int TfrmParAlp::chosenValutaKod() const {
    return cbVal->currentData().toInt();
}

void TfrmParAlp::LoadValuta(int selectKod) {
    // Clearing and refilling would otherwise run cbValChange(), with its query, for passing states
    // of the list. It is called once at the end instead.
    const QSignalBlocker block(cbVal);
    cbVal->clear();
    db::Query q(QStringLiteral("SELECT ID, Kod, engName, wIP FROM tValuta ORDER BY Kod"));
    q.exec();
    while (q.next()) {
        cbVal->addItem(q.toString("engName"), q.toInt("Kod"));
        // Each item carries two values: the code under the default role, which is what save()
        // stores, and the row's ID under the next role, which editing and deleting need.
        cbVal->setItemData(cbVal->count() - 1, q.toInt("ID"), Qt::UserRole + 1);
    }
    // An empty table gets a stand-alone "RUR" item with code 0 and no ID. The list and the edit
    // button are then disabled, but adding a currency stays possible.
    const bool none = cbVal->count() == 0;
    if (none)
        cbVal->addItem(QStringLiteral("RUR"), 0);
    cbVal->setEnabled(!none);
    btnEditVal->setEnabled(!none);
    const int at = cbVal->findData(selectKod);
    // A code that isn't in the list selects the first currency, the one with the lowest code.
    cbVal->setCurrentIndex(at < 0 ? 0 : at);
    cbValChange();
}

void TfrmParAlp::cbValChange() {
    // The item shown for an empty table has no ID, so this gives 0: no query is made and the label
    // falls back to the rouble.
    const int id = cbVal->currentData(Qt::UserRole + 1).toInt();
    const QVariant unit =
        id > 0 ? db::scalar(QStringLiteral("SELECT wIP FROM tValuta WHERE ID=%1").arg(id)) : QVariant();
    stNameVal->setText(unit.isValid() ? QStringLiteral(" ") + unit.toString() : QStringLiteral(" рубль"));
    // The three built-in currencies stay.
    btnDelVal->setEnabled(id > 0 && chosenValutaKod() > 2);
}

void TfrmParAlp::btnEditValClick() {
    const int id = cbVal->currentData(Qt::UserRole + 1).toInt();
    if (id <= 0)
        return;
    TfrmEditVal dlg(this);
    dlg.LoadElement(id);
    if (ui::execDialog(dlg) == QDialog::Accepted)
        LoadValuta(chosenValutaKod());
}

void TfrmParAlp::btnAddValClick() {
    TfrmEditVal dlg(this);
    // An ID below 0 opens the dialog for a new currency. Its code is known only after the save, so
    // newKod() is read once the dialog has been accepted.
    dlg.LoadElement(-1);
    if (ui::execDialog(dlg) == QDialog::Accepted)
        LoadValuta(dlg.newKod());
}

void TfrmParAlp::btnDelValClick() {
    const int id = cbVal->currentData(Qt::UserRole + 1).toInt();
    // Keeps the same limit as the enabling in cbValChange(), so the rule also holds when the slot
    // is called in another way: code 2 stays, code 3 may go.
    if (id <= 0 || chosenValutaKod() <= 2)
        return;
    if (!AskDeleteYesNo(QStringLiteral("Удалить валюту?")))
        return;
    db::exec(QStringLiteral("DELETE FROM tValuta WHERE ID=%1").arg(id));
    LoadValuta(0);
}

void TfrmParAlp::btnSelectLangClick() {
    const QString file = messages().openFileName(QStringLiteral("Выбор файла локализации"), PathApl,
                                                 QStringLiteral("PlugIN files (*.ini)"));
    if (file.isEmpty())
        return;
    // The setting names a file of the program folder.
    if (QDir(QFileInfo(file).absolutePath()).canonicalPath() != QDir(PathApl).canonicalPath()) {
        ShowMessage(QStringLiteral("Файл локализации должен находиться в папке программы!"));
        return;
    }
    // Only the file name is kept, and the path is built again from the program folder. The new
    // language file replaces the one in gLangIni at once, without waiting for the save button.
    LanguageFILE = QFileInfo(file).fileName();
    gLangIni = std::make_unique<TLangIni>(languageFilePath(PathApl, LanguageFILE));
    stLanguage->setText(LanguageFILE.size() > 4 ? LanguageFILE.chopped(4) : LanguageFILE);
}

void TfrmParAlp::btnFontClick() {
    QFontDialog dlg(QFont(DefFontName, DefFontSize), this);
    dlg.setObjectName(QStringLiteral("FontDialog"));
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    const QFont f = dlg.currentFont();
    DefFontName = f.family();
    // pointSize() is -1 for a font whose size was given in pixels; the former size is then kept.
    if (f.pointSize() > 0)
        DefFontSize = f.pointSize();
    updateFontInfo();
}

// ---------------------------------------------------------------------------
// "Скидки"

void TfrmParAlp::btnAddDCClick() {
    bool okSum = false, okSkd = false;
    const double sum = parseNumber(eSumma->text(), &okSum);
    const double skd = parseNumber(eSkidka->text(), &okSkd);
    // Both fields must be numbers, the sum not negative and the discount from 0 to 100. A sum of
    // 5000 with a discount of 5 passes; a discount of 101 is refused and nothing is written.
    if (!okSum || !okSkd || sum < 0 || skd < 0 || skd > 100) {
        ShowMessage(ui::numberFieldsMessage());
        return;
    }
    // The ID of the inserted row is needed after the refresh: the grid is sorted by discount, so
    // the new step can land anywhere in it.
    const qint64 id =
        db::insertReturningId(QStringLiteral("INSERT INTO tDiskontParam (summa, skidka) VALUES (:pSum, :pSkd)"),
                              {{":pSum", sum}, {":pSkd", skd}});
    DBGridDC->refresh();
    DBGridDC->locateId(id);
}

void TfrmParAlp::btnDelDCClick() {
    if (DBGridDC->isEmpty())
        return;
    // Written straight to the table, outside the transaction of save().
    db::exec(QStringLiteral("DELETE FROM tDiskontParam WHERE ID=%1").arg(DBGridDC->currentId()));
    DBGridDC->refresh();
}

void TfrmParAlp::btnPathSKDClick() {
    // The file dialog starts in the folder of the file already named, or in the database folder
    // when the field is empty.
    const QString start = edtPathSKD->text().isEmpty() ? PathBase : QFileInfo(edtPathSKD->text()).absolutePath();
    const QString file =
        messages().saveFileName(QStringLiteral("Файл БД скидок"), start, QStringLiteral("Базы данных (*.db)"));
    if (file.isEmpty())
        return;
    // The dialog is one for saving, so the user may type a name that doesn't exist yet, and a new
    // database is then offered. A refusal or a failed creation leaves the field as it was.
    if (!QFileInfo::exists(file)) {
        if (!AskYesNo(QStringLiteral("Файл не найден.\rСоздать новую базу данных скидок?")))
            return;
        try {
            createSharedDiscountDb(file);
        } catch (const db::DbError& e) {
            ShowMessage(e.text());
            return;
        }
    }
    // Only the field changes here. The database is opened by save(), and only if the setting
    // differs from the old one.
    edtPathSKD->setText(file);
}

// ---------------------------------------------------------------------------
// "Оборудование"

void TfrmParAlp::cbTypeSkShCodaChange() {
    const bool port = cbTypeSkShCoda->currentIndex() == kScannerComPort;
    lblDopInfoSkan->setVisible(port);
    leDopInfoSkan->setVisible(port);
}

// ---------------------------------------------------------------------------
// "Модули"

void TfrmParAlp::LoadPlugIns() {
    ListPlugIn->clear();
    if (!m_plugins)
        return;
    // A module that gives no name is listed under its file name. The order must stay that of
    // modules(), because the row number is used as its index.
    for (const auto& m : m_plugins->modules())
        ListPlugIn->addItem(m->GetModuleName().isEmpty() ? m->GetFileName() : m->GetModuleName());
    // Selects the last module, which after an addition is expected to be the new one. For an empty
    // list this is row -1, meaning no selection.
    ListPlugIn->setCurrentRow(ListPlugIn->count() - 1);
    // Needed for the empty list: its row stays at -1, no signal is sent, and the description and
    // buttons would not be brought up to date.
    ListPlugInClick();
}

void TfrmParAlp::ListPlugInClick() {
    const int row = ListPlugIn->currentRow();
    // A null host, an empty list and a row out of range all lead to the same result: no
    // description and both buttons disabled.
    const bool chosen = m_plugins && row >= 0 && row < int(m_plugins->modules().size());
    const TPlugIn* m = chosen ? m_plugins->modules()[size_t(row)].get() : nullptr;
    NotePlugIn->setPlainText(m ? displayText(m->description()) : QString());
    btnAboutPlugIn->setEnabled(m && m->hasAbout());
    btnParamPlugIn->setEnabled(m && m->hasParams());
}

void TfrmParAlp::btnAddPlugInClick() {
    if (!m_plugins)
        return;
    // The list is rebuilt only if a module was really added, so cancelling keeps the current row.
    if (m_plugins->addFromDialog(m_bar))
        LoadPlugIns();
}

void TfrmParAlp::btnDelPlugInClick() {
    ShowMessage(QStringLiteral("Пока не реализовано!\rДля удаления модуля ручками\rудалите соответствующую строку\rиз "
                               "блока [PlugInList] файла AplConf.ini"));
}

// ---------------------------------------------------------------------------
// "Документ"

void TfrmParAlp::btnParPrnClick() {
    TfrmParPrnDocSakaz dlg(this);
    ui::execDialog(dlg);
}

// ---------------------------------------------------------------------------
// Saving

QString TfrmParAlp::checkAll() const {
    // Returns the text of the first problem found, or an empty string when the window can be
    // saved. It changes nothing, and save() relies on it having passed.
    QStringList values;
    for (int i = 0; i < VLE_ParApl->rowCount(); ++i)
        values << VLE_ParApl->item(i, 1)->text();
    if (const QString p = paralp::checkRows(values); !p.isEmpty())
        return p;
    // The port is checked only while the COM port is chosen. For the other kinds the field is
    // hidden, and the user shouldn't be stopped by a value that can't be seen.
    if (cbTypeSkShCoda->currentIndex() == kScannerComPort && !isScanPortSetting(leDopInfoSkan->text()))
        return paralp::numberMessage(QStringLiteral("Номер COM-порта"));
    const struct {
        const QLineEdit* edit;
        QString what;
    } numbers[] = {{leBegDC, QStringLiteral("Кол-во знаков")},
                   {leEndDC, QStringLiteral("Отступ справа")},
                   {edtRndToSumDOC, QStringLiteral("Округление суммы документа")}};
    // These three fields share one rule, a whole number within a thousand either way: "2" passes,
    // "5000" and "abc" don't. The message names the field concerned.
    for (const auto& n : numbers)
        if (!paralp::wholeIn(n.edit->text(), -1000, 1000))
            return paralp::numberMessage(n.what);
    return {};
}

void TfrmParAlp::btnSaveClick() {
    // The window closes only after a complete save. A wrong value or a database error shows its
    // message and leaves the window open with the entries intact.
    if (const QString problem = checkAll(); !problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    try {
        save();
    } catch (const db::DbError& e) {
        ShowError(e.text());
        return;
    }
    accept();
}

void TfrmParAlp::save() {
    QStringList values;
    for (int i = 0; i < VLE_ParApl->rowCount(); ++i)
        values << VLE_ParApl->item(i, 1)->text();
    // Read before the transaction overwrites it; the comparison at the end needs the former value.
    const QString oldSkd = GetParApl(par::SharedDiscountDb).toString();
    const QString newSkd = edtPathSKD->text().trimmed();
    {
        // Every parameter of the window, or none.
        db::Transaction tr;
        paralp::writeRowParams(values);
        SetParApl(par::WriteOffOrder, QString::number(cbModeSpis->currentIndex()));
        SetParApl(par::OwnBankAccount, chosenAccount());
        SetParApl(par::RemindCardChange, cbMesDC->isChecked() ? 1 : 0);
        // These conversions have no failure flag, because checkAll() has already accepted the
        // texts.
        SetParApl(par::CardDigits, parseInt(leBegDC->text().trimmed()));
        SetParApl(par::CardOffsetRight, parseInt(leEndDC->text().trimmed()));
        SetParApl(par::TotalRoundDigit, parseInt(edtRndToSumDOC->text().trimmed()));
        SetParApl(par::Valuta, chosenValutaKod());
        SetParApl(par::NoDiscountSetup, cbSkidkaUstanovka->isChecked() ? 1 : 0);
        SetParApl(par::SharedDiscountDb, newSkd.isEmpty() ? QStringLiteral("0") : newSkd);
        SetParApl(par::ProdOrderNumbering, cbNewNumSakaz->currentIndex());
        // Everything above becomes permanent here. If one of the writes throws, this line isn't
        // reached, and neither are the globals below, so they keep matching the database.
        tr.commit();
    }
    // The workstation's settings, written to "AplConf.ini" when the program closes.
    paralp::applyRowSettings(values);
    gTypeSkanerShtrih = cbTypeSkShCoda->currentIndex();
    // With another kind of scanner the former port is kept, so it is there again when the user
    // returns to the COM port.
    if (gTypeSkanerShtrih == kScannerComPort)
        gNumComPortShtrih = leDopInfoSkan->text().trimmed();
    gDefKassa = m_kassa;
    gRoundDigitItog = parseInt(edtRndToSumDOC->text().trimmed());
    // Comes after the commit, because the currency parameter has just been written and the loaded
    // currency has to follow it.
    LoadCurrency();

    // A new ban date closes the period: only in exclusive mode, and only when
    // the date moved.
    if (gMonopol && DateROL->date() != GetDateZapret().date()) {
        // Runs after the parameters are committed, so a failure here doesn't take them back.
        ClosePeriod(DateROL->date());
        // Read back from the store and not taken from the field, so that the global holds the date
        // really in force, even if closing the period failed.
        gDateZapret = GetDateZapret();
        if (!lastError().isEmpty())
            ShowMessage(lastError());
    }
    // Another shared discount database is opened at once.
    if (newSkd != oldSkd && !(newSkd.isEmpty() && oldSkd == QLatin1String("0"))) {
        openSharedDiscountDb();
        if (parentWidget())
            if (auto* item = parentWidget()->window()->findChild<QAction*>(QStringLiteral("N_ShareDK")))
                item->setVisible(gShareDK);
    }
}

} // namespace lv::refbooks
