/*
 * Builds the window that collects the filters and breakdowns of the stock report, and runs two
 * reports from them. The constructor creates the controls and wires them so that options which
 * cannot go together are never left ticked together by the user's clicks. Either run button takes
 * a fresh copy of the choices through options(), hands it to RepOstLogic and shows the report that
 * comes back, if one does. The statements and messages belong to RepOstLogic; this code holds no
 * state beyond its controls.
 */
#include "reports/RepOst.h"

#include "core/app/StartValues.h"
#include "core/kinds/Kinds.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

// The report's moments are the ends of their days.
ui::DateEdit* dateEdit(const QString& name, QWidget* parent) {
    auto* e = new ui::DateEdit(name, parent);
    e->setTimeOfDay(QTime(23, 59, 59));
    return e;
}

} // namespace

TfrmRepOst::TfrmRepOst(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepOst"), QStringLiteral("Отчет по остаткам на складе"), parent) {
    auto* lay = new QVBoxLayout(this);

    auto* dateRow = new QHBoxLayout;
    dtRepOstTMC = dateEdit(QStringLiteral("dtRepOstTMC"), this);
    dateRow->addWidget(new QLabel(QStringLiteral("Остатки на:"), this));
    dateRow->addWidget(dtRepOstTMC);
    dateRow->addWidget(new QLabel(QStringLiteral("23:59:59"), this));
    dateRow->addStretch();
    lay->addLayout(dateRow);

    leSklad = new SelectionEdit(QStringLiteral("Склад:"), QStringLiteral("По всем"), this);
    leSklad->setNames(QStringLiteral("leSklad"), QStringLiteral("btnSelSklad"), QStringLiteral("btnDelSklad"));
    leTovar = new SelectionEdit(QStringLiteral("ТМЦ/Группа:"), QStringLiteral("По всем"), this);
    leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
    leTC = new SelectionEdit(QStringLiteral("Цены:"), QStringLiteral("По поступлению на склад"), this);
    leTC->setNames(QStringLiteral("leTC"), QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"));
    lePost = new SelectionEdit(QStringLiteral("Поставщик:"), QStringLiteral("По всем"), this);
    lePost->setNames(QStringLiteral("lePost"), QStringLiteral("btnSelPost"), QStringLiteral("btnDelPost"));
    for (SelectionEdit* e : {leSklad, leTovar, leTC, lePost}) {
        e->captionLabel()->setMinimumWidth(90);
        lay->addWidget(e);
    }

    auto* postRow = new QHBoxLayout;
    cbDataPost = ui::namedCheckBox(QStringLiteral("cbDataPost"), QStringLiteral("Дата поступления, до"), this);
    dtPostLeft = dateEdit(QStringLiteral("dtPostLeft"), this);
    // Starts locked to match the unticked cbDataPost: toggled comes only with a change, so the
    // handler below does not set this first state.
    dtPostLeft->setEnabled(false);
    postRow->addWidget(cbDataPost);
    postRow->addWidget(dtPostLeft);
    postRow->addStretch();
    lay->addLayout(postRow);

    auto* props = new QGroupBox(this);
    auto* propLay = new QVBoxLayout(props);
    // Each field is created with the window as its parent and moved into the group box by the loop
    // below.
    stSV1 = propertyEdit(1, QStringLiteral("btnSelProect"), QStringLiteral("btnDelProect"));
    stSV2 = propertyEdit(2, QStringLiteral("SpeedButton4"), QStringLiteral("SpeedButton5"));
    stSV3 = propertyEdit(3, QStringLiteral("SpeedButton6"), QStringLiteral("SpeedButton7"));
    for (SelectionEdit* e : {stSV1, stSV2, stSV3}) {
        e->setParent(props);
        propLay->addWidget(e);
    }
    cbShowSV = ui::namedCheckBox(QStringLiteral("cbShowSV"), QStringLiteral("Показать свойства"), props);
    propLay->addWidget(cbShowSV);
    lay->addWidget(props);

    cbRasprSclads =
        ui::namedCheckBox(QStringLiteral("cbRasprSclads"), QStringLiteral("Распределение по складам"), this);
    cbRaspPost = ui::namedCheckBox(QStringLiteral("cbRaspPost"), QStringLiteral("Распределение по поставщикам"), this);
    lay->addWidget(cbRasprSclads);
    lay->addWidget(cbRaspPost);

    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Сравнить цены"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Сравнительный анализ цен"));
    btnMakeRep = new QPushButton(QStringLiteral("Сформировать"), this);
    btnMakeRep->setObjectName(QStringLiteral("btnMakeRep"));
    setRunButton(btnMakeRep);
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(btnMakeRep);
    lay->addLayout(buttons);
    lay->addStretch();

    // The receipt date follows the report date whenever that changes.
    connect(dtRepOstTMC, &QDateTimeEdit::dateChanged, this, [this](const QDate& d) { dtPostLeft->setDate(d); });

    // Options that exclude each other: ticking one unticks the others.
    connect(cbDataPost, &QCheckBox::toggled, this, [this](bool on) {
        // Only the control is locked. Its date still follows the report date while disabled, and a
        // date entered by hand is replaced at the next change of the report date.
        dtPostLeft->setEnabled(on);
        if (on)
            cbRasprSclads->setChecked(false);
    });
    connect(cbRaspPost, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Unticking sends toggled(false) to the other handlers, which return at once or only lock
        // the date, so the boxes cannot chase each other in a loop. The receipt date may stay
        // ticked: RepOstLogic has a layout for it with this split (RepOstRPostDPT), as it has with
        // the properties (RepOstAllDPTsv).
        cbRasprSclads->setChecked(false);
        cbShowSV->setChecked(false);
        // A split by supplier runs over all of them, so a chosen one is dropped; choosing a
        // supplier unticks the split in turn.
        lePost->clear();
    });
    connect(cbRasprSclads, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        cbRaspPost->setChecked(false);
        cbDataPost->setChecked(false);
        cbShowSV->setChecked(false);
    });
    connect(cbShowSV, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        cbRaspPost->setChecked(false);
        cbRasprSclads->setChecked(false);
    });

    // The warehouse breakdown makes sense only over every warehouse.
    connect(leSklad, &SelectionEdit::changed, this, [this] {
        if (leSklad->hasChoice())
            cbRasprSclads->setChecked(false);
        // Runs on clearing too, which makes the box available again but does not tick it back.
        cbRasprSclads->setEnabled(!leSklad->hasChoice());
    });

    connect(leSklad, &SelectionEdit::selectRequested, this, [this] {
        // Unticked before the pick starts, so the split is off whatever the pick then gives.
        cbRasprSclads->setChecked(false);
        setAllowGroups(0);
        pickReference(leSklad, spr::Sklad);
    });
    connect(leTovar, &SelectionEdit::selectRequested, this, [this] {
        // Goods may be picked as a group, which reaches RepOstLogic as a negative tag: -12 means
        // the members of group 12. The setting must come before the pick, and each reference pick
        // sets its own.
        setAllowGroups(1);
        pickReference(leTovar, spr::Tovar);
    });
    connect(lePost, &SelectionEdit::selectRequested, this, [this] {
        // No groups here: RepOstLogic filters by supplier only for a positive ID, so a group would
        // select nothing.
        setAllowGroups(0);
        cbRaspPost->setChecked(false);
        pickReference(lePost, spr::Kontra);
    });
    connect(leTC, &SelectionEdit::selectRequested, this, [this] { pickFromList(leTC, listkind::TypeCena); });
    connect(stSV1, &SelectionEdit::selectRequested, this, [this] { selectProperty(1); });
    connect(stSV2, &SelectionEdit::selectRequested, this, [this] { selectProperty(2); });
    connect(stSV3, &SelectionEdit::selectRequested, this, [this] { selectProperty(3); });

    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmRepOst::btnMakeRepClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmRepOst::SpeedButton1Click);
}

// Makes the field of one goods property. The number must be 1 to 3, as it also indexes the
// captions from zero: 2 gives stSV2, NameSV2 and the hint gSvTovCaption[1]. The hint is read once,
// when the window is built.
SelectionEdit* TfrmRepOst::propertyEdit(int number, const QString& select, const QString& clear) {
    auto* e = new SelectionEdit(QStringLiteral("Свойство %1").arg(number), QStringLiteral(" По всем"), this);
    e->setNames(QStringLiteral("stSV%1").arg(number), select, clear);
    e->captionLabel()->setObjectName(QStringLiteral("NameSV%1").arg(number));
    e->captionLabel()->setMinimumWidth(90);
    // The hints name the property as the user called it.
    const QString name = gSvTovCaption[number - 1];
    e->captionLabel()->setToolTip(name);
    e->edit()->setToolTip(name);
    return e;
}

void TfrmRepOst::selectProperty(int number) {
    // Any number but 1 and 2 ends at stSV3, yet the caption index below still needs 1 to 3.
    SelectionEdit* e = number == 1 ? stSV1 : number == 2 ? stSV2 : stSV3;
    pickFromList(e, listkind::PropertyValues, number, QStringLiteral("Свойство: ") + gSvTovCaption[number - 1]);
}

RepOstOptions TfrmRepOst::options() const {
    RepOstOptions o;
    // The time is set here again, so the moment does not depend on what the control holds.
    o.date = QDateTime(dtRepOstTMC->date(), QTime(23, 59, 59));
    o.sklad = leSklad->tag();
    o.skladName = leSklad->text();
    o.tovar = leTovar->tag();
    o.tovarName = leTovar->text();
    o.typeCen = leTC->tag();
    o.typeCenText = leTC->text();
    o.post = lePost->tag();
    o.postName = lePost->text();
    o.dataPost = cbDataPost->isChecked();
    // Copied even when the box is unticked; dataPost decides whether it is used.
    o.datePost = dtPostLeft->date();
    // The position gives the column: a tag of 7 in stSV2 becomes the condition tTovar.id_sv2=7.
    o.sv = {stSV1->tag(), stSV2->tag(), stSV3->tag()};
    o.showSV = cbShowSV->isChecked();
    // A disabled box counts as unticked, so a chosen warehouse rules out the split.
    o.rasprSclads = cbRasprSclads->isChecked() && cbRasprSclads->isEnabled();
    o.raspPost = cbRaspPost->isChecked();
    return o;
}

void TfrmRepOst::btnMakeRepClick() {
    // Nothing comes back when there is no stock or the chosen goods group is missing, and then no
    // report opens. The report is owned here and destroyed once execute returns.
    if (auto rep = RepOstLogic::stockReport(options()))
        rep->execute(this, 100);
}

// Compares receipt prices with the price type in leTC, and gives no report without one. Of the
// other choices only the date, warehouse, goods and supplier count; the receipt date, properties
// and splits are ignored.
void TfrmRepOst::SpeedButton1Click() {
    if (auto rep = RepOstLogic::priceComparison(options()))
        rep->execute(this, 100);
}

} // namespace lv::reports
