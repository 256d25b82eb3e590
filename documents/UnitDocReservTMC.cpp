#include "documents/UnitDocReservTMC.h"

#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "platform/FormParts.h"
#include "platform/SplitButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

namespace {
const QString kMoney = QStringLiteral("#,##0.00");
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
    // A reserve takes goods one by one: a choice of several would bring in
    // services, which are never reserved.
    btnAddSTR()->itemAction(1)->setVisible(false);
    btnAddSTR()->setIndex(0);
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
    const std::optional<bool> changed = editDocPrices(r, this);
    if (!changed)
        return;
    m_labTypeCen->setText(r.refName(QStringLiteral("id_typeCena")));
    SetNDSMode();
    if (*changed && AskYesNo(doctext::kAskRecalc, MsgType::Warning)) {
        r.ReCalcTablCena();
        refreshTab();
    }
    updateTotals();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocReservTMC::gridSql() const {
    // Goods without a unit of measure still show their lines.
    if (record().linesTable() == spec().workTable)
        return QStringLiteral("SELECT T1.ID as idStrTMP, T1.ID_Str_tab, tTovar.ID as idTov, tTovar.Name as TovarName, "
                              "T1.kolvo, tOKEI.Name as NameEI, T1.cena, T1.summa, T1.ndsStavka, T1.ndsSumma FROM "
                              "(tTabReservTMP T1 LEFT JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON "
                              "tTovar.id_bas_ei=tOKEI.ID WHERE T1.id_doc=%1 ORDER BY T1.ID")
            .arg(record().id());
    return QStringLiteral("SELECT T1.ID as idStr, tTovar.ID as idTov, tTovar.Name as TovarName, T1.kolvo, tOKEI.Name "
                          "as NameEI, T1.cena, T1.summa, T1.ndsStavka, T1.ndsSumma FROM (tTabReserv T1 LEFT JOIN "
                          "tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID WHERE "
                          "T1.id_doc=%1 ORDER BY T1.ID")
        .arg(record().id());
}

std::vector<ui::QueryRowsModel::Column> TfrmDocReservTMC::gridColumns() const {
    const bool working = record().linesTable() == spec().workTable;
    const bool vat = record().vatMode() == 1;
    std::vector<ui::QueryRowsModel::Column> c;
    c.push_back({working ? QStringLiteral("idStrTMP") : QStringLiteral("idStr"), {}, 0, {}, true});
    if (working)
        c.push_back({QStringLiteral("ID_Str_tab"), {}, 0, {}, true});
    c.push_back({QStringLiteral("idTov"), {}, 0, {}, true});
    c.push_back({QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), vat ? 27 : 48});
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 8, QStringLiteral("#0.00")});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter});
    c.push_back({QStringLiteral("cena"), QStringLiteral("Цена"), 10, kMoney});
    c.push_back({QStringLiteral("summa"), QStringLiteral("Сумма"), 10, kMoney});
    c.push_back({QStringLiteral("ndsStavka"), QStringLiteral("НДС, %"), 10, QStringLiteral("#0.##"), !vat});
    c.push_back({QStringLiteral("ndsSumma"), QStringLiteral("Сумма НДС"), 10, kMoney, !vat});
    return c;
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

QString TfrmDocReservTMC::commitCell(int key, const QString& field, double value) {
    return reserve().editLine(key, field, value);
}

} // namespace lv::documents
