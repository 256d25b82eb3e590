/*
 * Builds the receipt window on the common document window and moves data between its header
 * widgets and the ReceiptRecord. showHeader() fills the widgets from the record; readHeader()
 * writes the supplier's number and date back and lets PaymentBox do the same for the payment.
 * Handlers that mark the record changed refresh the caption afterwards, and the sale price
 * recalculation reloads the grid too. The planned sale price is a grid column only while the lines
 * lie in the work table, so the query and the column list test the same condition.
 */
#include "documents/UnitDocPstTMC.h"

#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "documents/LineGrids.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitSetCenaR.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SplitButton.h"
#include "refbooks/SprSelect.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

namespace lv::documents {

namespace {

// Puts a new horizontal layout into one cell of the grid. The grid takes ownership of it, so
// callers only fill it and never delete it.
QHBoxLayout* row(QGridLayout* grid, int r, int c) {
    auto* h = new QHBoxLayout;
    grid->addLayout(h, r, c);
    return h;
}

} // namespace

// The base window is given a ReceiptRecord here, and the static_cast in receipt() relies on that.
TfrmDocPostTMC::TfrmDocPostTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<ReceiptRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocPostTMC"));
    QWidget* pan = headerGrid()->parentWidget();

    // The supplier's own document: its number and date.
    QHBoxLayout* vh = row(headerGrid(), headerRow() - 1, 1);
    auto* vhLabel = new QLabel(QStringLiteral("Вх. №"), pan);
    m_leVhNum = new QLineEdit(pan);
    m_leVhNum->setObjectName(QStringLiteral("leVhNum"));
    m_leVhNum->setMaxLength(50);
    vhLabel->setBuddy(m_leVhNum);
    m_leVhDate = new QLineEdit(pan);
    m_leVhDate->setObjectName(QStringLiteral("leVhDate"));
    m_leVhDate->setMaxLength(50);
    m_leVhDate->setMaximumWidth(100);
    m_btnVhDate = calendarButton(QStringLiteral("VhDateDoc"), QStringLiteral("Дата входящего документа"), pan,
                                 [this](const QDate& d) {
                                     // setText() does not emit textEdited, so a date picked in the
                                     // calendar marks the record changed here instead of relying
                                     // on a signal for typed text.
                                     m_leVhDate->setText(formatDate(d));
                                     record().markChanged();
                                     updateCaption();
                                 });
    vh->addWidget(vhLabel);
    vh->addWidget(m_leVhNum, 1);
    vh->addWidget(new QLabel(QStringLiteral("от"), pan));
    vh->addWidget(m_leVhDate);
    vh->addWidget(m_btnVhDate);

    // Prices: the document's price type and VAT, the planned sale prices and
    // the purchase prices into the price list.
    QHBoxLayout* prices = row(headerGrid(), headerRow(), 0);
    // The recalculation is passed in as a callback, so PriceSettings need not know the kind of
    // document: a receipt gives ReCalcTablCena(), while the sale window gives its discount
    // recalculation.
    m_prices = new PriceSettings(
        record(), [this] { receipt().ReCalcTablCena(); }, pan);
    m_prices->btnCenaDoc()->setToolTip(QStringLiteral("Цены прихода"));
    m_btnSetCenaPost = ui::toolButton(QStringLiteral("btnSetCenaPost"), QStringLiteral("Установка цены поступления"),
                                      QStyle::SP_ArrowDown, pan);
    m_btnCenaReal = ui::toolButton(QStringLiteral("btnCenaReal"), QStringLiteral("Установка цены реализации"),
                                   QStyle::SP_ArrowUp, pan);
    prices->addWidget(m_prices, 1);
    prices->addWidget(m_btnSetCenaPost);
    prices->addWidget(m_btnCenaReal);

    // Payment at receipt from a cash desk.
    m_payment = new PaymentBox(record(), pan);
    headerGrid()->addWidget(m_payment, headerRow(), 1);
    connect(m_payment, &PaymentBox::edited, this, [this] {
        record().markChanged();
        updateCaption();
    });

    addPrintForm(QStringLiteral("Поступление"), [this] { N_PRN_F1Click(); });
    addPrintForm(QStringLiteral("Наценка"), [this] { N_PRN_F2Click(); });

    // The VAT columns, the lines and the totals follow the price settings.
    connect(m_prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });
    connect(m_btnCenaReal, &QToolButton::clicked, this, &TfrmDocPostTMC::btnCenaRealClick);
    connect(m_btnSetCenaPost, &QToolButton::clicked, this, &TfrmDocPostTMC::btnSetCenaPostClick);
    for (QWidget* w : std::initializer_list<QWidget*>{m_leVhNum, m_leVhDate})
        watch(w);
    // Unlike the sale window, a receipt takes no produced items from the fast search.
    fastSearch()->setProducedItemsAccepted(false);
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocPostTMC::showHeader() {
    ReceiptRecord& r = receipt();
    m_leVhNum->setText(r.value(QStringLiteral("nomvhoddoc")).toString());
    // The supplier's date is shown as the text the record holds; it is not parsed as a date here
    // or in readHeader().
    m_leVhDate->setText(r.value(QStringLiteral("datavhoddoc")).toString());
    m_prices->showRecord();
    m_payment->showRecord();
}

QString TfrmDocPostTMC::readHeader() {
    ReceiptRecord& r = receipt();
    r.setValue(QStringLiteral("nomvhoddoc"), m_leVhNum->text());
    r.setValue(QStringLiteral("datavhoddoc"), m_leVhDate->text());
    // An empty result means no problem. The supplier's number and date are already in the record
    // by now, even if the payment is refused.
    return m_payment->readRecord();
}

void TfrmDocPostTMC::setKindReadOnly(bool readOnly) {
    m_payment->setReadOnly(readOnly);
    m_btnSetCenaPost->setEnabled(!readOnly);
    m_btnCenaReal->setEnabled(!readOnly);
}

void TfrmDocPostTMC::cbOplataClick() {
    m_payment->cbOplataClick();
}

void TfrmDocPostTMC::stKassaDblClick() {
    m_payment->stKassaDblClick();
}

// ---------------------------------------------------------------------------
// Prices

void TfrmDocPostTMC::btnCenaDocClick() {
    m_prices->btnCenaDocClick();
}

// The dialog ends in one of three ways. kSetPrices asks and then calls SetNewCenaR(); Accepted
// stores the new planning and may recalculate the lines; any other result leaves the record as it
// was.
void TfrmDocPostTMC::btnCenaRealClick() {
    ReceiptRecord& r = receipt();
    ReceiptRecord::Planning& p = r.planning();
    TfrmSCR dlg(this);
    dlg.SetTypeCena(p.saleType);
    dlg.leNacenka()->setText(formatNumber(p.markup));
    dlg.DateSetCena()->setDate(p.date.date());
    // Must stay equal to the -2 in the test for changes below, or a dialog accepted untouched
    // would count as changed.
    dlg.CountDigitsRound()->setText(QStringLiteral("-2"));
    const int result = ui::execDialog(dlg);
    if (result == TfrmSCR::kSetPrices) {
        // The && keeps SetNewCenaR() from running unless the user says yes. Its negative result is
        // reported as a missing price type.
        if (AskYesNo(QStringLiteral("Установить новые цены?")) && r.SetNewCenaR() < 0)
            ShowMessage(ReceiptRecord::kNoPriceType);
        return;
    }
    if (result != QDialog::Accepted)
        return;
    bool ok = false;
    const double markup = parseNumber(dlg.leNacenka()->text(), &ok);
    bool digitsOk = false;
    const int digits = parseInt(dlg.CountDigitsRound()->text(), &digitsOk);
    // Checked before anything is written to the planning, so bad input leaves the old values in
    // place. Rounding runs from -4 to 4 inclusive: 4 passes, 5 is refused.
    if (!ok || !digitsOk || digits < -4 || digits > 4) {
        ShowMessage(QStringLiteral("Наценка и округление должны быть числами!"));
        return;
    }
    // p refers to the record's own planning, so the comparison has to come before the assignments
    // below; after them type, date and markup would always look unchanged.
    const bool changed = dlg.GetTypeCena().ID != p.saleType.ID || dlg.DateSetCena()->date() != p.date.date() ||
                         markup != p.markup || digits != -2;
    p.saleType = dlg.GetTypeCena();
    p.markup = markup;
    p.date = db::dayStart(dlg.DateSetCena()->date());
    // A zero markup asks every time. With a markup of 10 left as it was and nothing else edited,
    // there is no question and no recalculation.
    if ((markup == 0 || changed) && AskYesNo(doctext::kAskRecalc, MsgType::Warning)) {
        // Set before CalcCenaR() runs, and true only for a zero markup.
        p.purchaseOnce = markup == 0;
        r.CalcCenaR(digits);
        r.markChanged();
        refreshTab();
        updateCaption();
    }
}

void TfrmDocPostTMC::btnSetCenaPostClick() {
    if (!AskYesNo(QStringLiteral("Установить цену поступления?")))
        return;
    // A negative result means there is no price type, zero ends without a message, and a positive
    // one is the count shown: 3 gives "для 3 позиций".
    const int n = receipt().setPurchasePrices();
    if (n < 0)
        ShowMessage(ReceiptRecord::kNoPriceType);
    else if (n > 0)
        ShowMessage(QStringLiteral("Цена поступления установлена для %1 позиций!").arg(n));
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocPostTMC::gridSql() const {
    // T1.cenaR is requested only from the work table. gridColumns() must add its column under the
    // same test, or the query and the grid would disagree.
    const bool working = record().linesTable() == entry().workTable;
    return linesGridSql(record(), kPricedLineFields + (working ? QStringLiteral(", T1.cenaR") : QString()));
}

GridColumns TfrmDocPostTMC::gridColumns() const {
    const bool working = record().linesTable() == entry().workTable;
    GridColumns c = linesGridKeys(record(), working ? 32 : 35);
    addPricedColumns(record(), c);
    if (working)
        c.push_back({QStringLiteral("cenaR"), QStringLiteral("Ц.Реал."), 10, kMoneyFormat});
    return c;
}

bool TfrmDocPostTMC::editableField(const QString& field) const {
    static const QStringList editable{QStringLiteral("kolvo"), QStringLiteral("cena"), QStringLiteral("summa"),
                                      QStringLiteral("cenaR")};
    // cenaR is allowed by name alone, although the grid has that column only for the work table.
    return editable.contains(field);
}

void TfrmDocPostTMC::selectionContext(refbooks::TSelContext& c) const {
    // The base fills the context first and the receipt's values then replace some of its fields;
    // in the other order the base could overwrite them. The discount is zero here, while a sale
    // passes its own percent.
    TfrmDocWindow::selectionContext(c);
    c.VidTov = 0;
    c.ProcentSk = 0;
    c.ModeDop = refbooks::seldop::Receipt;
}

void TfrmDocPostTMC::selectionColumns(QStringList& columns, QStringList& expressions) const {
    // The picker's second price is the line's planned sale price.
    columns << QStringLiteral("cenaR");
    // Each added column name needs its expression at the same step, so the two lists stay paired.
    expressions << QStringLiteral("T1.DopFields");
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocPostTMC::N_PRN_F1Click() {
    print(ReceiptForm::Receipt);
}

void TfrmDocPostTMC::N_PRN_F2Click() {
    print(ReceiptForm::Markup);
}

void TfrmDocPostTMC::print(ReceiptForm form) {
    // The lambda captures form by reference, so it has to run before printAtPriceType() returns.
    printAtPriceType([&](const TElementRef& chosen) { return receiptReport(receipt(), form, chosen); });
}

} // namespace lv::documents
