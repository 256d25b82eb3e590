/*
 * Runs the window for returning goods to a supplier, with a base receipt, price settings and a
 * payment box. showHeader passes the record to these parts, and readHeader collects the payment
 * back from its box. Choosing a receipt links it to the return and may also fill the lines, after
 * which showState refreshes the window. The right to type prices is looked up once, when the
 * window is created.
 */
#include "documents/UnitDocVozvPost.h"

#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/LineGrids.h"
#include "documents/OutgoingForms.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "platform/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

TfrmDocVzrPost::TfrmDocVzrPost(QWidget* parent) : TfrmDocWindow(std::make_unique<ReturnToSupplierRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocVzrPost"));
    QWidget* pan = headerGrid()->parentWidget();

    // The receipt the goods came with.
    auto* base = new QHBoxLayout;
    headerGrid()->addLayout(base, headerRow() - 1, 1);
    m_btnDocOsn = ui::namedButton(QStringLiteral("btnDocOsn"), QStringLiteral("Основание"), pan);
    m_btnDocOsn->setToolTip(QStringLiteral("Заполнить на основании поступления"));
    m_btnDocOsn->setAutoDefault(false);
    m_btnDocOsn->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_infoDocOsn = new QLabel(pan);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    base->addWidget(m_btnDocOsn);
    base->addWidget(m_infoDocOsn, 1);
    base->addStretch();

    m_prices = new PriceSettings(
        record(), [this] { vzr().ReCalcTablCena(); }, pan);
    headerGrid()->addWidget(m_prices, headerRow(), 0);
    m_payment = new PaymentBox(record(), pan);
    headerGrid()->addWidget(m_payment, headerRow(), 1);

    addPrintForm(QStringLiteral("Накладная"), [this] { N_NakladVozvratClick(); });

    connect(m_btnDocOsn, &QPushButton::clicked, this, &TfrmDocVzrPost::btnDocOsnClick);
    connect(m_prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });
    // The record is marked as changed before the caption is updated, so the caption is made from
    // the new state.
    connect(m_payment, &PaymentBox::edited, this, [this] {
        record().markChanged();
        updateCaption();
    });
    // Only the option value 1 allows typing prices. It is read once here, so a change to the
    // user's option takes effect in windows opened afterwards.
    m_priceEditable = GetDefOption(gUser.ID, defopt::ChangeSalePrice).ID == 1;
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocVzrPost::showHeader() {
    m_infoDocOsn->setText(vzr().baseText());
    // Visibility depends on the receipt's id rather than on the text: an id of 0 means that no
    // receipt is linked, and the label is hidden.
    m_infoDocOsn->setVisible(vzr().baseReceipt() > 0);
    m_prices->showRecord();
    m_payment->showRecord();
}

// The payment box is the only part read here that can refuse; its text is passed on unchanged, and
// an empty one means there is no objection.
QString TfrmDocVzrPost::readHeader() {
    return m_payment->readRecord();
}

void TfrmDocVzrPost::setKindReadOnly(bool readOnly) {
    m_payment->setReadOnly(readOnly);
}

QLabel* TfrmDocVzrPost::labTypeCen() const {
    return m_prices->labTypeCen();
}

QLabel* TfrmDocVzrPost::labNDS() const {
    return m_prices->labNDS();
}

void TfrmDocVzrPost::btnDocOsnClick() {
    if (record().isReadOnly())
        return;
    // The receipts are listed relative to the return's own date, not the current time. Closing the
    // list without a choice leaves the document as it was.
    const auto receipt = pickFromList(listkind::Receipts, this, record().date());
    if (!receipt)
        return;
    // Answering No does not cancel the choice: the receipt is still set as the base, only without
    // filling the lines from it.
    const bool fill = AskYesNo(QStringLiteral("Заполнить документ на основании поступления?"));
    // A false result means the receipt could not be found, so the user is told and the window is
    // not redrawn.
    if (!vzr().setBaseReceipt(receipt->ID, fill)) {
        ShowMessage(QStringLiteral("Документ не найден!"));
        return;
    }
    showState();
}

void TfrmDocVzrPost::btnCenaDocClick() {
    m_prices->btnCenaDocClick();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocVzrPost::gridSql() const {
    return linesGridSql(record(), kPricedLineFields);
}

GridColumns TfrmDocVzrPost::gridColumns() const {
    GridColumns c = linesGridKeys(record());
    addPricedColumns(record(), c);
    return c;
}

// With the option at 1, both kolvo and cena can be typed; with any other value, only kolvo can.
bool TfrmDocVzrPost::editableField(const QString& field) const {
    // The price is typed only by users who may change prices.
    return field == QLatin1String("kolvo") || (field == QLatin1String("cena") && m_priceEditable);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocVzrPost::N_NakladVozvratClick() {
    // Posted or not, saved or not: the waybill goes with the goods.
    runReport([this] { return returnWaybill(record()); });
}

} // namespace lv::documents
