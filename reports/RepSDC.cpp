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

    auto* buttons = new QHBoxLayout;
    btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сформировать"), this);
    btnClose = ui::namedButton(QStringLiteral("btnClose"), QStringLiteral("Закрыть"), this);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    lay->addStretch();

    connect(leDC, &SelectionEdit::selectRequested, this, [this] {
        setAllowGroups(0);
        pickReference(leDC, spr::Diskont);
    });
    connect(leKA, &SelectionEdit::selectRequested, this, [this] {
        setAllowGroups(0);
        pickReference(leKA, spr::Kontra);
    });
    connect(btnSave, &QPushButton::clicked, this, &TfrmRepSDC::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { ui::closeMdiWindow(this); });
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
