#include "documents/UnitDocReservTMC.h"

#include "documents/FastSearch.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

namespace {
const QStringList kVatFields{QStringLiteral("ndsStavka"), QStringLiteral("ndsSumma")};
} // namespace

TfrmDocReservTMC::TfrmDocReservTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<ReserveRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocReservTMC"));
    QWidget* pan = headerGrid()->parentWidget();

    // The price type and VAT beside the project.
    auto* prices = new QHBoxLayout;
    m_btnCenaDoc = ui::namedButton(QStringLiteral("btnCenaDoc"), QStringLiteral("Цены"), pan);
    m_btnCenaDoc->setToolTip(QStringLiteral("Тип цен и НДС резерва"));
    m_btnCenaDoc->setAutoDefault(false);
    m_labTypeCen = new QLabel(pan);
    m_labTypeCen->setObjectName(QStringLiteral("labTypeCen"));
    m_labNDS = new QLabel(pan);
    m_labNDS->setObjectName(QStringLiteral("labNDS"));
    prices->addWidget(m_btnCenaDoc);
    prices->addWidget(m_labTypeCen, 1);
    prices->addWidget(m_labNDS);
    headerGrid()->addLayout(prices, headerRow() - 1, 1);

    // The sale that realised the reserve.
    m_infoDocOsn = new QLabel(this);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    QFont bold = m_infoDocOsn->font();
    bold.setBold(true);
    m_infoDocOsn->setFont(bold);
    m_infoDocOsn->setStyleSheet(QStringLiteral("color: #a00000"));
    lineTools()->addSpacing(16);
    lineTools()->addWidget(m_infoDocOsn);

    connect(m_btnCenaDoc, &QPushButton::clicked, this, &TfrmDocReservTMC::btnCenaDocClick);
    fastSearch()->setProducedItemsAccepted(false);
}

void TfrmDocReservTMC::showHeader() {
    ReserveRecord& r = reserve();
    m_labTypeCen->setText(r.refName(QStringLiteral("id_typeCena")));
    m_infoDocOsn->setText(r.ownerText());
    SetNDSMode();
}

void TfrmDocReservTMC::SetNDSMode() {
    m_labNDS->setText(reserve().vatText());
    setFieldsHidden(kVatFields, reserve().vatMode() != 1);
}

void TfrmDocReservTMC::btnCenaDocClick() {
    ReserveRecord& r = reserve();
    if (r.isReadOnly())
        return;
    const bool recalc = editDocPrices(r, this);
    m_labTypeCen->setText(r.refName(QStringLiteral("id_typeCena")));
    SetNDSMode();
    if (recalc) {
        r.ReCalcTablCena();
        refreshTab();
    }
    updateTotals();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocReservTMC::gridSql() const {
    return pricedGridSql();
}

std::vector<ui::QueryRowsModel::Column> TfrmDocReservTMC::gridColumns() const {
    return pricedGridColumns(QStringLiteral("#0.00"));
}

QString TfrmDocReservTMC::addGoods(int goods) {
    return reserve().addGoods(goods);
}

QString TfrmDocReservTMC::replaceGoods(int key, int goods) {
    return reserve().replaceGoods(key, goods);
}

bool TfrmDocReservTMC::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

QString TfrmDocReservTMC::dropRefusedSelection(int code) {
    return reserve().dropServices(code);
}

QString TfrmDocReservTMC::commitCell(int key, const QString& field, double value) {
    return reserve().editLine(key, field, value);
}

} // namespace lv::documents
