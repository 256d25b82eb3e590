/*
 * Builds and runs the card where a product's bill of materials, variable groups and price formula
 * are edited. Two kinds of data take two routes: composition rows go to the database through
 * m_composition as soon as they are edited and the table is then refreshed, while the price
 * fields, groups, price type and cost stay in memory until the base editor collects them through
 * columnValues. Loading runs the other way: fillFields takes the product's row, sets the group
 * tags and cost, then opens the composition for elementId. The group lists must be filled before
 * that, so the constructor loads them while building the widgets.
 */
#include "production/UnitEditProd.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"
#include "core/production/VarGroups.h"
#include "core/services/Currency.h"
#include "core/services/EventLog.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/GridKeys.h"
#include "platform/ModalRun.h"
#include "production/UnitEditPAA.h"
#include "production/UnitEditPBB.h"
#include "production/UnitParamCalcSeb.h"
#include "refbooks/EditRights.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitEdCena.h"
#include "shell/Dispatch.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace lv::production {

namespace {

const QString kCaption = QStringLiteral("Состав изделия: ");

// Evaluated as an argument of the base constructor, before any member of the card exists, so it is
// a free function that works from the caption alone.
refbooks::TfrmElementEditor::Setup prodSetup(const QString& captionBase) {
    refbooks::TfrmElementEditor::Setup s;
    s.table = QStringLiteral("tTovar");
    s.caption = kCaption + captionBase;
    s.markModified = true;
    s.closeQuestion = refbooks::kAskSaveElement;
    s.closeSaveFailed = refbooks::kElementSaveFailed;
    return s;
}

// Shared by rowMissing, which shows it at load, and validate, which returns it when a save is
// tried on a card without a usable product.
QString paramErrorText() {
    return QStringLiteral("Ошибка при передаче параметра!");
}

// The label starts empty; its text comes later, from SetCost for the cost and from groupLetters
// for the variable lists. Until then only the hint tells what it is for.
QLabel* hintedLabel(const QString& name, const QString& hint, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setToolTip(hint);
    return l;
}

} // namespace

// Only the kind of each group is fixed here. Box and letters stay null until buildGroups fills
// them, so nothing may call loadGroups or selectGroup before that.
TfrmEditProd::TfrmEditProd(const QString& captionBase, QWidget* parent)
    : TfrmElementEditor(prodSetup(captionBase), parent), m_groupA{nullptr, nullptr, GroupKind::Simple, {}, 0},
      m_groupB{nullptr, nullptr, GroupKind::Choice, {}, 0} {
    setObjectName(QStringLiteral("frmEditProd"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(buildGroups());
    lay->addWidget(buildComposition(), 1);

    auto* price = new QGridLayout;
    // An edit with its hint and the label that names it (Alt + the marked letter).
    auto labelled = [this](const QString& caption, const QString& name, const QString& hint, QLabel** label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setToolTip(hint);
        e->setMaxLength(250);
        *label = new QLabel(caption, this);
        (*label)->setBuddy(e);
        return e;
    };
    // Filled by labelled through its last argument: the helper returns the edit and hands back the
    // label, because the grid places the two in different cells.
    QLabel *cenaLabel, *rcLabel, *dopLabel;
    leCena = labelled(QStringLiteral("ЦЕНА: &Значение/Формула (w). При \"пустом\" значении расчет цены производится по "
                                     "ценам материалов."),
                      QStringLiteral("leCena"), QStringLiteral("Результат расчета возвращается в переменной: w"),
                      &cenaLabel);
    leRC = labelled(QStringLiteral(" &T"), QStringLiteral("leRC"), QStringLiteral("Количество знаков при округлении"),
                    &rcLabel);
    // Room for a sign and three digits plus a 16 pixel margin. This limits only the width on
    // screen; the text may still be as long as setMaxLength allows.
    leRC->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000")) + 16);
    leDopUSL =
        labelled(QStringLiteral("ЦЕНА: &Дополнительные параметры и условия. Скидка в ЗАКАЗЕ применяется ранее "
                                "доп.параметров!!!"),
                 QStringLiteral("leDopUSL"), QStringLiteral("Дополнительные условия формирования цены"), &dopLabel);
    price->addWidget(cenaLabel, 0, 0, 1, 3);
    price->addWidget(leCena, 1, 0);
    price->addWidget(rcLabel, 1, 1);
    price->addWidget(leRC, 1, 2);
    price->addWidget(dopLabel, 2, 0, 1, 3);
    price->addWidget(leDopUSL, 3, 0, 1, 3);
    lay->addLayout(price);

    auto* bottom = new QHBoxLayout;
    btnCena = ui::namedButton(QStringLiteral("btnCena"), QStringLiteral("Цены"), this);
    btnCena->setToolTip(QStringLiteral(
        "Справочник цен (при значении отличном от нуля данные цены используются в документе РЕАЛИЗАЦИЯ)"));
    btnCalcCena = ui::namedButton(QStringLiteral("btnCalcCena"), QStringLiteral("Калькуляция"), this);
    btnCalcCena->setToolTip(QStringLiteral("Расчет себестоимости"));
    connect(btnCalcCena, &QPushButton::clicked, this, &TfrmEditProd::btnCalcCenaClick);
    connect(btnCena, &QPushButton::clicked, this, &TfrmEditProd::btnCenaClick);
    StrCena = hintedLabel(QStringLiteral("StrCena"), QStringLiteral("Себестоимость изделия"), this);
    bottom->addWidget(btnCena);
    bottom->addWidget(btnCalcCena);
    bottom->addWidget(StrCena);
    bottom->addStretch(1);
    bottom->addWidget(m_btnSave);
    bottom->addWidget(m_btnCancel);
    lay->addLayout(bottom);

    // Ties the edits to their columns by name. Values without an edit (the groups, the price type
    // and the cost) are not listed here: fillFields reads them and columnValues writes them, so a
    // new one of that sort has to be added in both.
    field(leCena, QStringLiteral("fCena"));
    field(leRC, QStringLiteral("roundCena"))
        .wholeNumber(QStringLiteral("Количество знаков при округлении цены должно быть целым числом!"));
    field(leDopUSL, QStringLiteral("CenaDopUSL"));

    resize(860, 620);
}

TfrmEditProd::~TfrmEditProd() = default;

QGroupBox* TfrmEditProd::buildGroups() {
    auto* box = new QGroupBox(QStringLiteral(" Переменные параметры "), this);
    auto* grid = new QGridLayout(box);
    auto row = [&](int r, GroupCombo& g, const QString& comboName, const QString& caption, const QString& buttonName,
                   const QString& listName) {
        auto* label = new QLabel(caption, box);
        g.box = new QComboBox(box);
        g.box->setObjectName(comboName);
        g.box->setMinimumContentsLength(24);
        label->setBuddy(g.box);
        auto* button = ui::namedButton(buttonName, QStringLiteral("..."), box);
        button->setToolTip(QStringLiteral("Новый/Изменить"));
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
        g.letters = hintedLabel(listName, QStringLiteral("Список переменных"), box);
        grid->addWidget(label, r, 0);
        grid->addWidget(g.box, r, 1);
        grid->addWidget(button, r, 2);
        grid->addWidget(g.letters, r, 3);
        // g refers to m_groupA or m_groupB, which live as long as the card, so the captured
        // reference stays good after this lambda returns. The activated signal comes only from a
        // choice by the user; loadGroups and selectGroup move the index from code and therefore do
        // not mark the card as modified.
        connect(g.box, &QComboBox::activated, this, [this, &g] { groupChosen(g); });
        connect(button, &QPushButton::clicked, this, [this, &g] { editGroup(g); });
        return button;
    };
    btnNewGrAA = row(0, m_groupA, QStringLiteral("cbCroupPerA"), QStringLiteral("&1. Гуруппа простых переменных:"),
                     QStringLiteral("btnNewGrAA"), QStringLiteral("stList1"));
    BitBtn1 = row(1, m_groupB, QStringLiteral("cbCroupPerB"), QStringLiteral("&2. Гуруппа переменных выбора:"),
                  QStringLiteral("BitBtn1"), QStringLiteral("stList2"));
    grid->setColumnStretch(3, 1);
    // Second names for the same widgets, not copies. ListPeremA, ListPeremB and setFieldsReadOnly
    // work through these, so they must be set before any of those run.
    cbCroupPerA = m_groupA.box;
    cbCroupPerB = m_groupB.box;
    stList1 = m_groupA.letters;
    stList2 = m_groupB.letters;
    // Needs the boxes made by row above. fillFields does not load the lists again; it relies on
    // them to turn a group ID into a position.
    LoadGroupsA();
    LoadGroupsB();
    return box;
}

QGroupBox* TfrmEditProd::buildComposition() {
    auto* box = new QGroupBox(QStringLiteral(" Комплектация "), this);
    auto* lay = new QHBoxLayout(box);
    PanLeft = new QWidget(box);
    PanLeft->setObjectName(QStringLiteral("PanLeft"));
    auto* buttons = new QVBoxLayout(PanLeft);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnPodbor = ui::namedButton(QStringLiteral("btnPodbor"), QStringLiteral("Открыть подбор"), PanLeft);
    btnAddTovar = ui::namedButton(QStringLiteral("btnAddTovar"), QStringLiteral("Добавить строку"), PanLeft);
    btnDelTovar = ui::namedButton(QStringLiteral("btnDelTovar"), QStringLiteral("Удалить строку"), PanLeft);
    btnUp = ui::namedButton(QStringLiteral("btnUp"), QStringLiteral("Вверх"), PanLeft);
    btnDown = ui::namedButton(QStringLiteral("btnDown"), QStringLiteral("Вниз"), PanLeft);
    for (QPushButton* b : {btnPodbor, btnAddTovar, btnDelTovar, btnUp, btnDown})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // Never shown: it is the target that the goods list answers to. btnAddTovarClick and
    // btnPodborClick each attach their own handler to it before asking for a selection.
    StrNomEdit = new QLineEdit(PanLeft);
    StrNomEdit->setObjectName(QStringLiteral("StrNomEdit"));
    StrNomEdit->hide();
    lay->addWidget(PanLeft);

    TabDoc = new ui::DataGrid(box);
    TabDoc->setObjectName(QStringLiteral("TabDoc"));
    // The field names are more than captions: editCell and storeCell decide by them what may be
    // edited and where the text goes, and moveRow reads "ID" from the neighbouring row. They have
    // to match the columns that selectSql delivers.
    TabDoc->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                        {QStringLiteral("numPP"), QStringLiteral("№"), 3},
                        {QStringLiteral("kod"), QStringLiteral("Код"), 6},
                        {QStringLiteral("name"), QStringLiteral("Наименование"), 31},
                        {QStringLiteral("bukva"), QStringLiteral("Перем."), 6, {}, false, false, Qt::AlignCenter},
                        {QStringLiteral("kolvoSTR"), QStringLiteral("Количество/Формула"), 44},
                        {QStringLiteral("tochnost"), QStringLiteral("T"), 3}});
    // Sections count from 0 with ID as the first, so 5 is kolvoSTR. A column added before it means
    // changing this number.
    TabDoc->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch); // formulas take the room left
    // Keys reach these handlers even when PanLeft and its buttons are disabled, which is why each
    // handler asks compositionEditable itself.
    ui::GridKeys::install(TabDoc, {.enter = [this] { editCell(); },
                                   .insert = [this] { btnAddTovarClick(); },
                                   .remove = [this] { btnDelTovarClick(); }});
    lay->addWidget(TabDoc, 1);
    EditTXT = new ui::CellEditor(TabDoc);
    // The key is the row ID that editCell gave the editor on opening, so the text is stored to the
    // row where editing began and not to whichever row is current at the commit.
    connect(EditTXT, &ui::CellEditor::committed, this,
            [this](const QVariant& key, int column, const QString& text) { storeCell(key.toInt(), column, text); });
    connect(TabDoc, &ui::DataGrid::rowActivated, this, [this](int) { editCell(); });

    connect(btnPodbor, &QPushButton::clicked, this, &TfrmEditProd::btnPodborClick);
    connect(btnAddTovar, &QPushButton::clicked, this, &TfrmEditProd::btnAddTovarClick);
    connect(btnDelTovar, &QPushButton::clicked, this, &TfrmEditProd::btnDelTovarClick);
    connect(btnUp, &QPushButton::clicked, this, &TfrmEditProd::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmEditProd::btnDownClick);
    return box;
}

// ---------------------------------------------------------------------------
// Loading and saving

void TfrmEditProd::clearForNew() {
    TfrmElementEditor::clearForNew();
    SetCost(0);
    // A new card starts from the user's default price type, so a costing has one even before
    // anybody chooses it.
    m_calcIDTC = GetDefOption(gUser.ID, defopt::TypeCenaRaschod).ID;
    LoadComposition();
}

void TfrmEditProd::fillFields(const QSqlRecord& row) {
    TfrmElementEditor::fillFields(row);
    m_name = row.value(QStringLiteral("name")).toString();
    m_kod = row.value(QStringLiteral("kod")).toInt();
    m_calcIDTC = row.value(QStringLiteral("CalcIDTC")).toInt();
    SetCost(row.value(QStringLiteral("Sebestoimost")).toDouble());
    // The letters and the box are set separately, because selectGroup only moves the box and the
    // tag. Neither step goes through groupChosen, so loading does not count as a change.
    m_groupA.tag = row.value(QStringLiteral("groupIDpA")).toInt();
    ListPeremA(m_groupA.tag);
    SelectGroupA(m_groupA.tag);
    m_groupB.tag = row.value(QStringLiteral("groupIDpB")).toInt();
    ListPeremB(m_groupB.tag);
    SelectGroupB(m_groupB.tag);
    // Comes after the base has taken the row, as the composition is made for elementId.
    LoadComposition();
}

void TfrmEditProd::rowMissing() {
    // Stays set for the life of the card. From then on validate refuses to save,
    // compositionEditable refuses row changes and btnCenaClick does nothing.
    m_rowMissing = true;
    ShowMessage(paramErrorText());
}

void TfrmEditProd::SetReadOnly(bool readOnly) {
    // Without the goods-editing permission the card only shows the product.
    TfrmElementEditor::SetReadOnly(readOnly || !refbooks::canEditGoods());
}

void TfrmEditProd::setFieldsReadOnly(bool readOnly) {
    TfrmElementEditor::setFieldsReadOnly(readOnly);
    // Disables the five composition buttons in one go. The "..." buttons of the groups are left
    // out on purpose: editGroup opens its dialog view-only on a read-only card, so the variables
    // can still be looked at.
    PanLeft->setEnabled(!readOnly);
    cbCroupPerA->setEnabled(!readOnly);
    cbCroupPerB->setEnabled(!readOnly);
}

QString TfrmEditProd::validate() {
    // Material rows and prices hang on a product that already has an ID, so a card without one is
    // refused before the fields are checked.
    if (elementId() <= 0 || m_rowMissing)
        return paramErrorText();
    // An empty rounding becomes 0 in the edit itself, before the base checks the fields, so the
    // check and the stored column both see a whole number.
    if (leRC->text().trimmed().isEmpty())
        leRC->setText(QStringLiteral("0"));
    return TfrmElementEditor::validate();
}

refbooks::ColumnValues TfrmEditProd::columnValues() const {
    refbooks::ColumnValues v = TfrmElementEditor::columnValues();
    // Group IDs come from the tags and not from the positions in the boxes; 0 stands for no group.
    v.emplace_back(QStringLiteral("groupIDpA"), m_groupA.tag);
    v.emplace_back(QStringLiteral("groupIDpB"), m_groupB.tag);
    v.emplace_back(QStringLiteral("CalcIDTC"), m_calcIDTC);
    v.emplace_back(QStringLiteral("Sebestoimost"), m_cost);
    return v;
}

bool TfrmEditProd::canSave() const {
    return refbooks::canEditGoods();
}

void TfrmEditProd::saveAlso(int, bool) {
    // Code and name are those fillFields read from the row, so the log names the product as it was
    // loaded.
    LogAction(action::GoodsSaved, m_kod, QStringLiteral("СОХРАНЕН элемент КОМПЛЕКТАЦИЯ ПРОДУКЦИИ"), m_name);
}

void TfrmEditProd::closeEvent(QCloseEvent* e) {
    // A cell being edited is stored before the card asks about the rest.
    EditTXT->commit();
    TfrmElementEditor::closeEvent(e);
}

void TfrmEditProd::showEvent(QShowEvent* e) {
    TfrmElementEditor::showEvent(e);
    // With the focus on the table, its Enter, insert and remove keys work as soon as the card
    // appears.
    TabDoc->setFocus();
}

void TfrmEditProd::SetCost(double cost) {
    m_cost = cost;
    // Only a cost above 0 is shown, with two decimals and the currency name. For 0 the label is
    // blank, yet m_cost keeps the number and columnValues still writes it.
    StrCena->setText(cost > 0 ? formatFloat(QStringLiteral("0.00"), cost) + QLatin1Char(' ') + gValuta.wNameKurc
                              : QString());
}

void TfrmEditProd::btnNewGrAAClick() {
    editGroup(m_groupA);
}
void TfrmEditProd::BitBtn1Click() {
    editGroup(m_groupB);
}

void TfrmEditProd::btnCenaClick() {
    if (elementId() <= 0 || m_rowMissing)
        return;
    refbooks::TfrmSetCena dlg(this);
    dlg.SetTovar(elementId());
    ui::execDialog(dlg);
}

void TfrmEditProd::btnCalcCenaClick() {
    // A local copy: the default taken when m_calcIDTC is 0 is only a proposal, and the member
    // changes after the dialog ends with OK.
    TElementRef type{m_calcIDTC, {}};
    if (type.ID > 0)
        GetTypeCenaName(type.ID, type.Name);
    else
        type = GetDefOption(gUser.ID, defopt::TypeCenaRaschod);
    TfrmParamCalcSebest dlg(this);
    // Price type and product have to be set before CreateTempOrder, which makes the costing order
    // from both.
    dlg.setPriceType(type.ID, type.Name);
    dlg.setProduct(elementId(), m_name);
    dlg.CreateTempOrder();
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // Read back because the type may have been changed inside the dialog. Type and cost reach the
    // database only when the card is saved, hence setModified.
    m_calcIDTC = dlg.priceType();
    setModified(true);
    // Must be read while dlg exists: the price sits on the line of the costing order, and the
    // dialog's destructor removes that order.
    SetCost(dlg.GetCalcPrice());
}

// ---------------------------------------------------------------------------
// Variable groups

void TfrmEditProd::LoadGroupsA() {
    loadGroups(m_groupA);
}
void TfrmEditProd::LoadGroupsB() {
    loadGroups(m_groupB);
}
void TfrmEditProd::SelectGroupA(int groupId) {
    selectGroup(m_groupA, groupId);
}
void TfrmEditProd::SelectGroupB(int groupId) {
    selectGroup(m_groupB, groupId);
}
void TfrmEditProd::ListPeremA(int groupId) {
    stList1->setText(groupLetters(GroupKind::Simple, groupId));
}
void TfrmEditProd::ListPeremB(int groupId) {
    stList2->setText(groupLetters(GroupKind::Choice, groupId));
}

// Rebuilds the box and ids in step: item 0 is "НЕТ" and item k + 1 belongs to ids[k]. Groups 7 and
// 12 give three items and ids {7, 12}. The tag is left alone, so a caller can select the same
// group again afterwards.
void TfrmEditProd::loadGroups(GroupCombo& g) {
    g.box->clear();
    g.box->addItem(QStringLiteral("НЕТ"));
    g.ids.clear();
    for (const auto& [id, name] : listGroups(g.kind)) {
        g.box->addItem(name);
        g.ids.push_back(id);
    }
    g.box->setCurrentIndex(0);
}

void TfrmEditProd::selectGroup(GroupCombo& g, int groupId) {
    g.tag = groupId;
    int index = 0;
    // With ids {7, 12}, group 12 is found at k = 1 and gives index 2. Group 0, or one that is not
    // listed, leaves index 0, which is "НЕТ".
    for (size_t k = 0; k < g.ids.size(); ++k)
        if (g.ids[k] == groupId)
            index = int(k) + 1;
    g.box->setCurrentIndex(index);
}

void TfrmEditProd::groupChosen(GroupCombo& g) {
    const int index = g.box->currentIndex();
    // The reverse of selectGroup: item 2 of {7, 12} gives ids[1] = 12. The index can also be -1
    // for an empty choice, and like item 0 that means no group.
    g.tag = index <= 0 ? 0 : g.ids[size_t(index - 1)];
    g.letters->setText(groupLetters(g.kind, g.tag));
    setModified(true);
}

void TfrmEditProd::editGroup(GroupCombo& g) {
    if (elementId() < 0)
        return;
    std::unique_ptr<VarGroupDialog> editor;
    if (g.kind == GroupKind::Simple)
        editor = std::make_unique<TfrmEditPerAA>(this);
    else
        editor = std::make_unique<TfrmEditPerBB>(this);
    // Set before the group is opened, so that a read-only card never opens it for editing.
    editor->setViewOnly(isReadOnly());
    // A tag of 0 opens the dialog with no existing group. Opening can itself end in a cancel, so
    // isCancelled is asked before the dialog is run.
    editor->OpenGroup(g.tag);
    if (!editor->isCancelled())
        ui::execDialog(*editor);
    // Has to be read before reset destroys the dialog.
    const bool changed = editor->isChanged();
    editor.reset(); // its lock goes with it
    if (!changed)
        return;
    // A new group is there to be chosen; the choice stays as it was.
    loadGroups(g);
    // Read again even though the group is the same, since its variables may have been edited.
    g.letters->setText(groupLetters(g.kind, g.tag));
    selectGroup(g, g.tag);
}

// ---------------------------------------------------------------------------
// Composition

bool TfrmEditProd::compositionEditable() const {
    // The gate for each action that writes material rows. Those writes do not wait for the save
    // button, so validate comes too late to stop them.
    return !isReadOnly() && elementId() > 0 && !m_rowMissing;
}

void TfrmEditProd::LoadComposition() {
    // Bound to one product ID, so it is made anew whenever the card gets another element. The SQL
    // then opened in the table comes from this same object, which keeps the rows shown and the
    // rows changed on one product.
    m_composition = std::make_unique<ProdComposition>(elementId());
    TabDoc->open(m_composition->selectSql());
}

void TfrmEditProd::RefreshComposition() {
    TabDoc->refresh();
}

void TfrmEditProd::btnAddTovarClick() {
    if (!compositionEditable())
        return;
    // The handler is attached before the list is asked for, so it is in place when the answer
    // comes.
    refbooks::onSelection(StrNomEdit, [this](int goodsId, const QString&) {
        // Detaching and clearing come before the checks, so the hidden edit is ready for the next
        // request even when nothing was chosen or the material is refused.
        refbooks::detachSelection(StrNomEdit);
        refbooks::setTargetText(StrNomEdit, QString());
        if (goodsId <= 0)
            return;
        if (m_composition->addMaterial(goodsId, gTochnostDefPRM) == ProdComposition::AddResult::ProductRefused) {
            ShowMessage(QStringLiteral("Нельзя выбирать продукцию в комплектации!"));
            return;
        }
        RefreshComposition();
        // Works only after the refresh, when rowCount includes the new row: with 5 rows, index 4
        // is selected.
        TabDoc->selectRow(TabDoc->rows()->rowCount() - 1);
    });
    refbooks::askForSelection(StrNomEdit, spr::Tovar, shell::mode::SelectOne);
}

void TfrmEditProd::btnPodborClick() {
    if (!compositionEditable())
        return;
    // The context is global, so it is set right before the goods list is opened and tells it that
    // the picks are for a composition.
    refbooks::gSelContext.VidTov = 0;
    refbooks::gSelContext.ModeDop = refbooks::seldop::ProductComposition;
    refbooks::onSelection(StrNomEdit, [this](int code, const QString& text) {
        // Other answers are ignored and leave the handler attached, unlike in btnAddTovarClick,
        // where the first answer detaches it. The code passed on stands for the whole selection,
        // not for one material.
        if (text != refbooks::kMultySelect || code <= 0)
            return;
        refbooks::detachSelection(StrNomEdit);
        refbooks::setTargetText(StrNomEdit, QString());
        m_composition->addSelection(code, gTochnostDefPRM);
        RefreshComposition();
    });
    refbooks::askForSelection(StrNomEdit, spr::Tovar, shell::mode::SelectMany);
}

void TfrmEditProd::btnDelTovarClick() {
    if (!compositionEditable() || TabDoc->isEmpty())
        return;
    if (!AskDeleteYesNo(QStringLiteral("Удалить строку?")))
        return;
    m_composition->deleteRow(TabDoc->currentId());
    RefreshComposition();
}

void TfrmEditProd::btnUpClick() {
    moveRow(-1);
}
void TfrmEditProd::btnDownClick() {
    moveRow(1);
}

void TfrmEditProd::moveRow(int step) {
    const int rows = TabDoc->rows()->rowCount();
    const int row = TabDoc->currentRowIndex();
    const int other = row + step;
    // With 5 rows, row 0 moved up gives other = -1 and row 4 moved down gives 5; both are refused.
    // The test of row itself is needed too: with no current row (-1), a step down would give other
    // = 0 and look valid.
    if (!compositionEditable() || rows < 2 || row < 0 || other < 0 || other >= rows)
        return;
    // Only the numbers of the two neighbours change places, each found by its ID; no row is
    // deleted or added.
    m_composition->swapNumbers(TabDoc->currentId(), TabDoc->rows()->value(other, QStringLiteral("ID")).toInt());
    RefreshComposition(); // the cursor stays on the moved material
}

void TfrmEditProd::editCell() {
    const QModelIndex idx = TabDoc->currentIndex();
    if (!compositionEditable() || TabDoc->isEmpty() || !idx.isValid())
        return;
    // The column is recognised by its field name, so the order of the columns can change without
    // touching this check.
    const QString field = TabDoc->rows()->columns()[size_t(idx.column())].field;
    if (field != QLatin1String("bukva") && field != QLatin1String("kolvoSTR") && field != QLatin1String("tochnost"))
        return;
    EditTXT->open(idx, TabDoc->model()->data(idx).toString(), TabDoc->currentId());
}

void TfrmEditProd::storeCell(int rowId, int column, const QString& text) {
    // Asked again although editCell did so, because the commit arrives later, for instance from
    // closeEvent, and the card may have changed state in between.
    if (!compositionEditable())
        return;
    const QString field = TabDoc->rows()->columns()[size_t(column)].field;
    if (field == QLatin1String("bukva")) {
        // A refused letter returns before the refresh, so nothing is written and the table keeps
        // the old value.
        const auto check = ProdComposition::checkLetter(text);
        if (check != ProdComposition::LetterCheck::Ok) {
            ShowMessage(ProdComposition::letterMessage(check));
            return;
        }
        m_composition->setLetter(rowId, text);
    } else if (field == QLatin1String("kolvoSTR")) {
        // Stored as typed, because the text may be a number or a formula.
        m_composition->setQuantity(rowId, text);
    } else if (field == QLatin1String("tochnost")) {
        bool ok = false;
        const auto digit = parseTochnost(text, &ok);
        if (!ok) {
            ShowMessage(invalidTochnostMessage(text));
            return;
        }
        m_composition->setTochnost(rowId, digit);
        // Tests whether there is a digit, not its value: a 0 also becomes the default for rows
        // added later, while an accepted text without a digit is stored for this row and leaves
        // the default as it was.
        if (digit)
            gTochnostDefPRM = *digit; // later rows take it
    }
    RefreshComposition();
}

} // namespace lv::production
