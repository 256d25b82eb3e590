/*
 * Builds the production report window and turns its controls into a report. The constructor builds
 * the three tab pages first, then wires the pickers and buttons to the widgets those builders
 * stored in members. A click on the run button gathers the choices through options() and hands
 * them to RepProdLogic, which decides what report there is to show. The tab index doubles as the
 * report kind, so the tab order must agree with the page constants. The last open tab travels
 * through the global gSelectRepPagePro: closing writes it, the next window reads it.
 */
#include "reports/UnitRepProd.h"

#include "core/app/AplConf.h"
#include "core/kinds/Kinds.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

using namespace repprod;

// Shown while no project, buyer or warehouse is chosen.
const QString kAll = QStringLiteral("По всем");
const QString kAtCost = QStringLiteral("По себестоимости материалов");
// What the production page's material price says before any choice: the
// materials at what the posting took them out at, as "X" says it afterwards.
const QString kAtReceipt = QStringLiteral("По поступлению на склад");

// The three names go to the edit and its select and clear buttons, in that order. The minimum
// caption width of 120 is the same in the period, combo and date rows, so that the fields of a
// page line up in one column.
SelectionEdit* selection(const QString& caption, const QString& noChoice, const QString& edit, const QString& select,
                         const QString& clear, QWidget* parent) {
    auto* e = new SelectionEdit(caption, noChoice, parent);
    e->setNames(edit, select, clear);
    e->captionLabel()->setMinimumWidth(120);
    return e;
}

// Both editors must already exist, as the pointers are taken by value. The row has no parent yet;
// adding it to the page's layout gives the page ownership of it and of the editors in it. The
// stretch at the end keeps the two dates together on the left.
QHBoxLayout* periodRow(QWidget* page, QDateTimeEdit* beg, QDateTimeEdit* end) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Период:"), page);
    caption->setMinimumWidth(120);
    row->addWidget(caption);
    row->addWidget(beg);
    row->addWidget(new QLabel(QStringLiteral("-"), page));
    row->addWidget(end);
    row->addStretch();
    return row;
}

// The stretch factor 1 gives the box the spare width, unlike the period row, which leaves it
// empty.
QHBoxLayout* comboRow(QWidget* page, const QString& caption, QComboBox* box) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption, page);
    label->setMinimumWidth(120);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    return row;
}

// Filling an empty box makes item 0 current. This happens before the constructor connects any
// handler, so the filling does not trigger one.
QComboBox* combo(const QString& name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

} // namespace

// The pages come first because the connections below dereference widgets that only the page
// builders create.
TfrmRepProd::TfrmRepProd(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepProd"), QStringLiteral("Отчет по производству"), parent) {
    auto* lay = new QVBoxLayout(this);
    PageReport = new QTabWidget(this);
    PageReport->setObjectName(QStringLiteral("PageReport"));
    PageReport->addTab(buildProductionPage(), QStringLiteral("Производство"));
    PageReport->addTab(buildSalesPage(), QStringLiteral("Реализация"));
    PageReport->addTab(buildStockPage(), QStringLiteral("Остатки"));
    lay->addWidget(PageReport);

    // createRunRow hands back both buttons through its arguments. It is given a name for the run
    // button only, so the cancel button gets its own below.
    QPushButton* close = nullptr;
    lay->addLayout(createRunRow(QStringLiteral("btnMakeRep"), btnMakeRep, close));
    btnCancel = close;
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmRepProd::btnMakeRepClick);

    // Each page keeps its own price type, project and filters.
    connect(leTC_MatPro, &SelectionEdit::selectRequested, this,
            [this] { pickFromList(leTC_MatPro, listkind::TypeCena); });
    connect(leTC_Mat, &SelectionEdit::selectRequested, this, [this] { pickFromList(leTC_Mat, listkind::TypeCena); });
    bindPicker(leProectPro, spr::Proect);
    bindPicker(leProect_Real, spr::Proect);
    bindPicker(leKA_Real, spr::Kontra, 0);
    bindPicker(leSklad, spr::Sklad);
    // Connected only now: cbTypeRepChange touches cbParPro, which is created after the combo box
    // is filled.
    connect(cbTypeRep, &QComboBox::currentIndexChanged, this, &TfrmRepProd::cbTypeRepChange);

    // Each callback brings one page to the front. Whichever page is in front afterwards, the
    // restored index below decides the one the user sees.
    reserveRoomFor({[this] { PageReport->setCurrentIndex(repprod::Sales); }, [this] { PageReport->setCurrentIndex(Stock); },
                    [this] { PageReport->setCurrentIndex(Production); }});
    // The stored index may not fit the tabs. With the tabs at 0, 1 and 2, a stored 1 opens the
    // sales page, while 5 or -1 falls back to the production page. A tab added after the stock
    // page needs this upper bound moved.
    const int page = gSelectRepPagePro;
    PageReport->setCurrentIndex(page >= Production && page <= Stock ? page : Production);
}

// Creates the first tab and fills the members that options() reads for it. options() reads members
// of all three pages whatever tab is active, so none of the builders may be left out.
QWidget* TfrmRepProd::buildProductionPage() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    // Fills both members, so it has to run before periodRow reads them.
    createPeriodPair(QStringLiteral("DT_Beg_Pro"), QStringLiteral("DT_End_Pro"), DT_Beg_Pro, DT_End_Pro);
    lay->addLayout(periodRow(page, DT_Beg_Pro, DT_End_Pro));
    leTC_MatPro = selection(QStringLiteral("Цена материалов:"), kAtCost, QStringLiteral("leTC_MatPro"),
                            QStringLiteral("btnAddMatPro"), QStringLiteral("SpeedButton4"), page);
    // Replaces only the text on display; no price type is chosen by it.
    leTC_MatPro->edit()->setText(kAtReceipt);
    leProectPro = selection(QStringLiteral("Проект:"), kAll, QStringLiteral("leProectPro"),
                            QStringLiteral("btnAddProectPro"), QStringLiteral("SpeedButton6"), page);
    lay->addWidget(leTC_MatPro);
    lay->addWidget(leProectPro);
    // The item position goes into the options as the report type and is compared with Made in
    // cbTypeRepChange, so items must not be reordered without the constants.
    cbTypeRep =
        combo(QStringLiteral("cbTypeRep"), {QStringLiteral("Производство"), QStringLiteral("Расход материалов")}, page);
    lay->addLayout(comboRow(page, QStringLiteral("Тип отчета:"), cbTypeRep));
    cbParPro = ui::namedCheckBox(QStringLiteral("cbParPro"), QStringLiteral("Показать  параметры"), page);
    lay->addWidget(cbParPro);
    lay->addStretch();
    return page;
}

// Has its own period, price type and project, separate from the production page's, so a choice
// made on one tab does not alter the other. The buyer filter exists only here.
QWidget* TfrmRepProd::buildSalesPage() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    createPeriodPair(QStringLiteral("DT_Beg_Real"), QStringLiteral("DT_End_Real"), DT_Beg_Real, DT_End_Real);
    lay->addLayout(periodRow(page, DT_Beg_Real, DT_End_Real));
    leKA_Real = selection(QStringLiteral("Покупатель:"), kAll, QStringLiteral("leKA_Real"), QStringLiteral("btnSelKA"),
                          QStringLiteral("btnDelKA"), page);
    leTC_Mat = selection(QStringLiteral("Цена материалов:"), kAtCost, QStringLiteral("leTC_Mat"),
                         QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"), page);
    leProect_Real = selection(QStringLiteral("Проект:"), kAll, QStringLiteral("leProect_Real"),
                              QStringLiteral("btnAddProectReal"), QStringLiteral("btnDelProectReal"), page);
    for (SelectionEdit* e : {leKA_Real, leTC_Mat, leProect_Real})
        lay->addWidget(e);
    lay->addStretch();
    return page;
}

QWidget* TfrmRepProd::buildStockPage() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    auto* date = new ui::DateEdit(QStringLiteral("dtRepOstTMC"), page);
    // Stock is taken at the end of the chosen day: picking 10.03.2026 gives options() a stock date
    // of 10.03.2026 23:59:59, so movements during that day fall before it. The fixed label beside
    // the editor shows this time to the user.
    date->setTimeOfDay(QTime(23, 59, 59));
    date->setDate(QDate::currentDate());
    dtRepOstTMC = date;
    auto* dateRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("На дату:"), page);
    caption->setMinimumWidth(120);
    caption->setBuddy(dtRepOstTMC);
    dateRow->addWidget(caption);
    dateRow->addWidget(dtRepOstTMC);
    dateRow->addWidget(new QLabel(QStringLiteral("23:59:59"), page));
    dateRow->addStretch();
    lay->addLayout(dateRow);
    // The position is passed on as stockPrice: 0 for the selling price, 1 for the cost of
    // materials. The text goes along with it, so both change if an item is moved or reworded.
    cbTypeCena = combo(QStringLiteral("cbTypeCena"),
                       {QStringLiteral("Продажная цена изделия"), QStringLiteral("По себестоимоти материалов")}, page);
    lay->addLayout(comboRow(page, QStringLiteral("Цена:"), cbTypeCena));
    leSklad = selection(QStringLiteral("Склад:"), kAll, QStringLiteral("leSklad"), QStringLiteral("btnSelSklad"),
                        QStringLiteral("btdDelSklad"), page);
    lay->addWidget(leSklad);
    cbDopPar = ui::namedCheckBox(QStringLiteral("cbDopPar"), QStringLiteral("Показать  параметры"), page);
    lay->addWidget(cbDopPar);
    lay->addStretch();
    return page;
}

// Runs on each change of the report type. Returning to the production type enables the box again
// but leaves it unticked.
void TfrmRepProd::cbTypeRepChange() {
    // The consumption of materials has no lines to show parameters of.
    const bool made = cbTypeRep->currentIndex() == Made;
    // options() reads the tick without asking whether the box is enabled, so a tick left behind
    // would still reach the report as showParams.
    cbParPro->setChecked(false);
    cbParPro->setEnabled(made);
}

// Only the sales page has a branch of its own. On the stock page the other branch runs too, so the
// period, price type and project there are those of the production page, and the buyer keeps its
// default. The type and the stock fields are filled whatever the page, so a reader of the result
// must look at page first.
RepProdOptions TfrmRepProd::options() const {
    RepProdOptions o;
    o.page = PageReport->currentIndex();
    if (o.page == repprod::Sales) {
        o.beg = DT_Beg_Real->dateTime();
        o.end = DT_End_Real->dateTime();
        o.priceType = leTC_Mat->tag();
        o.priceTypeText = leTC_Mat->text();
        o.proect = leProect_Real->tag();
        o.proectText = leProect_Real->text();
        o.ka = leKA_Real->tag();
        o.kaText = leKA_Real->text();
    } else {
        o.beg = DT_Beg_Pro->dateTime();
        o.end = DT_End_Pro->dateTime();
        o.priceType = leTC_MatPro->tag();
        o.priceTypeText = leTC_MatPro->text();
        o.proect = leProectPro->tag();
        o.proectText = leProectPro->text();
    }
    o.type = cbTypeRep->currentIndex();
    // The stock page has its own box; both other pages take the production page's one.
    o.showParams = o.page == Stock ? cbDopPar->isChecked() : cbParPro->isChecked();
    o.stockDate = dtRepOstTMC->dateTime();
    o.stockPrice = cbTypeCena->currentIndex();
    o.stockPriceText = cbTypeCena->currentText();
    o.sklad = leSklad->tag();
    o.skladText = leSklad->text();
    return o;
}

// The options are read afresh at each click. An empty result means there is no report to run, and
// the click then does nothing.
void TfrmRepProd::btnMakeRepClick() {
    if (auto rep = RepProdLogic::report(options()))
        rep->execute(this, 100);
}

// The page is noted before the base class handles the event, while the tabs are certainly still
// there.
void TfrmRepProd::closeEvent(QCloseEvent* e) {
    gSelectRepPagePro = PageReport->currentIndex();
    ReportWindow::closeEvent(e);
}

} // namespace lv::reports
