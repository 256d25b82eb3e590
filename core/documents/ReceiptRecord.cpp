#include "core/documents/ReceiptRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/services/Parts.h"
#include "core/services/Prices.h"
#include "core/util/Rounding.h"

namespace lv {

const QString ReceiptRecord::kProductRefused = doctext::kProductRefused;
const QString ReceiptRecord::kNoQuantity = QStringLiteral("Сначала укажите количество!");
const QString ReceiptRecord::kNoPriceType = QStringLiteral("Необходимо указать тип цен!");

ReceiptRecord::ReceiptRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Prichod), c) {
    m_planning.saleType = GetDefOption(gUser.ID, defopt::TypeCenaRaschod, c);
    m_planning.date = QDateTime::currentDateTime();
}

void ReceiptRecord::newDefaults() {
    setCashDesk(gDefKassa);
    setValue(QStringLiteral("SumOplata"), 0.0);
    setValue(QStringLiteral("NumPart"), 0);
}

void ReceiptRecord::loaded(const QSqlRecord& row) {
    setCashDesk(row.value(QStringLiteral("id_kassa")).toInt());
    m_planning.date = db::dayStart(date().date());
}

void ReceiptRecord::beforeWrite(QVariantMap& header, const QDateTime& date, bool) {
    // The receipt owns one batch: created with its first save, moved with
    // its supplier and day afterwards.
    const int supplier = header.value(QStringLiteral("id_kontra")).toInt();
    const QDateTime day = db::dayStart(m_batchDay.isValid() ? m_batchDay : date.date());
    int part = header.value(QStringLiteral("NumPart")).toInt();
    if (part < 1) {
        part = NewPart(supplier, day, connection());
        if (part < 1)
            throw db::DbError(db::DbError::Kind::Statement, lastError());
    } else {
        UpdatePart(part, supplier, day, connection());
    }
    header.insert(QStringLiteral("NumPart"), part);
}

// The planned prices come back with the working copy, as CalcCenaR(-2)
// fills them, in the statement that builds it.
void ReceiptRecord::workingCopyColumns(QStringList& columns, QStringList& values, db::ParamList& params) const {
    columns << QStringLiteral("cenaR");
    values << plannedPriceOf(QStringLiteral("L"), -2);
    params = plannedPriceParams();
}

void ReceiptRecord::workingCopyFilled() {
    m_planning.purchaseOnce = false;
}

QString ReceiptRecord::plannedPriceOf(const QString& row, int digit) const {
    if (m_planning.purchaseOnce)
        return row + QStringLiteral(".cena");
    if (m_planning.markup > 0)
        return db::roundSql(row + QStringLiteral(".cena*:pMult"), -digit);
    // The price of the sale price type on the document's date, as GetPrice
    // reads it.
    return QStringLiteral("COALESCE(") +
           priceAtSql(row + QStringLiteral(".id_tovar"), QString::number(m_planning.saleType.ID),
                      QStringLiteral(":pDate")) +
           QStringLiteral(", 0)");
}

db::ParamList ReceiptRecord::plannedPriceParams() const {
    if (m_planning.purchaseOnce)
        return {};
    if (m_planning.markup > 0)
        return {{QStringLiteral(":pMult"), 1 + m_planning.markup / 100}};
    return {{QStringLiteral(":pDate"), date()}};
}

QString ReceiptRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? kProductRefused : QString();
}

double ReceiptRecord::plannedPrice(int goods, double price) const {
    return m_planning.markup > 0 ? price * (1 + m_planning.markup / 100)
                                 : GetPrice(goods, m_planning.saleType.ID, date(), connection());
}

// ---------------------------------------------------------------------------
// Planned prices

void ReceiptRecord::CalcCenaR(int digit) {
    db::Query q(QStringLiteral("UPDATE %1 SET cenaR=%2 WHERE %3")
                    .arg(entry().workTable, plannedPriceOf(entry().workTable, digit), workWhere()),
                connection());
    q.bind(plannedPriceParams()).exec();
    m_planning.purchaseOnce = false;
}

int ReceiptRecord::SetNewCenaR() {
    if (m_planning.saleType.ID <= 0)
        return -1;
    db::Connection& c = connection();
    db::Transaction tr(c);
    db::Query q(
        QStringLiteral("SELECT id_tovar, cenaR FROM %1 WHERE %2 ORDER BY ID").arg(entry().workTable, workWhere()), c);
    q.exec();
    std::vector<std::pair<int, double>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), q.value(1).toDouble());
    q.finish();
    int count = 0;
    for (const auto& [goods, planned] : rows) {
        if (planned <= 0 || planned == GetPrice(goods, m_planning.saleType.ID, m_planning.date, c))
            continue;
        SetPrice(goods, m_planning.saleType.ID, planned, m_planning.date, c);
        ++count;
    }
    tr.commit();
    return count;
}

int ReceiptRecord::setPurchasePrices() {
    const int type = priceType();
    if (type <= 0)
        return -1;
    db::Connection& c = connection();
    const QDateTime day = db::dayStart(date().date());
    db::Transaction tr(c);
    db::Query q(QStringLiteral("SELECT id_tovar, cena FROM %1 WHERE %2 ORDER BY ID").arg(linesTable(), workWhere()), c);
    q.exec();
    std::vector<std::pair<int, double>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), roundTo(q.value(1).toDouble(), 2));
    q.finish();
    int count = 0;
    for (const auto& [goods, price] : rows) {
        if (price <= 0 || price == GetPrice(goods, type, day, c))
            continue;
        SetPrice(goods, type, price, day, c);
        ++count;
    }
    tr.commit();
    return count;
}

void ReceiptRecord::ReCalcTablCena() {
    // The planned prices follow a markup; without one they stay.
    repriceLines(*this, [this](const QSqlRecord& line, double price, db::ColumnValues& v) {
        v.emplace_back(QStringLiteral("cenaR"), m_planning.markup > 0 ? price * (1 + m_planning.markup / 100)
                                                                      : line.value(QStringLiteral("cenaR")).toDouble());
    });
}

// ---------------------------------------------------------------------------
// Lines

QString ReceiptRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    db::ColumnValues v = pricedNewLine(*this, goods);
    v.emplace_back(QStringLiteral("cenaR"), plannedPrice(goods, documentPrice(*this, goods)));
    addLine(v);
    return {};
}

QString ReceiptRecord::addInvoiceLine(int goods, double kolvo, double price) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const double summa = roundTo(kolvo * price, 2);
    const double rate = vatMode() == 1 ? GetNDSStavka(goods, connection()) : 0;
    addLine({{QStringLiteral("id_tovar"), goods},
             {QStringLiteral("kolvo"), kolvo},
             {QStringLiteral("cena"), price},
             {QStringLiteral("summa"), summa},
             {QStringLiteral("ndsStavka"), rate},
             {QStringLiteral("ndsSumma"), vatOf(summa, rate)},
             {QStringLiteral("cenaR"), plannedPrice(goods, price)}});
    return {};
}

QString ReceiptRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const auto old = line(key);
    if (!old)
        return {};
    db::ColumnValues v = pricedReplacement(*this, *old, goods);
    v.emplace_back(QStringLiteral("cenaR"), plannedPrice(goods, documentPrice(*this, goods)));
    updateLine(key, v);
    return {};
}

QString ReceiptRecord::editLine(int key, const QString& field, double v) {
    const auto old = line(key);
    if (!old)
        return {};
    if (field == QLatin1String("kolvo")) {
        updateLine(key, pricedEdit(*this, *old, field, v == 0 ? 1 : v));
    } else if (field == QLatin1String("cena")) {
        updateLine(key, pricedEdit(*this, *old, field, v));
    } else if (field == QLatin1String("summa")) {
        const double kolvo = old->value(QStringLiteral("kolvo")).toDouble();
        if (roundTo(kolvo, 4) == 0)
            return kNoQuantity;
        updateLine(key, {{QStringLiteral("cena"), roundTo(v / kolvo, 4)},
                         {QStringLiteral("summa"), v},
                         {QStringLiteral("ndsSumma"), vatOf(v, old->value(QStringLiteral("ndsStavka")).toDouble())}});
    } else if (field == QLatin1String("cenaR")) {
        updateLine(key, {{QStringLiteral("cenaR"), v}});
    }
    return {};
}

} // namespace lv
