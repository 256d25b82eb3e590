/*
 * Runs the window that prints price tags and labels and keeps the free list of goods they can be
 * printed from. The constructor builds and connects the controls; a change of source shows, hides
 * and resets them, and options() gathers their state into the CennikOptions from which
 * CennikLogic::build makes the report. The free list lives in a database table, not in the window,
 * so its changes go through CennikList or a picker's take-over and are followed by RefreshList.
 * StrNomEdit is a hidden field on which the goods and product pickers report their choice. A cell
 * still being edited is committed before printing, deleting its row or closing.
 */
#include "reports/UnitCennik.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/GridKeys.h"
#include "platform/ModalRun.h"
#include "platform/WindowFit.h"
#include "platform/report/ReportProject.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/CennikList.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lv::reports {

namespace {

// Columns of the free list's grid: the row key, the name, the number of tags
// and the price.
enum ListColumn : int { ColId = 0, ColName, ColKolvo, ColCena };

// Captions as wide as the widest, so that the fields stand in one column.
int captionWidth(const QWidget* w) {
    // This is the longest caption among those that share the column, measured in the widget's own
    // font, plus 6 pixels of slack. A longer caption added to the window has to take its place
    // here, or its field will start further right than the others.
    return w->fontMetrics().horizontalAdvance(QStringLiteral("ТМЦ/Группа/Документ:")) + 6;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setMinimumWidth(captionWidth(parent));
    return l;
}

} // namespace

// Fills the combo boxes and creates the widgets first, connects the signals near the end and then
// calls cbIstochnikChange, which touches nearly all the controls. A new control used by that
// method must therefore be created above the call.
TfrmCennik::TfrmCennik(QWidget* parent)
    : ReportWindow(QStringLiteral("frmCennik"), QStringLiteral("Мастер печати ценников/этикеток"), parent) {
    auto* lay = new QVBoxLayout(this);

    auto* sourceRow = new QHBoxLayout;
    cbIstochnik = new QComboBox(this);
    cbIstochnik->setObjectName(QStringLiteral("cbIstochnik"));
    // The position of an item is its meaning: the index is compared with the cennik source
    // constants and handed on in options(). Items must keep the order of those constants.
    cbIstochnik->addItems({QStringLiteral("Справочник"), QStringLiteral("Документ поступления"),
                           QStringLiteral("Документ ЗАКАЗ"), QStringLiteral("Произвольный список")});
    sourceRow->addWidget(caption(QStringLiteral("Источник ном:"), this));
    sourceRow->addWidget(cbIstochnik);
    sourceRow->addStretch();
    lay->addLayout(sourceRow);

    leTovar = new SelectionEdit(QStringLiteral("ТМЦ/Группа/Документ:"), QStringLiteral("По всем"), this);
    leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
    leTovar->captionLabel()->setMinimumWidth(captionWidth(this));
    lay->addWidget(leTovar);

    // The free list, shown in place of the goods choice.
    PanDopList = new QWidget(this);
    PanDopList->setObjectName(QStringLiteral("PanDopList"));
    auto* listLay = new QHBoxLayout(PanDopList);
    listLay->setContentsMargins(0, 0, 0, 0);
    TabDoc = new ui::DataGrid(PanDopList);
    TabDoc->setObjectName(QStringLiteral("TabDoc"));
    TabDoc->setKeyField(QStringLiteral("StrID"));
    // The order must follow ListColumn, because editCell and storeCell test column numbers: cena
    // is the fourth entry here and so has index 3, which is ColCena.
    TabDoc->setColumns({{QStringLiteral("StrID"), {}, 0, {}, true},
                        {QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), 32},
                        {QStringLiteral("kolvo"), QStringLiteral("Кол."), 5},
                        {QStringLiteral("cena"), QStringLiteral("Цена"), 8, QStringLiteral("#,##0.00")}});
    TabDoc->setMinimumSize(355, 165);
    TabDoc->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // The keys run the same methods as the buttons, so the checks for an empty list or a missing
    // right stay in those methods and are not repeated here.
    ui::GridKeys::install(
        TabDoc,
        {.enter = [this] { editCell(); }, .insert = [this] { btnAddClick(); }, .remove = [this] { btnDelClick(); }});
    listLay->addWidget(TabDoc, 1);
    auto* listButtons = new QVBoxLayout;
    btnAdd = ui::namedButton(QStringLiteral("btnAdd"), QStringLiteral("Добавить товар/услугу"), PanDopList);
    btnAddProd = ui::namedButton(QStringLiteral("btnAddProd"), QStringLiteral("Добавить изделие"), PanDopList);
    SpeedButton1 =
        ui::namedButton(QStringLiteral("SpeedButton1"), QStringLiteral("Из документа поступления"), PanDopList);
    SpeedButton1->setToolTip(QStringLiteral("Добавить строки из документа поступления"));
    btnDel = ui::namedButton(QStringLiteral("btnDel"), QStringLiteral("Удалить строку"), PanDopList);
    btnDelALL = ui::namedButton(QStringLiteral("btnDelALL"), QStringLiteral("Удалить все строки"), PanDopList);
    for (QPushButton* b : {btnAdd, btnAddProd, SpeedButton1, btnDel, btnDelALL})
        listButtons->addWidget(b);
    listButtons->addStretch();
    stKolvoRec = new QLabel(PanDopList);
    stKolvoRec->setObjectName(QStringLiteral("stKolvoRec"));
    stKolvoRec->setToolTip(QStringLiteral("Количество строк"));
    listButtons->addWidget(stKolvoRec);
    listLay->addLayout(listButtons);
    // The user never sees this field. btnAddClick and btnAddProdClick attach a callback to it and
    // the picker answers through it, so one pick at a time can be waiting.
    StrNomEdit = new QLineEdit(PanDopList);
    StrNomEdit->setObjectName(QStringLiteral("StrNomEdit"));
    StrNomEdit->hide();
    EditTXT = new ui::CellEditor(TabDoc);
    PanDopList->hide();
    lay->addWidget(PanDopList, 1);

    leTC = new SelectionEdit(QStringLiteral("Тип цены:"), QString(), this);
    leTC->setNames(QStringLiteral("leTC"), QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"));
    leTC->setClearable(false);
    leTC->edit()->setToolTip(QStringLiteral("Тип цены"));
    leTC->selectButton()->setToolTip(QStringLiteral("Выбрать тип цен"));
    // The type shown at the start comes from the user's default option. If that option holds no
    // positive ID, nothing is chosen here and the user has to pick a type before SpeedButton1Click
    // will add receipt lines.
    leTC->captionLabel()->setMinimumWidth(captionWidth(this));
    // The user's sale price type to start with.
    if (const TElementRef type = GetDefOption(gUser.ID, defopt::TypeCenaRaschod); type.ID > 0)
        leTC->choose(type.ID, QLatin1Char(' ') + type.Name);
    lay->addWidget(leTC);

    auto* dateRow = new QHBoxLayout;
    dtCenPrint = new ui::DateEdit(QStringLiteral("dtCenPrint"), this);
    dtCenPrint->setDateTime(QDateTime::currentDateTime());
    dateRow->addWidget(caption(QStringLiteral("Дата печати:"), this));
    dateRow->addWidget(dtCenPrint);
    dateRow->addStretch();
    lay->addLayout(dateRow);

    auto* formRow = new QHBoxLayout;
    cbTypeCennik = new QComboBox(this);
    cbTypeCennik->setObjectName(QStringLiteral("cbTypeCennik"));
    cbTypeCennik->setToolTip(QStringLiteral("Выбор печатной формы"));
    // The index in this list is the form number: it goes to formHasPicture, is compared with
    // OldPriceForm and is remembered in gSelectCenniks.
    cbTypeCennik->addItems(CennikLogic::formNames());
    formRow->addWidget(caption(QStringLiteral("Форма:"), this));
    formRow->addWidget(cbTypeCennik, 1);
    lay->addLayout(formRow);

    auto* countRow = new QHBoxLayout;
    cbCenAusDoc = ui::namedCheckBox(QStringLiteral("cbCenAusDoc"), QStringLiteral("Кол-во из документа, "), this);
    cbCenAusDoc->setEnabled(false);
    m_plusLabel = new QLabel(QStringLiteral("плюс   "), this);
    leKolvoCennik = new QLineEdit(QStringLiteral("0"), this);
    leKolvoCennik->setObjectName(QStringLiteral("leKolvoCennik"));
    // The validator keeps out letters and numbers above kMaxTags, but an emptied field is still
    // possible, so options() may hand over an empty extraText.
    leKolvoCennik->setValidator(new QIntValidator(0, CennikLogic::kMaxTags, leKolvoCennik));
    leKolvoCennik->setMaximumWidth(leKolvoCennik->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    countRow->addWidget(cbCenAusDoc);
    m_piecesLabel = new QLabel(QStringLiteral("шт. к каждой строке"), this);
    countRow->addWidget(m_plusLabel);
    countRow->addWidget(leKolvoCennik);
    countRow->addWidget(m_piecesLabel);
    countRow->addStretch();
    lay->addLayout(countRow);

    cbEstNaSclad =
        ui::namedCheckBox(QStringLiteral("cbEstNaSclad"), QStringLiteral("Только при наличии товара на складе"), this);
    cbPrnCenaEtiket =
        ui::namedCheckBox(QStringLiteral("cbPrnCenaEtiket"), QStringLiteral("Печать цены на этикетке"), this);
    lay->addWidget(cbEstNaSclad);
    lay->addWidget(cbPrnCenaEtiket);
    auto* oldRow = new QHBoxLayout;
    cbOLDCena = ui::namedCheckBox(QStringLiteral("cbOLDCena"), QStringLiteral("Печать старую цену."), this);
    m_discountLabel = new QLabel(QStringLiteral("Скидка"), this);
    leSkidkaCena = new QLineEdit(this);
    leSkidkaCena->setObjectName(QStringLiteral("leSkidkaCena"));
    leSkidkaCena->setMaximumWidth(leSkidkaCena->fontMetrics().horizontalAdvance(QStringLiteral("000000000")));
    ProcTXT = new QLabel(QStringLiteral("%"), this);
    ProcTXT->setObjectName(QStringLiteral("ProcTXT"));
    oldRow->addWidget(cbOLDCena);
    oldRow->addSpacing(12);
    oldRow->addWidget(m_discountLabel);
    oldRow->addWidget(leSkidkaCena);
    oldRow->addWidget(ProcTXT);
    oldRow->addStretch();
    lay->addLayout(oldRow);
    cbNG = ui::namedCheckBox(QStringLiteral("cbNG"), QStringLiteral("Н/Г."), this);
    cbNG->setToolTip(QStringLiteral("Печать группы товара"));
    lay->addWidget(cbNG);

    lay->addLayout(createRunRow(QStringLiteral("btnMakeRep"), btnMakeRep, btnCancel));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Read once when the window is built: a right changed later counts from the next window on. A
    // value other than 1 leaves the price column read-only.
    m_priceEditable = GetDefOption(gUser.ID, defopt::ChangeSalePrice).ID == 1;

    // Connected only after both boxes are filled. Adding the first item changes the current index,
    // and the handlers would otherwise run while the widgets they use do not exist yet.
    connect(cbIstochnik, &QComboBox::currentIndexChanged, this, &TfrmCennik::cbIstochnikChange);
    connect(cbTypeCennik, &QComboBox::currentIndexChanged, this, &TfrmCennik::cbTypeCennikChange);
    // What the button offers depends on the source: goods for the reference book, or a document
    // list for a receipt or an order. The two kinds of document share one dialog and differ in the
    // list kind it is given. The free list needs no case, since leTovar is hidden for it.
    connect(leTovar, &SelectionEdit::selectRequested, this, [this] {
        switch (cbIstochnik->currentIndex()) {
        case cennik::Reference:
            setAllowGroups(1);
            pickReference(leTovar, spr::Tovar);
            break;
        case cennik::Receipt:
        case cennik::Order: {
            refbooks::TfrmSelSpr dlg(this);
            dlg.setDate(dtCenPrint->dateTime());
            dlg.SetKindSpr(cbIstochnik->currentIndex() == cennik::Receipt ? listkind::Receipts : listkind::ProdOrders);
            if (ui::execDialog(dlg) == QDialog::Accepted)
                leTovar->choose(dlg.ChosenID(), dlg.ChosenText());
            break;
        }
        default:
            break;
        }
    });
    connect(leTC, &SelectionEdit::selectRequested, this, [this] {
        // The type's name follows a blank, as this window has always shown it.
        if (pickFromList(leTC, listkind::TypeCena))
            leTC->choose(leTC->tag(), QLatin1Char(' ') + leTC->text());
    });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmCennik::btnAddClick);
    connect(btnAddProd, &QPushButton::clicked, this, &TfrmCennik::btnAddProdClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmCennik::SpeedButton1Click);
    connect(btnDel, &QPushButton::clicked, this, &TfrmCennik::btnDelClick);
    connect(btnDelALL, &QPushButton::clicked, this, &TfrmCennik::btnDelALLClick);
    // The row number is ignored because editCell works on the grid's current cell, the same way as
    // for the Enter key and a direct call.
    connect(TabDoc, &ui::DataGrid::rowActivated, this, [this](int) { editCell(); });
    // The value is stored by the row key and column that arrive with the text, not by the cell
    // that happens to be current when the edit ends.
    connect(EditTXT, &ui::CellEditor::committed, this,
            [this](const QVariant& key, int column, const QString& text) { storeCell(key.toInt(), column, text); });
    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmCennik::btnMakeRepClick);

    // No signal has announced the initial source, so the handler is called by hand to bring
    // visibility and enabled states in line with it.
    cbIstochnikChange();
}

// The remembered form is restored on the first showing only. Qt sends further show events when a
// hidden window comes back, and restoring then would throw away the form chosen meanwhile.
void TfrmCennik::showEvent(QShowEvent* e) {
    ReportWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // The form printed last, in this window or before the last restart.
    cbTypeCennik->setCurrentIndex(std::clamp(gSelectCenniks, 0, cbTypeCennik->count() - 1));
    // Called directly because setCurrentIndex emits nothing when the index stays the same. With
    // the remembered form 0 the box already stands on 0, and the old-price controls would keep
    // their initial state.
    cbTypeCennikChange();
}

// The open cell is stored before the window goes, and the form index is left in the global that
// the next window reads in showEvent.
void TfrmCennik::closeEvent(QCloseEvent* e) {
    EditTXT->commit();
    gSelectCenniks = cbTypeCennik->currentIndex();
    e->accept();
}

// Sets whether the old-price controls are enabled, while cbIstochnikChange sets whether they are
// visible. The two are independent, so a control can be enabled by its form and still hidden by
// the source.
void TfrmCennik::cbTypeCennikChange() {
    // The old price and its discount exist on one form only.
    const bool old = cbTypeCennik->currentIndex() == cennik::OldPriceForm;
    // A braced list needs elements of one type, hence the casts to QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(cbOLDCena), static_cast<QWidget*>(leSkidkaCena),
                       static_cast<QWidget*>(m_discountLabel), static_cast<QWidget*>(ProcTXT)})
        w->setEnabled(old);
}

// Brings the window into line with the chosen source. Choices that belong to the former source are
// dropped first, then controls are enabled or shown, and last the free list is opened if it is the
// source.
void TfrmCennik::cbIstochnikChange() {
    // The tag is the ID of a goods item, a group or a document depending on the source. Kept
    // across a change, an item's ID would be read as a document's.
    leTovar->clear();
    cbCenAusDoc->setChecked(false);
    const int source = cbIstochnik->currentIndex();
    const bool list = source == cennik::FreeList;
    // A production order's lines carry their own prices.
    leTC->setEnabled(source != cennik::Order);
    cbEstNaSclad->setVisible(source == cennik::Reference);
    // The box is hidden for the other sources. Its tick is removed too, because options() reads
    // the tick and not the visibility.
    if (source != cennik::Reference)
        cbEstNaSclad->setChecked(false);
    cbCenAusDoc->setEnabled(source == cennik::Receipt || source == cennik::Order);
    cbCenAusDoc->setVisible(!list);
    leKolvoCennik->setVisible(!list);
    leTovar->setVisible(!list);
    cbOLDCena->setVisible(!list);
    leSkidkaCena->setVisible(!list);
    ProcTXT->setVisible(!list);
    PanDopList->setVisible(list);
    for (QWidget* w : {static_cast<QWidget*>(m_plusLabel), static_cast<QWidget*>(m_piecesLabel),
                       static_cast<QWidget*>(m_discountLabel)})
        w->setVisible(!list);
    if (list) {
        // The list's own numbers of tags always count.
        leKolvoCennik->setText(QStringLiteral("0"));
        // This must come after the reset at the top of the method, which unticks the box. The box
        // and the number field are both hidden for the list, so the user cannot alter these two
        // values while it is the source.
        cbCenAusDoc->setChecked(true);
        OpenList();
    }
    // The window grows to show the list whole.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The layout is recalculated at once, so that the size fitted to the subwindow already
        // counts the controls just shown or hidden. A window outside an MDI area does not get
        // here.
        layout()->activate();
        ui::fitSubWindow(sub);
    }
}

// Takes a plain copy of the controls' state. The number of extra tags and the discount go over as
// typed, so reading them as numbers is left to the receiver.
CennikOptions TfrmCennik::options() const {
    CennikOptions o;
    o.source = cbIstochnik->currentIndex();
    o.tovar = leTovar->tag();
    o.typeCen = leTC->tag();
    o.date = dtCenPrint->dateTime();
    o.form = cbTypeCennik->currentIndex();
    o.extraText = leKolvoCennik->text();
    o.countFromDoc = cbCenAusDoc->isChecked();
    o.inStockOnly = cbEstNaSclad->isChecked();
    o.priceOnLabels = cbPrnCenaEtiket->isChecked();
    // A disabled box keeps its tick. Without the isEnabled test, a tick set on the old-price form
    // would still count after the user moved to another form.
    o.oldPrice = cbOLDCena->isEnabled() && cbOLDCena->isChecked();
    o.discountText = leSkidkaCena->text();
    o.printGroup = cbNG->isChecked();
    o.picturePath = m_picturePath;
    return o;
}

// A value still open in the cell editor is stored first, because the report for the free list
// works from the table and not from the grid. The picture path has to be set before options() is
// called, since it is copied there.
void TfrmCennik::btnMakeRepClick() {
    EditTXT->commit();
    // Once a form with the shop's picture is built, the window keeps the
    // picture for every later form.
    if (CennikLogic::formHasPicture(cbTypeCennik->currentIndex()))
        m_picturePath = CennikLogic::pictureFile();
    // An empty result means there is no report to run, and the click ends here.
    if (auto rep = CennikLogic::build(options()))
        rep->execute(this, 100);
}

// ---------------------------------------------------------------------------
// The free list

void TfrmCennik::OpenList() {
    TabDoc->open(CennikList::selectSql());
    stKolvoRec->setText(QString::number(TabDoc->rows()->rowCount()));
}

// Follows each change to tListCeniks made in this window. The rows are read again from the shared
// table, so the count label is taken from the fresh result and not adjusted by one.
void TfrmCennik::RefreshList() {
    TabDoc->refresh();
    stKolvoRec->setText(QString::number(TabDoc->rows()->rowCount()));
}

void TfrmCennik::btnAddClick() {
    // The picker buffers each goods item with its price of the chosen type.
    refbooks::gSelContext = refbooks::TSelContext();
    // The context is a global shared with other pickers, so it is reset to defaults just above and
    // then filled with what this pick needs: the price type and the date for the prices.
    refbooks::gSelContext.VidTov = 0;
    refbooks::gSelContext.IdTypeCena = leTC->tag();
    refbooks::gSelContext.DateCena = dtCenPrint->dateTime();
    refbooks::gSelContext.ModeDop = refbooks::seldop::PriceTags;
    // The callback is in place before the picker is asked for. An answer without the
    // multiple-selection mark or with a code of 0 or less adds nothing. The two lists of columns
    // pair up by position: id_tovar receives T1.id_element and cena receives T1.cena. A quantity
    // of 2.4 is rounded to 2 before the cast to a whole number.
    refbooks::onSelection(StrNomEdit, [this](int code, const QString& text) {
        if (text != refbooks::kMultySelect || code <= 0)
            return;
        // Quantities become whole numbers of tags.
        refbooks::takeOverSelection(
            StrNomEdit, QStringLiteral("tListCeniks"),
            {QStringLiteral("id_tovar"), QStringLiteral("vid_tov"), QStringLiteral("kolvo"), QStringLiteral("cena")},
            {QStringLiteral("T1.id_element"), QStringLiteral("T1.vid_tov"),
             QStringLiteral("CAST(") + db::roundSql(QStringLiteral("T1.kolvo"), 0) + QStringLiteral(" AS INTEGER)"),
             QStringLiteral("T1.cena")});
        RefreshList();
    });
    // If the request fails, no answer will come, so the callback is taken off again and cannot
    // react to a later pick made through the same field.
    if (!refbooks::askForSelection(StrNomEdit, spr::Tovar, shell::mode::SelectMany))
        refbooks::detachSelection(StrNomEdit);
}

void TfrmCennik::btnAddProdClick() {
    // The list of made products shows those made from the print date on.
    StrNomEdit->setToolTip(formatDateTime(dtCenPrint->dateTime()));
    // The field is detached and emptied before the id is looked at, so a cancelled choice also
    // leaves it ready for the next pick.
    refbooks::onSelection(StrNomEdit, [this](int id, const QString&) {
        refbooks::detachSelection(StrNomEdit);
        refbooks::setTargetText(StrNomEdit, QString());
        if (id <= 0)
            return;
        CennikList::addProduct(id);
        RefreshList();
    });
    if (!refbooks::askForSelection(StrNomEdit, spr::Product, shell::mode::SelectOne))
        refbooks::detachSelection(StrNomEdit);
}

// The price type is checked before the dialog opens, because the receipt's lines are added with
// that type and the user would otherwise choose a document in vain.
void TfrmCennik::SpeedButton1Click() {
    if (leTC->tag() <= 0) {
        ShowMessage(CennikLogic::noPriceTypeText());
        return;
    }
    refbooks::TfrmSelSpr dlg(this);
    dlg.setDate(dtCenPrint->dateTime());
    dlg.SetKindSpr(listkind::Receipts);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return;
    CennikList::addReceiptLines(dlg.ChosenID(), leTC->tag(), QDateTime::currentDateTime());
    RefreshList();
}

void TfrmCennik::btnDelClick() {
    if (TabDoc->isEmpty())
        return;
    // The commit may store a value and refresh the grid, so the key of the row to delete is read
    // after it.
    EditTXT->commit();
    CennikList::deleteRow(TabDoc->currentId());
    RefreshList();
}

void TfrmCennik::btnDelALLClick() {
    if (TabDoc->isEmpty())
        return;
    // The list is every workstation's: emptying it is asked first.
    if (!AskDeleteYesNo(QStringLiteral("Удалить все строки списка?")))
        return;
    CennikList::deleteAll();
    RefreshList();
}

// Opens the editor on the number of tags, or on the price if m_priceEditable is set; on the name
// nothing happens. The row's key goes along so that storeCell knows which row to write.
void TfrmCennik::editCell() {
    const QModelIndex idx = TabDoc->currentIndex();
    if (TabDoc->isEmpty() || !idx.isValid())
        return;
    if (idx.column() != ColKolvo && !(idx.column() == ColCena && m_priceEditable))
        return;
    EditTXT->open(idx, TabDoc->model()->data(idx).toString(), TabDoc->currentId());
}

// The right to change prices is tested again at the point of storing. When nothing was stored, the
// grid is not refreshed and keeps showing the old value. The focus returns to the grid in both
// cases, so the keyboard goes on working there.
void TfrmCennik::storeCell(int rowId, int column, const QString& text) {
    const bool stored = column == ColKolvo                     ? CennikList::setQuantity(rowId, text)
                        : column == ColCena && m_priceEditable ? CennikList::setPrice(rowId, text)
                                                               : false;
    if (stored)
        RefreshList();
    TabDoc->setFocus();
}

} // namespace lv::reports
