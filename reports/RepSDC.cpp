/*
 * Lays out the discount report window with its period, discount card picker and buyer picker, and
 * turns the choices into a RepSDCOptions value. The run button calls btnSaveClick(), which passes
 * options() to RepSDCLogic::report() and executes the report it gets back; the SQL and the choice
 * of layout stay in RepSDCLogic.
 */
#include "reports/RepSDC.h"

#include "core/kinds/Kinds.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::reports {

TfrmRepSDC::TfrmRepSDC(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepSDC"), QStringLiteral("Отчет по скидкам"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(createPeriodRow());

    leDC = new SelectionEdit(QStringLiteral("Дисконтная карта:"), QStringLiteral("По всем"), this);
    leDC->setNames(QStringLiteral("leDC"), QStringLiteral("btnSelDC"), QStringLiteral("btdDelDC"));
    leKA = new SelectionEdit(QStringLiteral("Контрагент:"), QStringLiteral("По всем"), this);
    leKA->setNames(QStringLiteral("leKA"), QStringLiteral("btnSelKA"), QStringLiteral("btnDelKA"));
    for (SelectionEdit* e : {leDC, leKA}) {
        e->captionLabel()->setMinimumWidth(130);
        lay->addWidget(e);
    }

    // createRunRow() hands back btnSave and btnClose through its arguments, so it has to come
    // before the connect() on btnSave below.
    lay->addLayout(createRunRow(QStringLiteral("btnSave"), btnSave, btnClose));
    lay->addStretch();

    bindPicker(leDC, spr::Diskont, 0);
    bindPicker(leKA, spr::Kontra, 0);
    connect(btnSave, &QPushButton::clicked, this, &TfrmRepSDC::btnSaveClick);
}

RepSDCOptions TfrmRepSDC::options() const {
    RepSDCOptions o;
    o.beg = DT_Beg->dateTime();
    o.end = DT_End->dateTime();
    o.card = leDC->tag();
    o.cardText = leDC->text();
    o.ka = leKA->tag();
    o.kaText = leKA->text();
    return o;
}

void TfrmRepSDC::btnSaveClick() {
    if (auto rep = RepSDCLogic::report(options()))
        rep->execute(this, 100);
}

} // namespace lv::reports
