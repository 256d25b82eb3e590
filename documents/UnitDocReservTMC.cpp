/*
 * Builds the reserve window on top of the common document window, which is handed a ReserveRecord
 * and is then shaped through overrides. The constructor adds the price settings and the label
 * naming the sale, and showHeader fills both from the record again. The price settings get
 * ReCalcTablCena as a callback, and their applied signal has the grid and the caption refreshed.
 */
#include "documents/UnitDocReservTMC.h"

#include "documents/FastSearch.h"
#include "documents/LineGrids.h"
#include "documents/PriceSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

// reserve() casts record() to ReserveRecord without a check, so the record type created here and
// that cast must change together.
TfrmDocReservTMC::TfrmDocReservTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<ReserveRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocReservTMC"));
    QWidget* pan = headerGrid()->parentWidget();

    // The price type and VAT beside the project.
    m_prices = new PriceSettings(
        record(), [this] { reserve().ReCalcTablCena(); }, pan);
    headerGrid()->addWidget(m_prices, headerRow() - 1, 1);
    connect(m_prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });

    // The sale that realised the reserve.
    m_infoDocOsn = new QLabel(this);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    // font() gives the label's current font by value here, so the bold flag takes effect only
    // through setFont.
    QFont bold = m_infoDocOsn->font();
    bold.setBold(true);
    m_infoDocOsn->setFont(bold);
    m_infoDocOsn->setStyleSheet(QStringLiteral("color: #a00000"));
    lineTools()->addSpacing(16);
    lineTools()->addWidget(m_infoDocOsn);

    fastSearch()->setProducedItemsAccepted(false);
}

QLabel* TfrmDocReservTMC::labTypeCen() const {
    return m_prices->labTypeCen();
}

QLabel* TfrmDocReservTMC::labNDS() const {
    return m_prices->labNDS();
}

QPushButton* TfrmDocReservTMC::btnCenaDoc() const {
    return m_prices->btnCenaDoc();
}

void TfrmDocReservTMC::showHeader() {
    m_prices->showRecord();
    m_infoDocOsn->setText(reserve().ownerText());
}

void TfrmDocReservTMC::btnCenaDocClick() {
    if (!record().isReadOnly())
        m_prices->btnCenaDocClick();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocReservTMC::gridSql() const {
    return linesGridSql(record(), kPricedLineFields);
}

GridColumns TfrmDocReservTMC::gridColumns() const {
    GridColumns c = linesGridKeys(record());
    addPricedColumns(record(), c);
    return c;
}

// Quantity and price are the only cells typed into; the other columns refuse editing.
bool TfrmDocReservTMC::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

QString TfrmDocReservTMC::dropRefusedSelection(int code) {
    return reserve().dropServices(code);
}

} // namespace lv::documents
