/*
 * Collects the filters of the services report and runs it. The constructor builds the controls
 * before it binds the pickers and the run button to them. A press of the run button copies the
 * controls into a RepUSLOptions, passes that to RepUSLLogic::report and executes the result. The
 * query itself is built from the options alone, so a new filter needs a control here, a field in
 * the options and a term in the logic.
 */
#include "reports/RepUSL.h"

#include "core/kinds/Kinds.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::reports {

TfrmRepUSL::TfrmRepUSL(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepUSL"), QStringLiteral("Отчет по услугам"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(createPeriodRow());

    leKA = new SelectionEdit(QStringLiteral("Контрагент:"), QStringLiteral("По всем"), this);
    leKA->setNames(QStringLiteral("leKA"), QStringLiteral("btnSelSklad"), QStringLiteral("btdDelSklad"));
    leTovar = new SelectionEdit(QStringLiteral("Услуга/Группа:"), QStringLiteral("По всем"), this);
    leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
    leProect = new SelectionEdit(QStringLiteral("Проект:"), QStringLiteral("По всем"), this);
    leProect->setNames(QStringLiteral("leProect"), QStringLiteral("SpeedButton1"), QStringLiteral("SpeedButton2"));
    for (SelectionEdit* e : {leKA, leTovar, leProect}) {
        e->captionLabel()->setMinimumWidth(110);
        lay->addWidget(e);
    }

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Тип отчета:"), this);
    typeLabel->setMinimumWidth(110);
    cbTypeRep = new QComboBox(this);
    cbTypeRep->setObjectName(QStringLiteral("cbTypeRep"));
    // The index of an item is later used as repusl::Type, so the items must stay in the order of
    // its values 0, 1, 2.
    cbTypeRep->addItems(
        {QStringLiteral("По всем документам"), QStringLiteral("Реализация"), QStringLiteral("Производство")});
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(cbTypeRep, 1);
    lay->addLayout(typeRow);

    lay->addLayout(createRunRow(QStringLiteral("btnSave"), btnSave, btnClose));
    lay->addStretch();

    // AllowGroups is one property for the whole window. The counterparty button therefore sets it
    // back to 0, or a service picked earlier would leave it at 1.
    bindPicker(leKA, spr::Kontra, 0);
    bindPicker(leTovar, spr::Tovar, 1);
    bindPicker(leProect, spr::Proect);
    connect(btnSave, &QPushButton::clicked, this, &TfrmRepUSL::btnSaveClick);
}

RepUSLOptions TfrmRepUSL::options() const {
    RepUSLOptions o;
    o.beg = DT_Beg->dateTime();
    o.end = DT_End->dateTime();
    o.ka = leKA->tag();
    o.kaText = leKA->text();
    o.tovar = leTovar->tag();
    o.tovarText = leTovar->text();
    o.proect = leProect->tag();
    o.proectText = leProect->text();
    o.type = cbTypeRep->currentIndex();
    return o;
}

void TfrmRepUSL::btnSaveClick() {
    // A null report means the user has already been told why, so nothing more is shown.
    if (auto rep = RepUSLLogic::report(options()))
        rep->execute(this, 100);
}

} // namespace lv::reports
