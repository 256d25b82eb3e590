/*
 * Collects the settings of a price list and prints it in one of three forms. The constructor
 * builds the controls, restores the form last used and ties each print menu item to one handler.
 * That handler takes a snapshot of the controls through options(), hands it to
 * PriceListLogic::build and runs the report it gets back. The chosen form lives only in the print
 * button's index, which closeEvent writes to the settings file for the next window.
 */
#include "reports/UnitPriceList.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/util/IniFile.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportProject.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::reports {

namespace {

// Read in the constructor and written in closeEvent; both must use the same pair or the chosen
// form is not remembered.
const QString kPriceSection = QStringLiteral("RepPrice");
const QString kModeKey = QStringLiteral("ModeButPRN");

} // namespace

TfrmPriceList::TfrmPriceList(QWidget* parent)
    : ReportWindow(QStringLiteral("frmPriceList"), QStringLiteral("Печать прайс листа"), parent) {
    auto* lay = new QVBoxLayout(this);

    auto* dateRow = new QHBoxLayout;
    dtCenPrint = new ui::DateEdit(QStringLiteral("dtCenPrint"), this);
    dtCenPrint->setDateTime(QDateTime::currentDateTime());
    auto* dateLabel = new QLabel(QStringLiteral("Дата:"), this);
    dateLabel->setMinimumWidth(90);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(dtCenPrint);
    dateRow->addStretch();
    lay->addLayout(dateRow);

    leTovar = new SelectionEdit(QStringLiteral("ТМЦ/Группа:"), QStringLiteral("По всем"), this);
    leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
    leTC = new SelectionEdit(QStringLiteral("Тип цены:"), QStringLiteral("Не выбрана"), this);
    leTC->setNames(QStringLiteral("leTC"), QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"));
    // The price type can be replaced by another but not cleared from the control.
    leTC->setClearable(false);
    for (SelectionEdit* e : {leTovar, leTC}) {
        // Same minimum width as the date label, so the three captions form one column.
        e->captionLabel()->setMinimumWidth(90);
        lay->addWidget(e);
    }
    // The user's sale price type to start with.
    if (const TElementRef type = GetDefOption(gUser.ID, defopt::TypeCenaRaschod); type.ID > 0)
        leTC->choose(type.ID, type.Name);

    cbEstNaSclad =
        ui::namedCheckBox(QStringLiteral("cbEstNaSclad"), QStringLiteral("Только при наличии товара на складе"), this);
    cbEnToPrice =
        ui::namedCheckBox(QStringLiteral("cbEnToPrice"), QStringLiteral("Только отмеченные для прайса"), this);
    cbNoPrintKOP =
        ui::namedCheckBox(QStringLiteral("cbNoPrintKOP"), QStringLiteral("Не форматировать цену при печати"), this);
    for (QCheckBox* b : {cbEstNaSclad, cbEnToPrice, cbNoPrintKOP})
        lay->addWidget(b);
    lay->addStretch();

    auto* buttons = new QHBoxLayout;
    btnLoadPRN = new ui::SplitButton(QStringLiteral("Печать"), this);
    btnLoadPRN->setObjectName(QStringLiteral("btnLoadPRN"));
    btnLoadPRN->setHintPrefix(QStringLiteral("Печать: "));
    // The position in this table is the mode that is saved and passed to the report: 0 is ФОРМА-1,
    // 1 is ФОРМА-2, 2 is ФОРМА-3. Reordering the rows would make a stored mode select another
    // form.
    const char* const items[][2] = {
        {"N11", "Прайс-лист (ФОРМА-1)"}, {"N1", "Прайс-лист (ФОРМА-2)"}, {"N31", "Прайс-лист (ФОРМА-3)"}};
    for (const auto& [name, caption] : items) {
        // The callback does not pass on its item; the handler learns the form from the button's
        // index.
        const int i = btnLoadPRN->addItem(QString::fromUtf8(caption), [this] { btnMakeRepClick(); });
        btnLoadPRN->itemAction(i)->setObjectName(QString::fromLatin1(name));
    }
    btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    buttons->addStretch();
    buttons->addWidget(btnLoadPRN);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    // Must follow the loop that adds the items, since the mode is an index into them. With no
    // stored value it is 0, the first form.
    SetModeButPRN(IniFile(aplConfPath()).readInteger(kPriceSection, kModeKey, 0));
    // Enter prints the form the button shows.
    setRunButton(btnLoadPRN);

    bindPicker(leTovar, spr::Tovar, 1);
    connect(leTC, &SelectionEdit::selectRequested, this, [this] { pickFromList(leTC, listkind::TypeCena); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ui::closeMdiWindow(this); });
}

void TfrmPriceList::SetModeButPRN(int mode) {
    btnLoadPRN->setIndex(mode);
}

int TfrmPriceList::modeButPRN() const {
    return btnLoadPRN->index();
}

PriceListOptions TfrmPriceList::options() const {
    PriceListOptions o;
    o.date = dtCenPrint->dateTime();
    o.tovar = leTovar->tag();
    o.tovarText = leTovar->text();
    o.typeCen = leTC->tag();
    o.typeCenText = leTC->text();
    o.inStockOnly = cbEstNaSclad->isChecked();
    o.markedOnly = cbEnToPrice->isChecked();
    o.noPrintKop = cbNoPrintKOP->isChecked();
    o.mode = modeButPRN();
    return o;
}

void TfrmPriceList::btnMakeRepClick() {
    // Options are read anew at each click, so later edits in the window affect the next print
    // only. When build gives nothing, the click ends without a report.
    if (auto rep = PriceListLogic::build(options()))
        rep->execute(this, 74);
}

void TfrmPriceList::closeEvent(QCloseEvent* e) {
    IniFile ini(aplConfPath());
    // Only the form is kept between windows; the date, selections and check boxes start afresh.
    // The index has to be put into ini before save() is called.
    btnLoadPRN->saveIndex(ini, kPriceSection, kModeKey);
    ini.save();
    e->accept();
}

} // namespace lv::reports
