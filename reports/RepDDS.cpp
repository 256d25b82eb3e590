/*
 * Lets the user choose the filters and layout of the settlements report and starts it. The
 * constructor builds the controls, sets the first choices and only then connects the handlers that
 * keep conflicting options apart. On a run, options() copies the controls into a plain
 * RepDDSOptions, and RepDDSLogic turns that into a report project and fills m_balances.
 */
#include "reports/RepDDS.h"

#include "core/kinds/Kinds.h"
#include "platform/CheckList.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportProject.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

QCheckBox* checkBox(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    return b;
}

// Row numbers in cbVidDvig; they must follow the order of the captions given to that list.
enum VidDvig { Kassa = 0, Bank = 1, Tovar = 2 };

} // namespace

TfrmRepDDS::TfrmRepDDS(QWidget* parent)
    : ReportWindow(QStringLiteral("frmRepDDS"), QStringLiteral("Взаиморасчеты с контрагентами"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(createPeriodRow());

    leKA = new SelectionEdit(QStringLiteral("Контрагент/Группа:"), QStringLiteral("По всем"), this);
    leKA->setNames(QStringLiteral("leKA"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelKA"));
    leUser = new SelectionEdit(QStringLiteral("Пользователь:"), QStringLiteral("По всем"), this);
    leUser->setNames(QStringLiteral("leUser"), QStringLiteral("btnSelUser"), QStringLiteral("btnDelUser"));
    leProject = new SelectionEdit(QStringLiteral("Проект:"), QStringLiteral("По всем"), this);
    leProject->setNames(QStringLiteral("leProject"), QStringLiteral("btnSelProject"), QStringLiteral("btnDelProject"));
    // A shared minimum caption width lines the three fields up.
    for (SelectionEdit* e : {leKA, leUser, leProject}) {
        e->captionLabel()->setMinimumWidth(130);
        lay->addWidget(e);
    }

    auto* lists = new QGridLayout;
    auto* dvigLabel = new QLabel(QStringLiteral("Движения:"), this);
    dvigLabel->setObjectName(QStringLiteral("LabelDvig"));
    cbVidDvig = new ui::CheckList(QStringLiteral("cbVidDvig"),
                                  {QStringLiteral("Касса"), QStringLiteral("Банк"), QStringLiteral("Товар")}, this);
    auto* docLabel = new QLabel(QStringLiteral("Документы в отчете"), this);
    docLabel->setObjectName(QStringLiteral("LabelDoc"));
    // The row order is a contract: row i becomes docs[i] in options(), which RepDDSLogic pairs
    // with kDdsDocKinds[i] and kParts[i]. Moving a caption alone would filter by another document
    // kind.
    cbListDoc = new ui::CheckList(QStringLiteral("cbListDoc"),
                                  {QStringLiteral("Поступление ТМЦ"), QStringLiteral("Возврат поставщику"),
                                   QStringLiteral("Реализация ТМЦ"), QStringLiteral("Кассовый ордер"),
                                   QStringLiteral("Выписка банка"), QStringLiteral("Возврат от покупателя")},
                                  this);
    lists->addWidget(dvigLabel, 0, 0);
    lists->addWidget(cbVidDvig, 1, 0);
    lists->addWidget(docLabel, 0, 1);
    lists->addWidget(cbListDoc, 1, 1, 3, 1);

    edtKassa = new SelectionEdit(QStringLiteral("Касса:"), QStringLiteral(" По всем"), this);
    edtKassa->setNames(QStringLiteral("edtKassa"), QStringLiteral("btnSelKassa"), QStringLiteral("btnDelKassa"));
    cbGroupKassa = checkBox(QStringLiteral("cbGroupKassa"), QStringLiteral("По группам"), this);
    lists->addWidget(edtKassa, 2, 0);
    lists->addWidget(cbGroupKassa, 3, 0);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(1, 1);
    lay->addLayout(lists);

    cbDocDvig = checkBox(QStringLiteral("cbDocDvig"), QStringLiteral("Документы движения"), this);
    cbDate = checkBox(QStringLiteral("cbDate"), QStringLiteral("Распределить по дням"), this);
    cbSvertkaKA = checkBox(QStringLiteral("cbSvertkaKA"), QStringLiteral("Свернуть по КА"), this);
    // Folding applies only to a report split by days, so the box stays hidden until cbDate is
    // ticked.
    cbSvertkaKA->hide();
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(cbDate);
    dateRow->addWidget(cbSvertkaKA);
    dateRow->addStretch();
    lay->addWidget(cbDocDvig);
    lay->addLayout(dateRow);

    lay->addLayout(createRunRow(QStringLiteral("btnMakeRep"), btnMakeRep, btnClose));
    lay->addStretch();

    // Every movement kind and every document at first.
    cbVidDvig->setAll(true);
    cbListDoc->setAll(true);
    // Room for the cash-desk controls and the day options when they show.
    reserveRoomFor({[this] {
                        edtKassa->show();
                        cbGroupKassa->show();
                        cbSvertkaKA->show();
                    },
                    [this] { cbSvertkaKA->hide(); }});
    // Called by hand because its signals are not connected yet. With all three kinds ticked, it
    // hides the desk controls shown for the room calculation above.
    updateKassa();

    connect(cbVidDvig, &ui::CheckList::edited, this, &TfrmRepDDS::updateKassa);
    // Choosing one desk leaves nothing to group by desk, so the grouping is dropped and its box
    // hidden; clearing the choice brings the box back unticked.
    connect(edtKassa, &SelectionEdit::changed, this, [this] {
        if (edtKassa->hasChoice())
            cbGroupKassa->setChecked(false);
        updateKassa();
    });
    // QCheckBox::clicked comes from the user's clicks, not from setChecked, so these handlers
    // don't set each other off. Each one must itself clear and hide whatever its choice rules out.
    connect(cbDate, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cbDocDvig->setChecked(false);
        else
            cbSvertkaKA->setChecked(false);
        cbSvertkaKA->setVisible(on);
    });
    // A list of documents excludes days, folding and desk groups. Unticking it restores none of
    // them.
    connect(cbDocDvig, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            return;
        cbDate->setChecked(false);
        cbSvertkaKA->setChecked(false);
        cbSvertkaKA->hide();
        cbGroupKassa->setChecked(false);
    });
    // cbDate is left alone on purpose of the layouts: desks and days together give Rep_F2, while
    // folding by day cannot be combined with desks.
    connect(cbGroupKassa, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            return;
        cbDocDvig->setChecked(false);
        cbSvertkaKA->setChecked(false);
    });
    connect(cbSvertkaKA, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cbGroupKassa->setChecked(false);
    });

    bindPicker(leKA, spr::Kontra, 1);
    bindPicker(leUser, spr::User);
    bindPicker(leProject, spr::Proect);
    bindPicker(edtKassa, spr::Kassa);
    connect(btnMakeRep, &QPushButton::clicked, this, &TfrmRepDDS::btnMakeRepClick);
}

// Desk choices make sense only when no bank or goods rows are mixed in. Ticking "Банк" beside
// "Касса" hides both controls and clears the grouping, but edtKassa keeps its desk for when
// "Касса" is alone again.
void TfrmRepDDS::updateKassa() {
    const bool kassaAlone = cbVidDvig->isChecked(Kassa) && !cbVidDvig->isChecked(Bank) && !cbVidDvig->isChecked(Tovar);
    edtKassa->setVisible(kassaAlone);
    cbGroupKassa->setVisible(kassaAlone && !edtKassa->hasChoice());
    // isVisibleTo ignores whether the window itself is on screen; isVisible would be false for the
    // box during construction.
    if (!cbGroupKassa->isVisibleTo(this))
        cbGroupKassa->setChecked(false);
}

RepDDSOptions TfrmRepDDS::options() const {
    RepDDSOptions o;
    o.beg = DT_Beg->dateTime();
    o.end = DT_End->dateTime();
    // A negative tag means a group: RepDDSLogic reads -12 as group 12, a positive tag as one
    // counterparty, and 0 as no filter.
    o.ka = leKA->tag();
    o.kaText = leKA->text();
    o.user = leUser->tag();
    o.userText = leUser->text();
    o.proect = leProject->tag();
    o.proectText = leProject->text();
    o.kassa = cbVidDvig->isChecked(Kassa);
    o.bank = cbVidDvig->isChecked(Bank);
    o.tovar = cbVidDvig->isChecked(Tovar);
    // A desk filter counts only while it is shown ("Касса" alone).
    o.kassaId = edtKassa->isVisibleTo(this) ? edtKassa->tag() : 0;
    o.kassaText = edtKassa->text().trimmed();
    o.groupKassa = cbGroupKassa->isChecked();
    o.docDvig = cbDocDvig->isChecked();
    o.byDate = cbDate->isChecked();
    // A tick left on folding has no effect without the split by days.
    o.svertkaKA = o.byDate && cbSvertkaKA->isChecked();
    for (int i = 0; i < int(o.docs.size()); ++i)
        o.docs[size_t(i)] = cbListDoc->isChecked(i);
    return o;
}

void TfrmRepDDS::btnMakeRepClick() {
    // A null report means the user has already been told why: no movement kind, no document, or a
    // missing group. m_balances then keeps the figures of the previous run.
    if (auto rep = RepDDSLogic::report(options(), &m_balances))
        rep->execute(this, 74);
}

} // namespace lv::reports
