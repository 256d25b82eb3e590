/*
 * Builds and runs the card of one goods item, a row of tTovar, on top of the general element
 * editor. The constructor creates the widgets and ties them to columns; the base class then calls
 * the overrides here to load, check and save. On a save, validate checks the input, columnValues
 * corrects what is written, saveAlso adds the work that belongs to the same transaction, and
 * afterSave brings the card in line with the stored row. m_storedKind holds the kind as last
 * loaded or saved, and kind changes are judged against it. The scanner port is shared through
 * globals, so the card closes it only when its own timer holds it or when it takes the port over.
 */
#include "refbooks/UnitEditTovar.h"

#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/production/ProdComposition.h"
#include "core/serial/ScanPort.h"
#include "core/services/Barcodes.h"
#include "core/services/EventLog.h"
#include "core/services/Numbering.h"
#include "core/ui/DefaultFont.h"
#include "core/ui/LangApply.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "refbooks/EditRights.h"
#include "refbooks/EditTovLogic.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitDopInfo.h"
#include "refbooks/UnitEdCena.h"
#include "refbooks/UnitSelSpr.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lv::refbooks {

using namespace shell;

namespace {

TfrmElementEditor::Setup tovSetup() {
    return {.table = QStringLiteral("tTovar"),
            .lockKind = spr::Tovar,
            .caption = QStringLiteral("Элемент справочника"),
            .refreshKind = spr::Tovar,
            .logAction = action::GoodsSaved,
            .markModified = true,
            .closeQuestion = kAskSaveElement,
            .closeSaveFailed = kElementSaveFailed};
}

const QString kFieldsMessage = QStringLiteral("Ошибка заполнения полей!");
const QString kRefsMessage = QStringLiteral("Имеются ссылки в документах,\rизменение запрещено!");
// Only a warning limit: a name of 101 to 250 characters turns red and gets a tooltip, but the
// field still accepts it.
constexpr int kNameWarnLength = 100;

// A caption of the settings, or the default when it is not set ("0").
QString captionOr(const QString& set, const QString& fallback) {
    // Trimming comes first, so " 0 " also counts as not set and gives the fallback.
    const QString t = set.trimmed();
    return t.isEmpty() || t == QLatin1String("0") ? fallback : t;
}

// Replaces the value when the column is already in the list and appends it otherwise, so an
// override does not name a column twice. The comparison is case-sensitive: "kod" and "Kod" would
// become two entries.
void setValue(ColumnValues& values, const QString& column, const QVariant& v) {
    for (auto& [name, value] : values)
        if (name == column) {
            value = v;
            return;
        }
    values.emplace_back(column, v);
}

// A column that is not in the list gives an invalid QVariant, for which isNull() is true. Callers
// therefore treat a missing column and an empty value alike.
QVariant valueOf(const ColumnValues& values, const QString& column) {
    for (const auto& [name, value] : values)
        if (name == column)
            return value;
    return {};
}

} // namespace

// The order matters: describeFields binds widgets that buildForm creates, and the font and
// language are applied once those widgets exist. The window registry signal is connected because
// the composition button depends on whether its window kind is registered, which can change while
// the card is open.
TfrmEditTov::TfrmEditTov(QWidget* parent) : TfrmElementEditor(tovSetup(), parent) {
    setObjectName(QStringLiteral("frmEditTov"));
    setWindowTitle(caption());
    buildForm();
    describeFields();

    // The configured font and the language file, then the caption they left
    // is the card's own.
    ui::ApplyDefaultFont(this);
    ui::applyLanguage(this);
    setCaption(windowTitle());

    TimerShtrih = new QTimer(this);
    TimerShtrih->setObjectName(QStringLiteral("TimerShtrih"));
    TimerShtrih->setInterval(250);
    connect(TimerShtrih, &QTimer::timeout, this, &TfrmEditTov::TimerShtrihTimer);
    connect(&windowRegistryNotifier(), &WindowRegistryNotifier::changed, this, &TfrmEditTov::updateControls);
    setPreferredSize({780, 600});
}

// gScanTimer is a global pointer, and the timer it may point to is a child of this card, deleted
// right after this body. Closing the port here keeps the pointer from outliving the timer. A port
// held by another timer is left open.
TfrmEditTov::~TfrmEditTov() {
    if (gScanTimer == TimerShtrih)
        CloseScanPort();
}

// The upper grid has six columns, used as three pairs of label and field. The last widget of each
// line advances row with row++, so a new widget must go in before that increment to stay on the
// same line.
void TfrmEditTov::buildForm() {
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    int row = 0;
    // The hint goes to the input widget, not to the label. For a SelectionEdit the buddy is its
    // inner edit, so the label is named after that inner edit.
    auto label = [this, g](QWidget* buddy, const QString& text, int r, int c, const QString& hint = {}) {
        auto* l = new QLabel(text, this);
        l->setObjectName(buddy->objectName() + QStringLiteral("Label"));
        l->setBuddy(buddy);
        if (!hint.isEmpty())
            buddy->setToolTip(hint);
        g->addWidget(l, r, c);
        return l;
    };
    auto edit = [this](const QString& name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        return e;
    };

    leName = edit(QStringLiteral("leName"), 250);
    label(leName, QStringLiteral("Наименование:"), row, 0);
    g->addWidget(leName, row++, 1, 1, 5);

    // Nine digits keep the code within an int: the largest, 999999999, is below 2147483647.
    // btnCrteateShtrihClick and the save both turn it into an int.
    leKod = edit(QStringLiteral("leKod"), 9);
    label(leKod, QStringLiteral("Код:"), row, 0, QStringLiteral("Код формируется автоматически!"));
    g->addWidget(leKod, row, 1);
    leArtic = edit(QStringLiteral("leArtic"), 50);
    label(leArtic, QStringLiteral("Артикул:"), row, 2);
    g->addWidget(leArtic, row, 3);
    cbVidNom = new QComboBox(this);
    cbVidNom->setObjectName(QStringLiteral("cbVidNom"));
    // The index is stored as vid_nom and returned by kind(), so the order of the items must match
    // the constants goods::Goods to goods::Product.
    cbVidNom->addItems({QStringLiteral("Товар"), QStringLiteral("Услуга"), QStringLiteral("Продукция")});
    label(cbVidNom, QStringLiteral("Вид:"), row, 4);
    g->addWidget(cbVidNom, row++, 5);

    leShtrihKod = edit(QStringLiteral("leShtrihKod"), 50);
    label(leShtrihKod, QStringLiteral("Штрихкод:"), row, 0);
    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(leShtrihKod, 1);
    btnCrteateShtrih = ui::namedButton(QStringLiteral("btnCrteateShtrih"), QStringLiteral("Создать штрих код"), this);
    btnCrteateShtrih->setToolTip(QStringLiteral("Создать внутренний штрих код EAN-13"));
    barcodeRow->addWidget(btnCrteateShtrih);
    cbShtrih = new QCheckBox(QStringLiteral("Сканер"), this);
    cbShtrih->setObjectName(QStringLiteral("cbShtrih"));
    cbShtrih->setToolTip(QStringLiteral("Ввод штрих кода сканером"));
    barcodeRow->addWidget(cbShtrih);
    g->addLayout(barcodeRow, row, 1, 1, 3);
    leProisvod = edit(QStringLiteral("leProisvod"), 250);
    label(leProisvod, QStringLiteral("Производитель:"), row, 4);
    g->addWidget(leProisvod, row++, 5);

    leBasEd = ui::SelectionEdit::field(QStringLiteral("leBasEd"), this);
    label(leBasEd->edit(), QStringLiteral("Базовая ед. изм.:"), row, 0);
    g->addWidget(leBasEd, row, 1, 1, 3);
    CheckBasEI = new QCheckBox(QStringLiteral("Только базовая единица"), this);
    CheckBasEI->setObjectName(QStringLiteral("CheckBasEI"));
    g->addWidget(CheckBasEI, row++, 4, 1, 2);

    leOsnEd = ui::SelectionEdit::field(QStringLiteral("leOsnEd"), this);
    label(leOsnEd->edit(), QStringLiteral("Осн. ед. изм.:"), row, 0);
    g->addWidget(leOsnEd, row, 1, 1, 3);
    leKoefEdIsm = edit(QStringLiteral("leKoefEdIsm"), 20);
    label(leKoefEdIsm, QStringLiteral("К.Е.И.:"), row, 4, QStringLiteral("Коэффициент единици измерения"));
    g->addWidget(leKoefEdIsm, row++, 5);

    leNDS = edit(QStringLiteral("leNDS"), 10);
    label(leNDS, QStringLiteral("НДС, %:"), row, 0);
    g->addWidget(leNDS, row, 1);
    leOtdelKas = edit(QStringLiteral("leOtdelKas"), 9);
    label(leOtdelKas, QStringLiteral("Отдел:"), row, 2, QStringLiteral("Отдел по кассе"));
    g->addWidget(leOtdelKas, row, 3);
    leRasdSkl = edit(QStringLiteral("leRasdSkl"), 100);
    label(leRasdSkl, QStringLiteral("Раздел склада:"), row, 4, QStringLiteral("Место хранения товара"));
    g->addWidget(leRasdSkl, row++, 5);

    leSezonnost = ui::SelectionEdit::field(QStringLiteral("leSezonnost"), this);
    leSezonnost->edit()->setToolTip(QStringLiteral("Сезонность: DEL-отмена сезонности"));
    label(leSezonnost->edit(), QStringLiteral("Сезонность продаж:"), row, 0);
    g->addWidget(leSezonnost, row, 1, 1, 3);
    leMinOST = edit(QStringLiteral("leMinOST"), 20);
    label(leMinOST, QStringLiteral("Минимальный остаток:"), row, 4);
    g->addWidget(leMinOST, row++, 5);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 3);
    lay->addLayout(g);

    // Properties on the left, parameters on the right.
    auto* groups = new QHBoxLayout;
    auto* props = new QGroupBox(QStringLiteral("Свойства"), this);
    props->setObjectName(QStringLiteral("gbSV"));
    auto* pg = new QGridLayout(props);
    auto* pars = new QGroupBox(QStringLiteral("Параметры"), this);
    pars->setObjectName(QStringLiteral("gbParam"));
    auto* ag = new QGridLayout(pars);
    for (int i = 0; i < 3; ++i) {
        leSV[i] = ui::SelectionEdit::field(QStringLiteral("leSV%1").arg(i + 1), props);
        // The colon is appended last, after the configured caption; chooseProperty relies on that
        // when it cuts one character off the label.
        lblSV[i] =
            new QLabel(captionOr(gSvTovCaption[i], QStringLiteral("Свойство %1").arg(i + 1)) + QLatin1Char(':'), props);
        lblSV[i]->setObjectName(QStringLiteral("lblSV%1").arg(i + 1));
        lblSV[i]->setBuddy(leSV[i]->edit());
        pg->addWidget(lblSV[i], i, 0);
        pg->addWidget(leSV[i], i, 1);
    }
    for (int i = 0; i < 3; ++i) {
        param[i] = new QLineEdit(pars);
        param[i]->setObjectName(QStringLiteral("param_%1").arg(i + 1));
        param[i]->setMaxLength(100);
        param[i]->setToolTip(QStringLiteral("Значение параметра"));
        // The captions are read as GoodsParam1Caption plus 0, 1 and 2, so these three settings
        // must keep consecutive numbers.
        lblParam[i] = new QLabel(
            captionOr(GetParApl(par::GoodsParam1Caption + i).toString(), QStringLiteral("Параметр %1").arg(i + 1)) +
                QLatin1Char(':'),
            pars);
        lblParam[i]->setObjectName(QStringLiteral("lblParam%1").arg(i + 1));
        lblParam[i]->setBuddy(param[i]);
        ag->addWidget(lblParam[i], i, 0);
        ag->addWidget(param[i], i, 1);
    }
    groups->addWidget(props, 1);
    groups->addWidget(pars, 1);
    lay->addLayout(groups);

    auto* flags = new QHBoxLayout;
    cbPrice = new QCheckBox(QStringLiteral("Включать в прайс-лист"), this);
    cbPrice->setObjectName(QStringLiteral("cbPrice"));
    cbNoSkidka = new QCheckBox(QStringLiteral("Скидка не используется"), this);
    cbNoSkidka->setObjectName(QStringLiteral("cbNoSkidka"));
    cbNoAutoSakaz = new QCheckBox(QStringLiteral("Не включать в заказ"), this);
    cbNoAutoSakaz->setObjectName(QStringLiteral("cbNoAutoSakaz"));
    cbNoAutoSakaz->setToolTip(QStringLiteral("Не включать товар в заказ при формировании заказа на поставку"));
    for (QCheckBox* c : {cbPrice, cbNoSkidka, cbNoAutoSakaz})
        flags->addWidget(c);
    flags->addStretch();
    lay->addLayout(flags);

    auto* tail = new QGridLayout;
    leKoment = edit(QStringLiteral("leKoment"), 250);
    auto* kl = new QLabel(QStringLiteral("Комментарий:"), this);
    kl->setObjectName(QStringLiteral("leKomentLabel"));
    kl->setBuddy(leKoment);
    tail->addWidget(kl, 0, 0);
    tail->addWidget(leKoment, 0, 1);
    lay->addLayout(tail);

    auto* pricePanel = new QFrame(this);
    pricePanel->setObjectName(QStringLiteral("PanelCena"));
    pricePanel->setFrameShape(QFrame::StyledPanel);
    pricePanel->setToolTip(QStringLiteral("Цена реализации на сегодня"));
    auto* pp = new QHBoxLayout(pricePanel);
    StrCenaReal = new QLabel(pricePanel);
    StrCenaReal->setObjectName(QStringLiteral("StrCenaReal"));
    QFont bold = StrCenaReal->font();
    bold.setBold(true);
    StrCenaReal->setFont(bold);
    pp->addWidget(StrCenaReal);
    lay->addWidget(pricePanel);
    lay->addStretch();

    btnCena = ui::namedButton(QStringLiteral("btnCena"), QStringLiteral("Цены"), this);
    btnCena->setToolTip(QStringLiteral("Справочник цен"));
    btnSostav = ui::namedButton(QStringLiteral("btnSostav"), QStringLiteral("Комплектация"), this);
    btnSostav->setToolTip(QStringLiteral("Состав продукции"));
    btnNote = ui::namedButton(QStringLiteral("btnNote"), QStringLiteral("Инструкция"), this);
    btnNote->setToolTip(QStringLiteral("Инструкция и этикетка товара"));
    addButtonRow(lay, {btnCena, btnSostav, btnNote});

    // Enter is "Сохранить" everywhere but in the article, from which it goes
    // on to the first property; the buttons do not take Enter for the card.
    leArtic->installEventFilter(this);
    for (QPushButton* b : {btnCena, btnSostav, btnNote, btnCrteateShtrih})
        b->setAutoDefault(false);

    connect(btnCena, &QPushButton::clicked, this, &TfrmEditTov::btnCenaClick);
    connect(btnSostav, &QPushButton::clicked, this, &TfrmEditTov::btnSostavClick);
    connect(btnNote, &QPushButton::clicked, this, &TfrmEditTov::btnNoteClick);
    connect(btnCrteateShtrih, &QPushButton::clicked, this, &TfrmEditTov::btnCrteateShtrihClick);
    // The clicked signal comes from the user and not from setChecked. Code that unticks the box
    // therefore does not run the handler, and SetVidNomControls has to call it by hand.
    connect(cbShtrih, &QCheckBox::clicked, this, &TfrmEditTov::cbShtrihClick);
    connect(cbVidNom, &QComboBox::currentIndexChanged, this, &TfrmEditTov::cbVidNomChange);
    // Unlike clicked, toggled is also emitted when clearForNew or fillFields changes the box, so
    // the unit fields follow it during loading too.
    connect(CheckBasEI, &QCheckBox::toggled, this, &TfrmEditTov::CheckBasEIClick);
    connect(leBasEd, &ui::SelectionEdit::selectRequested, this,
            [this] { askForSelection(leBasEd->edit(), spr::OKEI, mode::SelectOne); });
    connect(leOsnEd, &ui::SelectionEdit::selectRequested, this,
            [this] { askForSelection(leOsnEd->edit(), spr::OKEI, mode::SelectOne); });
    connect(leSezonnost, &ui::SelectionEdit::selectRequested, this,
            [this] { askForSelection(leSezonnost->edit(), spr::Sezon, mode::SelectOne); });
    // While the item uses only its base unit, the main unit follows each new choice of the base
    // unit.
    connect(leBasEd, &ui::SelectionEdit::changed, this, [this] {
        if (CheckBasEI->isChecked())
            leOsnEd->choose(leBasEd->elementId(), leBasEd->text());
    });
    for (int i = 0; i < 3; ++i)
        connect(leSV[i], &ui::SelectionEdit::selectRequested, this, [this, i] { chooseProperty(i); });
    ui::redWhenLonger(leName, kNameWarnLength, [this](bool tooLong) {
        leName->setToolTip(tooLong ? QStringLiteral("Максимально 100 символов") : QString());
    });
    // The box has no column of its own, as fillFields works it out from the two units. It is
    // therefore watched separately and not described as a field.
    watch(CheckBasEI);
}

// Ties each widget to its column of tTovar. Where a second name is given, it is the column with
// the text to show; BasEiT, OsnEiT and SezonName are aliases made in selectSql, so both places
// must be changed together.
void TfrmEditTov::describeFields() {
    field(leName, QStringLiteral("name")).required();
    field(leKod, QStringLiteral("kod")).wholeNumber();
    field(leArtic, QStringLiteral("artikul"));
    field(leShtrihKod, QStringLiteral("shtrich"));
    // The kind marks the card changed only once a change stands (a refused
    // one is put back): cbVidNomChange says so, not every index change.
    field(cbVidNom, QStringLiteral("vid_nom"),
          ui::Field::Access{[this] { return QVariant(cbVidNom->currentIndex()); },
                            [this](const QVariant& v) { cbVidNom->setCurrentIndex(v.isNull() ? 0 : v.toInt()); },
                            [] { return false; },
                            {},
                            [this](bool ro) { cbVidNom->setEnabled(!ro); }});
    field(leProisvod, QStringLiteral("prorisv"));
    field(leKoment, QStringLiteral("koment"));
    field(leOtdelKas, QStringLiteral("kasOtdel"))
        .wholeNumber(ui::numberFieldsMessage())
        .defaultValue(QStringLiteral("1"));
    field(leRasdSkl, QStringLiteral("sklMesto")).defaultValue(QStringLiteral("1"));
    field(leBasEd, QStringLiteral("id_bas_ei"), QStringLiteral("BasEiT")).required();
    field(leOsnEd, QStringLiteral("id_osn_ei"), QStringLiteral("OsnEiT"));
    field(leKoefEdIsm, QStringLiteral("koef_ei")).number(ui::numberFieldsMessage()).defaultValue(QStringLiteral("1"));
    field(leNDS, QStringLiteral("ndsStavka")).number(ui::numberFieldsMessage()).defaultValue(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i)
        field(leSV[i], QStringLiteral("id_sv%1").arg(i + 1), QStringLiteral("name_sv%1").arg(i + 1));
    for (int i = 0; i < 3; ++i)
        field(param[i], QStringLiteral("Param_%1").arg(i + 1));
    field(cbPrice, QStringLiteral("en_price"));
    field(cbNoSkidka, QStringLiteral("no_skidka"));
    // No default is given because an empty minimum is allowed: validate skips it and columnValues
    // writes 0.
    field(leMinOST, QStringLiteral("min_ost")).number(ui::numberFieldsMessage());
    field(leSezonnost, QStringLiteral("id_sezon"), QStringLiteral("SezonName"));
    field(cbNoAutoSakaz, QStringLiteral("no_auto_sakaz"));
}

int TfrmEditTov::kind() const {
    return cbVidNom->currentIndex();
}

QString TfrmEditTov::selectSql(int id) const {
    // Both units are joined with equality conditions, so an item whose base or main unit row is
    // gone returns no row at all and ends in rowMissing. The season is read by a subquery instead,
    // which gives NULL when there is none, so an item without a season still loads.
    return QStringLiteral("SELECT tTovar.*, tBasEi.name AS BasEiT, tOsnEi.name AS OsnEiT, (SELECT name FROM tSezon "
                          "WHERE tSezon.ID=tTovar.id_sezon) AS SezonName FROM tTovar, tOKEI tBasEi, tOKEI tOsnEi "
                          "WHERE tTovar.ID=%1 AND tTovar.id_bas_ei=tBasEi.ID AND tTovar.id_osn_ei=tOsnEi.ID")
        .arg(id);
}

void TfrmEditTov::clearForNew() {
    // The base class clears the card first, then the starting values go in: the group's name as a
    // draft of the item's name, and the producer and base unit that afterSave remembered from the
    // last saved item.
    TfrmElementEditor::clearForNew();
    m_storedKind = goods::Goods;
    leName->setText(goods::groupName(elementRecord().newGroup()));
    leProisvod->setText(gLastTovarProisvod);
    leBasEd->choose(gLastTovarBasEdID, gLastTovarBasEdName);
    CheckBasEI->setChecked(true);
    // Set explicitly and not left to the box above: a box that was already ticked emits no toggled
    // signal, so the handler would not run.
    leOsnEd->choose(gLastTovarBasEdID, gLastTovarBasEdName);
}

void TfrmEditTov::fillFields(const QSqlRecord& row) {
    // The base class must fill the fields first, because the box is worked out from the unit IDs
    // they then hold. Base unit 5 with main unit 5 ticks it; 5 with 7 unticks it and opens the
    // main unit and its coefficient for input.
    TfrmElementEditor::fillFields(row);
    m_storedKind = row.value(QStringLiteral("vid_nom")).toInt();
    CheckBasEI->setChecked(leBasEd->elementId() == leOsnEd->elementId());
}

void TfrmEditTov::rowMissing() {
    // Also when one of its units is gone: the card stays empty.
    ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
}

void TfrmEditTov::afterLoad() {
    // cbVidNomChange ignores index changes made during loading, so the controls are matched to the
    // loaded kind here.
    SetVidNomControls(kind());
    ShowCenaReal();
}

void TfrmEditTov::SetReadOnly(bool lockedElsewhere) {
    // updateControls reads isReadOnly(), so it runs after the base class has settled the lock. It
    // then applies the finer rules that depend on kind, units and rights.
    TfrmElementEditor::SetReadOnly(lockedElsewhere);
    updateControls();
}

bool TfrmEditTov::canSave() const {
    return gEnSaveTovar;
}

void TfrmEditTov::SetVidNomControls(int k) {
    // Ignores an index outside the known kinds, such as the -1 a combo box gives when nothing is
    // selected.
    if (k < goods::Goods || k > goods::Product)
        return;
    // The scanner box is about to be disabled for a product, so the port is given up first;
    // otherwise the user could no longer switch it off from this card.
    if (k == goods::Product && cbShtrih->isChecked()) {
        cbShtrih->setChecked(false);
        cbShtrihClick(false);
    }
    updateControls();
}

void TfrmEditTov::updateControls() {
    // Works out every state anew from the card's current values, so it can be called at any time
    // and in any order. Call it after changing anything it reads: the lock, the kind, the unit
    // box, or whether the record is new.
    const bool ro = isReadOnly();
    const bool product = kind() == goods::Product;
    const bool onlyBase = CheckBasEI->isChecked();
    CheckBasEI->setEnabled(!ro);
    leOsnEd->setEnabled(!onlyBase);
    leKoefEdIsm->setEnabled(!onlyBase);
    // Disabled and read-only are separate states here. On a locked card with two units the main
    // unit stays enabled but cannot be changed; with only the base unit it is both disabled and
    // read-only.
    leOsnEd->setReadOnly(ro || onlyBase);
    // A product's barcode comes from its production order.
    cbShtrih->setEnabled(!product && !ro);
    leShtrihKod->setEnabled(!product);
    leArtic->setEnabled(!product);
    btnCrteateShtrih->setEnabled(!product && !ro);
    btnSostav->setVisible(product);
    btnSostav->setEnabled(isFormKindRegistered(form::EditProd));
    btnCena->setEnabled(!ro && gEnCenaTovar);
    // The instruction needs a stored item, so the button waits for the first save. The price and
    // composition buttons save a new item themselves through savedFirst().
    btnNote->setEnabled(!record().isNew());
}

void TfrmEditTov::cbVidNomChange(int index) {
    // Index changes made by loading are not edits. The second flag stops the handler from running
    // again inside itself when setCurrentIndex below puts a refused kind back.
    if (isLoading() || m_revertingKind)
        return;
    if (!record().isNew()) {
        // Only moves into or out of goods::Product are checked, and against the stored kind. A
        // stored product may not leave that kind while production uses it, and another item may
        // not become a product while goods lines use it. Going from goods to service needs no
        // query.
        const bool refused =
            (m_storedKind == goods::Product && index != goods::Product && goods::usedInProduction(elementId())) ||
            (m_storedKind != goods::Product && index == goods::Product && goods::usedInGoodsLines(elementId()));
        if (refused) {
            ShowMessage(kRefsMessage);
            m_revertingKind = true;
            // Returns to the stored kind, not to the last one shown: with goods stored and service
            // chosen but not saved, a refused product goes back to goods.
            cbVidNom->setCurrentIndex(m_storedKind);
            m_revertingKind = false;
            return;
        }
    }
    SetVidNomControls(index);
    setModified(true);
}

void TfrmEditTov::CheckBasEIClick() {
    // Ticking the box makes the main unit equal to the base unit with a coefficient of 1.
    // Unticking leaves both values as a starting point for editing. During loading nothing is
    // overwritten, so the stored coefficient stays.
    if (CheckBasEI->isChecked() && !isLoading()) {
        leKoefEdIsm->setText(QStringLiteral("1"));
        leOsnEd->choose(leBasEd->elementId(), leBasEd->text());
    }
    updateControls();
}

// The argument counts from 0 like the arrays, while the dialog counts properties from 1. A
// cancelled dialog leaves the property and the focus as they were.
void TfrmEditTov::chooseProperty(int n) {
    TfrmSelSpr dlg(this);
    dlg.setNumSV(n + 1);
    dlg.SetKindSpr(listkind::PropertyValues);
    // Drops the colon from the label: "Свойство 1:" is shown in the title as "Свойство 1".
    dlg.setWindowTitle(QStringLiteral("Свойство: ") + lblSV[n]->text().chopped(1));
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    leSV[n]->choose(dlg.ChosenID(), dlg.ChosenText());
    // The focus moves on to the next property, and after the third one to the save button, so the
    // properties can be filled one after another from the keyboard.
    if (n < 2)
        leSV[n + 1]->edit()->setFocus();
    else
        m_btnSave->setFocus();
}

// Returns an empty string when the card may be saved, otherwise the message for the first failed
// check. It also changes the card: an empty department becomes "1" before it is parsed as a
// number.
QString TfrmEditTov::validate() {
    if (leOtdelKas->text().trimmed().isEmpty())
        leOtdelKas->setText(QStringLiteral("1"));
    if (leName->text().trimmed().isEmpty() || leBasEd->elementId() <= 0)
        return QStringLiteral("Не заполнены обязательные поля!\r1. Наименование номенклатуры\r2. Единица измерения");
    // okMin starts as true because an empty minimum is not parsed at all; the other three are set
    // by their parse calls.
    bool okKoef = false, okNds = false, okDept = false, okMin = true;
    const double koef = parseNumber(leKoefEdIsm->text(), &okKoef);
    const double nds = parseNumber(leNDS->text(), &okNds);
    const int dept = parseInt(leOtdelKas->text(), &okDept);
    if (!leMinOST->text().trimmed().isEmpty())
        parseNumber(leMinOST->text(), &okMin);
    if (!okKoef || !okNds || !okDept || !okMin)
        return ui::numberFieldsMessage();
    if (const QString p = fields().check(); !p.isEmpty())
        return p;
    // A VAT rate of 0 or 100 passes and 100.5 does not. The coefficient must be above 0, while
    // department 0 is accepted.
    if (koef <= 0 || koef > kMaxQuantity || nds < 0 || nds > 100 || dept < 0)
        return kFieldsMessage;
    // Compared in the trimmed form that columnValues writes. An empty barcode is not checked, so
    // many items can be without one.
    const QString barcode = leShtrihKod->text().trimmed();
    if (!barcode.isEmpty() && goods::barcodeTaken(barcode, elementId()))
        return QStringLiteral("Штрих код не уникальный!");
    // With the box ticked the main unit need not be checked, since columnValues writes the base
    // unit in its place.
    if (!CheckBasEI->isChecked() && leOsnEd->elementId() <= 0)
        return QStringLiteral("Необходимо выбрать основную ед.измерения!");
    // A document or order may have come to refer to the item since its kind
    // was changed in the card.
    if (!record().isNew() && kind() != m_storedKind &&
        ((m_storedKind == goods::Product && goods::usedInProduction(elementId())) ||
         (kind() == goods::Product && goods::usedInGoodsLines(elementId()))))
        return kRefsMessage;
    return {};
}

// Takes the base class's values and overrides the columns the widgets cannot give as they stand.
// Although const, it sets m_savedCode, which saveAlso and afterSave need, so it must run before
// them.
ColumnValues TfrmEditTov::columnValues() const {
    ColumnValues v = TfrmElementEditor::columnValues();
    // Asked inside the save's transaction: the next code is this save's.
    m_savedCode = valueOf(v, QStringLiteral("kod"));
    // A code typed into the card is kept. A null one gets the next number, for an existing item
    // whose code was cleared as well as for a new one.
    if (m_savedCode.isNull())
        m_savedCode = GetNewKod(spr::Tovar, record().rows());
    setValue(v, QStringLiteral("kod"), m_savedCode);
    setValue(v, QStringLiteral("shtrich"), leShtrihKod->text().trimmed());
    // Does not depend on the main unit and coefficient shown in the disabled fields: the base unit
    // and 1 are written whatever they hold.
    if (CheckBasEI->isChecked()) {
        setValue(v, QStringLiteral("id_osn_ei"), leBasEd->elementId());
        setValue(v, QStringLiteral("koef_ei"), 1.0);
    }
    // The property's name is stored beside its ID. Without a chosen ID a null string is written,
    // so that text left in the field does not reach the table.
    for (int i = 0; i < 3; ++i)
        setValue(v, QStringLiteral("name_sv%1").arg(i + 1), leSV[i]->elementId() > 0 ? leSV[i]->text() : QString());
    if (valueOf(v, QStringLiteral("min_ost")).isNull())
        setValue(v, QStringLiteral("min_ost"), 0.0);
    // Written only when the row is created, so saving an existing item does not move it to another
    // group.
    if (record().isNew()) {
        setValue(v, QStringLiteral("typefields"), 1);
        setValue(v, QStringLiteral("ParentID"), record().newGroup());
    }
    return v;
}

// m_storedKind still holds the kind from before this save, because afterSave updates it later. A
// product saved as goods therefore has its composition cleared, while a new item has none to
// clear.
void TfrmEditTov::saveAlso(int id, bool wasNew) {
    // A former product loses its composition in the same transaction as its
    // new kind: a failed update leaves both as they were.
    if (!wasNew && m_storedKind == goods::Product && kind() != goods::Product)
        production::ProdComposition(id, record().main()).clear();
    LogAction(action::GoodsSaved, m_savedCode.toInt(),
              wasNew ? QStringLiteral("СОЗДАН элемент справочника номенклатуры")
                     : QStringLiteral("СОХРАНЕН элемент справочника номенклатуры"),
              leName->text().left(250), record().main());
}

// Shows what columnValues actually wrote: the assigned code, the trimmed barcode and, with the box
// ticked, the base unit as the main one.
void TfrmEditTov::afterSave(bool wasNew) {
    leKod->setText(m_savedCode.toString());
    leShtrihKod->setText(leShtrihKod->text().trimmed());
    if (CheckBasEI->isChecked())
        leOsnEd->choose(leBasEd->elementId(), leBasEd->text());
    // From here on the new kind is the one that further changes are compared with and that a
    // refused change returns to.
    m_storedKind = kind();
    if (wasNew)
        gRefreshDblSpr(spr::Tovar, m_savedCode.toInt());
    // Kept in globals so that clearForNew can offer the same producer and base unit on the next
    // new card.
    gLastTovarProisvod = leProisvod->text();
    gLastTovarBasEdID = leBasEd->elementId();
    gLastTovarBasEdName = leBasEd->text().left(250);
    ShowCenaReal();
    updateControls();
}

void TfrmEditTov::ShowCenaReal() {
    StrCenaReal->setText(goods::salePriceText(elementId()));
}

// Success is judged by whether the record is still new after the save attempt, so a refused save
// stops the caller. An existing item is not saved here, and its unsaved edits stay in the card.
bool TfrmEditTov::savedFirst() {
    if (record().isNew())
        btnSaveClick();
    return !record().isNew();
}

void TfrmEditTov::btnCenaClick() {
    // The button is disabled without this right, but the handler checks it too, so a direct call
    // gets the refusal message.
    if (!gEnCenaTovar) {
        showRightsRefusal();
        return;
    }
    if (!savedFirst())
        return;
    TfrmSetCena dlg(this);
    dlg.SetTovar(elementId());
    ui::execDialog(dlg);
    // The dialog may have changed today's price, so the line is read again.
    ShowCenaReal();
}

void TfrmEditTov::btnNoteClick() {
    if (record().isNew())
        return;
    TfrmDopInfo dlg(this);
    dlg.LoadElement(elementId());
    ui::execDialog(dlg);
}

void TfrmEditTov::btnSostavClick() {
    if (!savedFirst())
        return;
    gOpenDoc(form::EditProd, elementId(), leName->text(), 0, 0);
}

// A new item has to be saved first, as that is when it gets its code: afterSave puts it into
// leKod, from where it is read here.
void TfrmEditTov::btnCrteateShtrihClick() {
    if (!savedFirst())
        return;
    bool ok = false;
    const int code = parseInt(leKod->text(), &ok);
    if (leBasEd->elementId() <= 0 || !ok) {
        ShowMessage(QStringLiteral("Необходимо выбрать единицу измерения,\rи код номенклатуры"));
        return;
    }
    // The barcode only goes into the field. It is checked for uniqueness and stored with the next
    // save of the card.
    leShtrihKod->setText(MakeEAN13Prefix2(code, leBasEd->elementId()));
}

// One port serves the whole program. Ticking the box closes it whoever holds it and reopens it for
// this card; unticking closes it only if this card's timer holds it, so another window's scanning
// goes on.
void TfrmEditTov::cbShtrihClick(bool checked) {
    if (gScanPortOpen && (checked || gScanTimer == TimerShtrih))
        CloseScanPort();
    if (!checked)
        return;
    // When the port cannot be opened the box is unticked again, so it does not show a scanner that
    // is not connected. setChecked emits no clicked signal, so this handler is not entered again.
    if (!openScanPortTold(TimerShtrih, gNumComPortShtrih))
        cbShtrih->setChecked(false);
}

void TfrmEditTov::TimerShtrihTimer() {
    TimerShtrih->stop();
    // The text is taken before the card's state is checked, so a code scanned while the card is
    // read-only or shows a product is dropped and does not reach the barcode field.
    const auto code = gScanText.take();
    if (!code || isReadOnly() || kind() == goods::Product)
        return;
    leShtrihKod->clear();
    leShtrihKod->setText(*code);
}

// The base class decides first whether the card may close. If the close is refused, the event is
// not accepted and the scanner stays connected; the destructor covers a card deleted without being
// closed.
void TfrmEditTov::closeEvent(QCloseEvent* e) {
    TfrmElementEditor::closeEvent(e);
    if (e->isAccepted() && gScanTimer == TimerShtrih)
        CloseScanPort();
}

// Return and the keypad's Enter have different key codes, so both are tested. Returning true
// swallows the key, which keeps it from also triggering the save; other events go on to the base
// class.
bool TfrmEditTov::eventFilter(QObject* o, QEvent* e) {
    if (o == leArtic && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            leSV[0]->edit()->setFocus();
            return true;
        }
    }
    return TfrmElementEditor::eventFilter(o, e);
}

} // namespace lv::refbooks
