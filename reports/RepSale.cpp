/*
 * Runs the window for the sales, receipts and movement reports. One set of controls serves the
 * three kinds: cbVidReportClick() relabels, shows and hides them for the chosen kind,
 * applyExtraRule() enables or disables the sales options, and the click handlers keep options that
 * exclude each other apart. options() then reads the controls into a RepSaleOptions value, leaving
 * out what does not apply to the kind. btnSaveClick() passes that value to RepSaleLogic::report(),
 * and btnGraphClick() passes it to RepDvigLogic::chartData() for the chart dialog.
 */
#include "reports/RepSale.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/RadioGroup.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"
#include "reports/RepDvigLogic.h"
#include "reports/UnitDTG.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

using namespace repsale;

QCheckBox* checkBox(const QString& name, QWidget* parent) {
    auto* b = new QCheckBox(parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfrmRepSale::TfrmRepSale(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepSale"), QStringLiteral("Отчет по движению ТМЦ"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(createPeriodRow());

    cbVidReport = new ui::RadioGroup(
        QStringLiteral("cbVidReport"), QStringLiteral("Вид отчета"),
        {QStringLiteral("Реализация ТМЦ"), QStringLiteral("Поступление ТМЦ"), QStringLiteral("Движение ТМЦ")}, this);
    cbVidReport->setCurrentIndex(repsale::Sales);
    lay->addWidget(cbVidReport);

    leSklad = new SelectionEdit(QStringLiteral("Склад:"), QStringLiteral("По всем"), this);
    leSklad->setNames(QStringLiteral("leSklad"), QStringLiteral("btnSelSklad"), QStringLiteral("btnDelSklad"));
    leKA = new SelectionEdit(QStringLiteral("Покупатель/Группа"), QStringLiteral("По всем"), this);
    leKA->setNames(QStringLiteral("leKA"), QStringLiteral("btnSelKA"), QStringLiteral("btnDelKA"));
    leTovar = new SelectionEdit(QStringLiteral("ТМЦ/Группа:"), QStringLiteral("По всем"), this);
    leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
    lePostavshik = new SelectionEdit(QStringLiteral("Поставщик/Группа:"), QStringLiteral("По всем"), this);
    lePostavshik->setNames(QStringLiteral("lePostavshik"), QStringLiteral("btnSelPost"), QStringLiteral("btnDelPost"));
    leTC = new SelectionEdit(QStringLiteral("Тип цен в отчете"), QStringLiteral("По поступлению на склад"), this);
    leTC->setNames(QStringLiteral("leTC"), QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"));
    for (SelectionEdit* e : {leSklad, leKA, leTovar, lePostavshik, leTC}) {
        e->captionLabel()->setMinimumWidth(130);
        lay->addWidget(e);
    }

    opts = new QGroupBox(this);
    opts->setObjectName(QStringLiteral("gbOptions"));
    auto* optLay = new QVBoxLayout(opts);
    cbShowPrib = checkBox(QStringLiteral("cbShowPrib"), opts);
    optLay->addWidget(cbShowPrib);
    auto* proectRow = new QHBoxLayout;
    cbProect = checkBox(QStringLiteral("cbProect"), opts);
    cbProect->setMinimumWidth(200);
    stProect = new SelectionEdit(QString(), QStringLiteral(" По всем"), opts);
    stProect->setNames(QStringLiteral("stProect"), QStringLiteral("btnSelProect"), QStringLiteral("btnDelProect"));
    stProect->captionLabel()->hide();
    proectRow->addWidget(cbProect);
    proectRow->addWidget(stProect, 1);
    optLay->addLayout(proectRow);
    cbSkidka = checkBox(QStringLiteral("cbSkidka"), opts);
    optLay->addWidget(cbSkidka);
    auto* duRow = new QHBoxLayout;
    LabelDU = new QLabel(QStringLiteral("Дополнительные условия:"), opts);
    LabelDU->setObjectName(QStringLiteral("LabelDU"));
    cbTypeDopUSL = new QComboBox(opts);
    cbTypeDopUSL->setObjectName(QStringLiteral("cbTypeDopUSL"));
    cbTypeDopUSL->addItems({QStringLiteral("НЕТ"), QStringLiteral("Распределить  по датам"),
                            QStringLiteral("Распределить по покупателям"), QStringLiteral("Распределить по товарам")});
    duRow->addWidget(LabelDU);
    duRow->addWidget(cbTypeDopUSL, 1);
    optLay->addLayout(duRow);
    lay->addWidget(opts);

    // btnSave and btnClose come back through the arguments, so the connect() on btnSave has to
    // stay below this call. The returned row is kept so that the chart button can be put in front
    // of them.
    QHBoxLayout* buttons = createRunRow(QStringLiteral("btnSave"), btnSave, btnClose);
    btnGraph = ui::namedButton(QStringLiteral("btnGraph"), QStringLiteral("График"), this);
    btnGraph->setToolTip(QStringLiteral("График движения товара"));
    buttons->insertWidget(0, btnGraph);
    lay->addLayout(buttons);
    lay->addStretch();

    connect(cbVidReport, &ui::RadioGroup::currentIndexChanged, this, &TfrmRepSale::cbVidReportClick);
    connect(cbShowPrib, &QCheckBox::clicked, this, &TfrmRepSale::cbShowPribClick);
    connect(cbProect, &QCheckBox::clicked, this, &TfrmRepSale::cbProectClick);
    connect(cbSkidka, &QCheckBox::clicked, this, &TfrmRepSale::cbSkidkaClick);
    connect(cbTypeDopUSL, &QComboBox::currentIndexChanged, this, &TfrmRepSale::applyExtraRule);

    bindPicker(leSklad, spr::Sklad);
    bindPicker(leKA, spr::Kontra, 1);
    bindPicker(leTovar, spr::Tovar, 1);
    bindPicker(lePostavshik, spr::Kontra, 0);
    bindPicker(stProect, spr::Proect);
    connect(leTC, &SelectionEdit::selectRequested, this, [this] { pickFromList(leTC, listkind::TypeCena); });
    // Without a project the discounts cannot be shown by project.
    connect(stProect->clearButton(), &QAbstractButton::clicked, this, [this] { cbSkidka->setChecked(false); });

    connect(btnSave, &QPushButton::clicked, this, &TfrmRepSale::btnSaveClick);
    connect(btnGraph, &QPushButton::clicked, this, &TfrmRepSale::btnGraphClick);

    // The last step puts the kind back to Sales, so the list has to end with the kind the window
    // opens with.
    reserveRoomFor({[this] { cbVidReport->setCurrentIndex(Receipts); },
                    [this] { cbVidReport->setCurrentIndex(Movement); },
                    [this] { cbVidReport->setCurrentIndex(repsale::Sales); }});
    // The index was first set before the signal was connected, so the handler is called by hand to
    // bring captions, visibility and enabled states in line with the opening kind.
    cbVidReportClick();
}

int TfrmRepSale::kind() const {
    return cbVidReport->currentIndex();
}

// Adapts the shared controls to the kind. The same check box means different things: cbShowPrib is
// profit for sales and "by dates" for receipts, cbProect is projects or document numbers, cbSkidka
// is discounts or ordering by goods. RepSaleLogic reads the flags with the same double meaning, so
// a caption changed here needs a matching look at reportName() and receiptsReport().
void TfrmRepSale::cbVidReportClick() {
    const int k = kind();
    const bool sales = k == repsale::Sales;
    const bool receipts = k == Receipts;
    const bool movement = k == Movement;

    cbShowPrib->setVisible(!movement);
    opts->setVisible(!movement);
    cbShowPrib->setText(sales ? QStringLiteral("Расчитать прибыль") : QStringLiteral("Распределить по датам"));
    leKA->setEnabled(!movement);
    leKA->captionLabel()->setText(receipts ? QStringLiteral("Поставщик/Группа") : QStringLiteral("Покупатель/Группа"));
    btnGraph->setEnabled(movement);
    lePostavshik->setVisible(movement);
    leTC->setVisible(!sales);
    leTC->captionLabel()->setText(movement ? QStringLiteral("Тип цен в остатках") : QStringLiteral("Тип цен в отчете"));

    cbProect->setVisible(!movement);
    cbProect->setText(receipts ? QStringLiteral("Показать номер документа") : QStringLiteral("Проекты"));
    cbSkidka->setText(receipts ? QStringLiteral("Сортировать по товару") : QStringLiteral("Показать скидки"));
    // Ticks made for sales would be read as document numbers and goods order once the captions
    // change, so they are dropped. setChecked() does not emit clicked(), so none of the click
    // handlers runs from here.
    if (receipts) {
        cbProect->setChecked(false);
        cbSkidka->setChecked(false);
    }
    cbSkidka->setVisible(sales);
    // This reads cbProect after the receipts branch may have cleared it, so the order of the two
    // steps matters.
    stProect->setVisible(sales && cbProect->isChecked());
    LabelDU->setVisible(sales);
    cbTypeDopUSL->setVisible(sales);

    applyExtraRule();
    // Profit or "by dates" starts unticked after each change of kind. For receipts this agrees
    // with cbSkidka being hidden above, since cbShowPribClick() shows it only while the box is
    // ticked.
    cbShowPrib->setChecked(false);
}

// Runs on a change of kind and on a change of the distribution list. For receipts and movement the
// list is ignored, so a distribution left over from sales does not disable their options. It
// changes enabled states but leaves ticks as they are; options() repeats the same test so that a
// tick in a disabled box has no effect.
void TfrmRepSale::applyExtraRule() {
    // A distribution by dates, buyers or goods has no profit, projects or
    // discounts; profit stays for users below level 2.
    const bool plain = kind() != repsale::Sales || cbTypeDopUSL->currentIndex() == NoExtra;
    cbShowPrib->setEnabled(plain && (kind() != repsale::Sales || knownLevel(gUser.Level) < level::User));
    cbProect->setEnabled(plain);
    stProect->setEnabled(plain);
    cbSkidka->setEnabled(plain);
}

// Profit excludes projects and discounts in the sales report, so ticking it clears both and hides
// the project picker. For receipts the two other boxes take turns: by dates offers the goods
// order, otherwise the document number is offered, and the box being hidden is also cleared.
void TfrmRepSale::cbShowPribClick() {
    const bool on = cbShowPrib->isChecked();
    if (kind() == repsale::Sales) {
        if (on) {
            cbProect->setChecked(false);
            cbSkidka->setChecked(false);
            stProect->setVisible(false);
        }
    } else if (kind() == Receipts) {
        // By dates the receipts may be ordered by goods; the documents go.
        cbSkidka->setVisible(on);
        cbProect->setVisible(!on);
        if (on)
            cbProect->setChecked(false);
        else
            cbSkidka->setChecked(false);
    }
}

// Ticking projects clears discounts, although the two can be combined: the user ticks projects,
// chooses a project and only then ticks discounts, which cbSkidkaClick() lets stand. For receipts
// the box shows document numbers and needs no follow-up.
void TfrmRepSale::cbProectClick() {
    if (kind() != repsale::Sales)
        return;
    const bool on = cbProect->isChecked();
    stProect->setVisible(on);
    if (on) {
        cbShowPrib->setChecked(false);
        cbSkidka->setChecked(false);
    }
}

// Discounts may stay together with one chosen project, which then acts as a filter. Without a
// chosen project cbProect would ask for the layout by projects, so it is unticked and its picker
// hidden. Profit is cleared in either case.
void TfrmRepSale::cbSkidkaClick() {
    if (kind() != repsale::Sales || !cbSkidka->isChecked())
        return;
    if (!stProect->hasChoice()) {
        cbProect->setChecked(false);
        stProect->setVisible(false);
    }
    cbShowPrib->setChecked(false);
}

// Filters that do not belong to the kind become 0, and flags count only while their box is shown.
// isVisibleTo(this) tests visibility relative to the window, so the result is the same when the
// window itself is not on screen. For movement the hidden opts group makes the three flags false.
// Example: sales with a distribution by dates and a tick left in cbProect gives extra = ByDates,
// proect = false and proectId = 0.
RepSaleOptions TfrmRepSale::options() const {
    RepSaleOptions o;
    o.beg = DT_Beg->dateTime();
    o.end = DT_End->dateTime();
    o.kind = kind();
    o.sklad = leSklad->tag();
    o.skladText = leSklad->text();
    o.ka = o.kind == Movement ? 0 : leKA->tag();
    o.kaText = leKA->text();
    o.tovar = leTovar->tag();
    o.tovarText = leTovar->text();
    o.typeCen = o.kind == repsale::Sales ? 0 : leTC->tag();
    o.typeCenText = leTC->text();
    o.post = o.kind == Movement ? lePostavshik->tag() : 0;
    o.postText = lePostavshik->text();
    const bool plain = o.kind != repsale::Sales || cbTypeDopUSL->currentIndex() == NoExtra;
    o.showPrib = plain && cbShowPrib->isVisibleTo(this) && cbShowPrib->isChecked();
    o.proect = plain && cbProect->isVisibleTo(this) && cbProect->isChecked();
    o.proectId = o.kind == repsale::Sales && o.proect ? stProect->tag() : 0;
    o.proectText = stProect->text();
    o.skidka = plain && cbSkidka->isVisibleTo(this) && cbSkidka->isChecked();
    o.extra = o.kind == repsale::Sales ? cbTypeDopUSL->currentIndex() : NoExtra;
    return o;
}

void TfrmRepSale::btnSaveClick() {
    // A user banned from profit gets the plain report.
    if (kind() == repsale::Sales && cbShowPrib->isChecked() && !RepSaleLogic::profitAllowed())
        cbShowPrib->setChecked(false);
    // report() returns null when a chosen group no longer exists; the message has been shown by
    // then, so nothing is left to do here.
    if (auto rep = RepSaleLogic::report(options()))
        rep->execute(this, 74);
}

// The chart is drawn for a single goods item. A tag of 0 means no choice and a negative tag is a
// group, so both end in the message. When chartData() returns no days the dialog is not opened.
void TfrmRepSale::btnGraphClick() {
    const RepSaleOptions o = options();
    if (o.tovar <= 0) {
        ShowMessage(RepDvigLogic::noGoodsText());
        return;
    }
    const TDGraphAr days = RepDvigLogic::chartData(o);
    if (days.empty())
        return;
    TfrmDTG dlg(this);
    dlg.FillChart(days);
    QStringList title{QStringLiteral("ДВИЖЕНИЕ ТМЦ: ") + o.tovarText,
                      QStringLiteral("ПЕРИОД: ") + formatDate(o.beg.date()) + QStringLiteral(" - ") +
                          formatDate(o.end.date())};
    // The warehouse gets a title line only when one is chosen; otherwise the title has just the
    // goods and the period.
    if (o.sklad > 0)
        title << QStringLiteral("СКЛАД: ") + o.skladText;
    dlg.setTitleLines(title);
    ui::execDialog(dlg);
}

} // namespace lv::reports
