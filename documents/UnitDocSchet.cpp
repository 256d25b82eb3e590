/*
 * Runs the invoice window, whose lines may be goods or made products and whose prices follow a
 * price type and VAT mode. The InvoiceRecord fills itself from a base document, recalculates
 * prices and adds products; the window passes requests on and redraws. showHeader brings the price
 * settings and the base document label up to date, and a successful FillFromBaseDoc ends in
 * showState to refresh the window.
 */
#include "documents/UnitDocSchet.h"

#include "core/db/DbError.h"
#include "core/util/Messages.h"
#include "documents/FastSearch.h"
#include "documents/InvoicePrint.h"
#include "documents/LineGrids.h"
#include "documents/PriceSettings.h"
#include "platform/SelectionEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace lv::documents {

TfrmDocSchet::TfrmDocSchet(QWidget* parent) : TfrmDocWindow(std::make_unique<InvoiceRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocSchet"));
    QWidget* pan = headerGrid()->parentWidget();
    refEdit(QStringLiteral("id_kontra"))->edit()->setToolTip(QStringLiteral("Покупатель"));

    m_prices = new PriceSettings(
        record(), [this] { invoice().ReCalcTablCena(); }, pan);
    headerGrid()->addWidget(m_prices, headerRow(), 0);
    // Applied price settings affect the lines as well as the header, so both the grid and the
    // caption are refreshed.
    connect(m_prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });

    // The production order the invoice was filled from.
    m_infoDocOsn = new QLabel(pan);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    m_infoDocOsn->setToolTip(QStringLiteral("Документ основание"));
    m_infoDocOsn->setIndent(16);
    headerGrid()->addWidget(m_infoDocOsn, headerRow(), 1);

    // An invoice is written from the goods book and the made products, not
    // at the counter: no quick search and no scanner.
    for (QToolButton* b : {fastSearch()->codeButton(), fastSearch()->articleButton(), fastSearch()->barcodeButton()})
        b->hide();
    // Made products are accepted here together with two overrides below: addProduct turns a
    // production order line into an invoice line, and lineTakesOtherGoods protects such lines from
    // having their goods replaced.
    acceptMadeProducts();
    addPrintForm(QStringLiteral("Счет (Ф-1)"), [this] { N_Schet_F1Click(); });
}

QLabel* TfrmDocSchet::labTypeCen() const {
    return m_prices->labTypeCen();
}

QLabel* TfrmDocSchet::labNDS() const {
    return m_prices->labNDS();
}

QPushButton* TfrmDocSchet::btnCenaDoc() const {
    return m_prices->btnCenaDoc();
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocSchet::showHeader() {
    m_prices->showRecord();
    m_infoDocOsn->setText(invoice().baseText());
    // Without base text the label is hidden, so an invoice made from scratch shows no empty field
    // with a tooltip.
    m_infoDocOsn->setVisible(!invoice().baseText().isEmpty());
}

void TfrmDocSchet::FillFromBaseDoc(int docKind, int id) {
    if (record().isReadOnly())
        return;
    // The flag stays false both when the record declines the document and when the database
    // throws, so the window is redrawn only after a real fill. In the second case the user sees
    // the error text.
    bool filled = false;
    try {
        filled = invoice().FillFromBaseDoc(docKind, id);
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
    if (filled)
        showState();
}

void TfrmDocSchet::btnCenaDocClick() {
    if (!record().isReadOnly())
        m_prices->btnCenaDocClick();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocSchet::gridSql() const {
    return linesGridSql(record(), kPricedLineFields);
}

std::vector<ui::QueryRowsModel::Column> TfrmDocSchet::gridColumns() const {
    // The name takes the room the VAT columns leave.
    GridColumns c = linesGridKeys(record(), record().vatMode() == 1 ? 25 : 42);
    // The name column was given 25 when vatMode is 1 and 42 otherwise, which frees 17 for VAT. The
    // priced columns are added first, so the made product column comes after them.
    addPricedColumns(record(), c);
    addMadeProductColumn(c);
    return c;
}

QString TfrmDocSchet::addProduct(int orderLine) {
    return invoice().addProduct(orderLine);
}

// A line made from a product keeps its product; only ordinary goods lines may be switched to other
// goods.
bool TfrmDocSchet::lineTakesOtherGoods(int key) const {
    return !invoice().isProductLine(key);
}

bool TfrmDocSchet::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocSchet::N_Schet_F1Click() {
    // The bill is printed at any time, from what the window holds.
    runReport([this] { return invoiceReport(invoice()); });
}

} // namespace lv::documents
