#include "core/documents/InvoiceRecord.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/BaseDocument.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"

namespace lv {

const QString InvoiceRecord::kProductRefused = QStringLiteral("Нельзя выбирать в качестве\rтовара базовую продукцию!");

namespace {
const QString kBaseKind = QStringLiteral("typeDocOsn");
const QString kBaseId = QStringLiteral("id_DocOsn");
} // namespace

InvoiceRecord::InvoiceRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Schet), c) {}

void InvoiceRecord::newDefaults() {
    setValue(kBaseKind, 0);
    setValue(kBaseId, 0);
    m_baseText.clear();
}

void InvoiceRecord::loaded(const QSqlRecord&) {
    // A price type that is gone prices nothing.
    if (priceType() > 0 &&
        !db::scalar(QStringLiteral("SELECT 1 FROM tTypeCena WHERE ID=%1").arg(priceType()), {}, connection()).isValid())
        setRef(QStringLiteral("id_typeCena"), 0, QString());
    m_baseText = baseDocText(baseKind(), baseId(), connection());
    // An order that is gone is no base any more.
    if (m_baseText.isEmpty() && baseId() > 0)
        setValue(kBaseId, 0);
}

double InvoiceRecord::lineVat(double summa, double rate) const {
    return vatMode() == 1 && rate > 0 ? vatOf(summa, rate) : 0;
}

double InvoiceRecord::productPrice(int orderLine) const {
    return madeProductPrice(orderLine, priceType(), date(), connection());
}

double InvoiceRecord::payable() const {
    const LineTotals t = totals();
    return vatMode() == 1 && vatInSum() != 1 ? t.summa + t.ndsSumma : t.summa;
}

// ---------------------------------------------------------------------------
// Base document

bool InvoiceRecord::FillFromBaseDoc(int docKind, int id) {
    return docKind == kind::ZakPro && FillFromProdOrder(id);
}

bool InvoiceRecord::FillFromProdOrder(int orderId) {
    const std::optional<ProdOrderHead> order = readProdOrderHead(orderId, connection());
    if (!order)
        return false;
    {
        // Every made product of the order, or none.
        db::Transaction tr(connection());
        for (const auto& [line, kolvo] : prodOrderItems(orderId, connection()))
            addProduct(line, kolvo);
        tr.commit();
    }
    // The order's customer is the buyer; without one the invoice keeps its
    // own. So do the warehouse and the project where the order has none.
    if (order->customer > 0)
        setRef(QStringLiteral("id_kontra"), order->customer, order->customerName);
    if (order->skladGP > 0)
        setRef(QStringLiteral("id_sklad"), order->skladGP, order->skladGPName);
    if (order->project > 0)
        setRef(QStringLiteral("id_proect"), order->project, order->projectName);
    setValue(kBaseKind, int(kind::ZakPro));
    setValue(kBaseId, orderId);
    m_baseText = baseDocText(kind::ZakPro, order->number, order->date);
    markChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Lines

QString InvoiceRecord::addGoods(int goods) {
    db::Connection& c = connection();
    if (db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=%1").arg(goods), {}, c).toInt() == 2)
        return kProductRefused;
    const double price = priceType() > 0 ? GetPrice(goods, priceType(), date(), c) : 0;
    db::ColumnValues v{{QStringLiteral("id_tovar"), goods}, {QStringLiteral("vid_tov"), 0}};
    if (price > 0) {
        v.emplace_back(QStringLiteral("kolvo"), 1.0);
        v.emplace_back(QStringLiteral("cena"), price);
        v.emplace_back(QStringLiteral("summa"), price);
    }
    if (vatMode() == 1) {
        const double rate = GetNDSStavka(goods, c);
        if (rate > 0) {
            v.emplace_back(QStringLiteral("ndsStavka"), rate);
            // The line's VAT counts from the start, in the totals and on the bill.
            v.emplace_back(QStringLiteral("ndsSumma"), lineVat(price > 0 ? price : 0, rate));
        }
    }
    addLine(v);
    return {};
}

QString InvoiceRecord::replaceGoods(int key, int goods) {
    db::Connection& c = connection();
    if (db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=%1").arg(goods), {}, c).toInt() == 2)
        return kProductRefused;
    const auto old = line(key);
    if (!old || old->value(QStringLiteral("vid_tov")).toInt() == 1)
        return {};
    double price = priceType() > 0 ? GetPrice(goods, priceType(), date(), c) : 0;
    if (price < 0)
        price = 0;
    const double summa = old->value(QStringLiteral("kolvo")).toDouble() * price;
    double rate = 0;
    double nds = 0;
    if (vatMode() == 1) {
        rate = GetNDSStavka(goods, c);
        nds = lineVat(summa, rate);
        if (rate <= 0)
            rate = 0;
    }
    updateLine(key, {{QStringLiteral("id_tovar"), goods},
                     {QStringLiteral("cena"), price},
                     {QStringLiteral("summa"), summa},
                     {QStringLiteral("ndsStavka"), rate},
                     {QStringLiteral("ndsSumma"), nds}});
    return {};
}

QString InvoiceRecord::addProduct(int orderLine, double kolvo) {
    db::Connection& c = connection();
    const double price = productPrice(orderLine);
    const double summa = kolvo * price;
    db::ColumnValues v{{QStringLiteral("id_tovar"), orderLine},
                       {QStringLiteral("kolvo"), kolvo},
                       {QStringLiteral("cena"), price},
                       {QStringLiteral("summa"), summa},
                       {QStringLiteral("vid_tov"), 1}};
    if (vatMode() == 1) {
        const double rate = GetProductNDSStavka(orderLine, c);
        if (rate > 0) {
            v.emplace_back(QStringLiteral("ndsStavka"), rate);
            v.emplace_back(QStringLiteral("ndsSumma"), lineVat(summa, rate));
        }
    }
    addLine(v);
    return {};
}

QString InvoiceRecord::editLine(int key, const QString& field, double v) {
    const auto old = line(key);
    if (!old)
        return {};
    const double kolvo = old->value(QStringLiteral("kolvo")).toDouble();
    const double cena = old->value(QStringLiteral("cena")).toDouble();
    const double rate = old->value(QStringLiteral("ndsStavka")).toDouble();
    if (field == QLatin1String("kolvo")) {
        const double summa = cena * v;
        updateLine(key, {{QStringLiteral("kolvo"), v},
                         {QStringLiteral("summa"), summa},
                         {QStringLiteral("ndsSumma"), lineVat(summa, rate)}});
    } else if (field == QLatin1String("cena")) {
        const double summa = kolvo * v;
        updateLine(key, {{QStringLiteral("cena"), v},
                         {QStringLiteral("summa"), summa},
                         {QStringLiteral("ndsSumma"), lineVat(summa, rate)}});
    }
    return {};
}

bool InvoiceRecord::isProductLine(int key) const {
    const auto l = line(key);
    return l && l->value(QStringLiteral("vid_tov")).toInt() == 1;
}

void InvoiceRecord::ReCalcTablCena() {
    db::Connection& c = connection();
    db::Transaction tr(c);
    db::Query q(
        QStringLiteral("SELECT ID, id_tovar, kolvo, ndsStavka, COALESCE(vid_tov,0) FROM %1 WHERE %2 ORDER BY ID")
            .arg(spec().workTable, workWhere()),
        c);
    q.exec();
    struct Row {
        int key, id;
        double kolvo, rate;
        bool product;
    };
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble(),
                        q.value(4).toInt() == 1});
    q.raw().finish();
    for (const Row& r : rows) {
        const double price = r.product ? productPrice(r.id) : GetPrice(r.id, priceType(), date(), c);
        const double summa = r.kolvo * price;
        double rate = r.rate;
        double nds = 0;
        if (vatMode() == 1) {
            rate = r.product ? GetProductNDSStavka(r.id, c) : GetNDSStavka(r.id, c);
            nds = lineVat(summa, rate);
        }
        updateLine(r.key, {{QStringLiteral("cena"), price},
                           {QStringLiteral("summa"), summa},
                           {QStringLiteral("ndsStavka"), rate},
                           {QStringLiteral("ndsSumma"), nds}});
    }
    tr.commit();
    markChanged();
}

} // namespace lv
