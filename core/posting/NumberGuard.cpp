// The numbers of a document checked before its posting writes anything: a
// value no column can hold (infinite, beyond what the column keeps, a text,
// an empty quantity or price) would otherwise land in the registers and spoil
// every balance after it.
#include "core/posting/NumberGuard.h"

#include "core/posting/PostingRun.h"

#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/kinds/DocKinds.h"
#include "core/util/Format.h"

#include <functional>
#include <map>

namespace lv::posting {

namespace {

enum class Use { Quantity, Price, Money };

Use useOf(const QString& column) {
    if (column.compare(QLatin1String("kolvo"), Qt::CaseInsensitive) == 0)
        return Use::Quantity;
    if (column.startsWith(QLatin1String("cena"), Qt::CaseInsensitive))
        return Use::Price;
    return Use::Money;
}

// A line's quantity and price are never empty: SQLite keeps a NaN written
// into a column as NULL, and an empty one would reach the registers as NULL.
// Other numbers (a planned sale price, a VAT sum) may be empty.
bool mustHaveValue(const QString& column) {
    return column.compare(QLatin1String("kolvo"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("cena"), Qt::CaseInsensitive) == 0;
}

// "не указано количество" for an empty quantity, "не указана цена" for a price.
QString emptyText(const QString& column) {
    return useOf(column) == Use::Quantity ? QStringLiteral("не указано количество") : QStringLiteral("не указана цена");
}

double limitOf(Use u) {
    switch (u) {
    case Use::Quantity:
        return kMaxQuantity;
    case Use::Price:
        return kMaxPrice;
    case Use::Money:
        return kMaxMoney;
    }
    return kMaxMoney;
}

QString limitParam(Use u) {
    switch (u) {
    case Use::Quantity:
        return QStringLiteral(":pMaxQuantity");
    case Use::Price:
        return QStringLiteral(":pMaxPrice");
    case Use::Money:
        return QStringLiteral(":pMaxMoney");
    }
    return {};
}

// What a user calls a column in a message.
QString captionOf(const QString& column) {
    static const std::map<QString, const char*> captions = {
        {QStringLiteral("kolvo"), "количество"},
        {QStringLiteral("cena"), "цена"},
        {QStringLiteral("cenar"), "цена"},
        {QStringLiteral("summa"), "сумма"},
        {QStringLiteral("summadoc"), "сумма"},
        {QStringLiteral("summa_nul"), "сумма"},
        {QStringLiteral("ndssumma"), "сумма НДС"},
        {QStringLiteral("ndssummadoc"), "сумма НДС"},
        {QStringLiteral("ndsstavka"), "ставка НДС"},
        {QStringLiteral("sumoplata"), "сумма оплаты"},
        {QStringLiteral("summsk"), "сумма скидки"},
        {QStringLiteral("sum_skd"), "сумма скидки"},
        {QStringLiteral("procentsk"), "процент скидки"},
        {QStringLiteral("skidka"), "скидка"},
        {QStringLiteral("predoplata"), "предоплата"},
    };
    const auto it = captions.find(column.toLower());
    return it != captions.end() ? QString::fromUtf8(it->second) : column;
}

// The checking statement of one table on one connection: the first row of the
// document (its header, or its lines by id_doc) that holds a number its column
// cannot, with the line's place in the document and what the line is.
struct Guard {
    QString sql;
    QStringList columns;   // the number columns, in the order selected
    std::vector<Use> uses; // the limit parameters the statement binds
    bool priced = false;   // kolvo and cena: their product is a sum too
};

const Guard& guardFor(const QString& table, bool header, db::Connection& c) {
    thread_local std::map<QString, Guard> guards;
    const QString key = c.name() + QLatin1Char('/') + table;
    auto it = guards.find(key);
    if (it != guards.end())
        return it->second;

    Guard g;
    // The columns the database has: an older structure may lack some.
    const QStringList present = db::columnNames(table, c);
    const auto has = [&](const char* col) { return present.contains(QLatin1String(col), Qt::CaseInsensitive); };
    QStringList bad;
    if (const db::schema::Table* t = db::schema::table(table)) {
        for (const db::schema::Column& col : t->columnsAt(db::schema::kVersion)) {
            if (col.type != db::schema::Type::Float || !present.contains(col.name, Qt::CaseInsensitive))
                continue;
            const Use u = useOf(col.name);
            g.columns << col.name;
            if (std::find(g.uses.begin(), g.uses.end(), u) == g.uses.end())
                g.uses.push_back(u);
            const QString insane = db::notSaneNumber(QStringLiteral("T.") + col.name, limitParam(u), c);
            bad << (mustHaveValue(col.name) ? QStringLiteral("T.%1 IS NULL OR %2").arg(col.name, insane) : insane);
        }
    }
    g.priced = g.columns.contains(QStringLiteral("kolvo")) && g.columns.contains(QStringLiteral("cena"));
    if (g.priced) {
        bad << QStringLiteral("ABS(T.kolvo * T.cena) > :pMaxMoney");
        if (std::find(g.uses.begin(), g.uses.end(), Use::Money) == g.uses.end())
            g.uses.push_back(Use::Money);
    }
    if (!bad.isEmpty()) {
        QString name = QStringLiteral("''");
        if (table == QLatin1String("tPRMDocSakTab"))
            name = QStringLiteral("T.name_prod");
        else if (table == QLatin1String("tTabDisasPRM"))
            name = QStringLiteral("(SELECT name_prod FROM tPRMDocSakTab WHERE ID=T.id_prod)");
        else if (has("id_tovar") && has("vid_tov"))
            // A sale's or a return's line of kind 1 is a produced item.
            name =
                QStringLiteral("CASE WHEN T.vid_tov=1 THEN (SELECT name_prod FROM tPRMDocSakTab WHERE ID=T.id_tovar) "
                               "ELSE (SELECT name FROM tTovar WHERE ID=T.id_tovar) END");
        else if (has("id_tovar"))
            name = QStringLiteral("(SELECT name FROM tTovar WHERE ID=T.id_tovar)");
        const QString place =
            header ? QStringLiteral("0")
                   : QStringLiteral("(SELECT COUNT(*) FROM %1 X WHERE X.id_doc=T.id_doc AND X.ID<=T.ID)").arg(table);
        // The first bad row is the first read: without a LIMIT, which would
        // let a server's plan made without statistics (a table just filled)
        // walk the whole table in ID order to find none.
        g.sql = QStringLiteral("SELECT %1, %2, T.%3 FROM %4 T WHERE T.%5=:pID AND (%6) ORDER BY T.ID")
                    .arg(place, name, g.columns.join(QStringLiteral(", T.")), table,
                         header ? QStringLiteral("ID") : QStringLiteral("id_doc"), bad.join(QStringLiteral(" OR ")));
    }
    return guards.emplace(key, std::move(g)).first->second;
}

QString shown(const QVariant& v) {
    const int type = v.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return QLatin1Char('"') + v.toString().left(40) + QLatin1Char('"');
    const double d = v.toDouble();
    if (std::isnan(d))
        return QStringLiteral("не число");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    return QString::number(d, 'g', 6).replace(QLatin1Char('.'), kDecimalSeparator);
}

bool badValue(const QVariant& v, double limit) {
    if (v.isNull())
        return false; // an empty quantity or price is told apart (emptyColumn)
    const int type = v.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return true;
    return !isSaneNumber(v.toDouble(), limit);
}

} // namespace

double numberLimit(const QString& column) {
    return limitOf(useOf(column));
}

namespace {

// "<caption>: <value>" for the first of the guard's columns (their values
// through `value`, in the guard's order) that its column cannot hold, then for
// a quantity × price beyond a sum; "" when `always` is false and every value
// fits. With `always` (the statement found the row bad) the product is named
// when no single value is.
QString badColumnText(const Guard& g, const std::function<QVariant(int)>& value, bool always) {
    for (int i = 0; i < g.columns.size(); ++i) {
        const QVariant v = value(i);
        if (badValue(v, limitOf(useOf(g.columns[i]))))
            return captionOf(g.columns[i]) + QStringLiteral(": ") + shown(v);
    }
    if (!g.priced)
        return {};
    const double product = value(static_cast<int>(g.columns.indexOf(QStringLiteral("kolvo")))).toDouble() *
                           value(static_cast<int>(g.columns.indexOf(QStringLiteral("cena")))).toDouble();
    if (always || !isSaneNumber(product, kMaxMoney))
        return QStringLiteral("количество × цена: ") + shown(product);
    return {};
}

// The first quantity or price of the row that is empty, told as
// "не указана цена"; "" when none is.
QString emptyColumnText(const Guard& g, const std::function<QVariant(int)>& value) {
    for (int i = 0; i < g.columns.size(); ++i)
        if (mustHaveValue(g.columns[i]) && value(i).isNull())
            return emptyText(g.columns[i]);
    return {};
}

QString faultText(const QString& where, const QString& what) {
    return where + QStringLiteral(" (") + what + QStringLiteral(")!\rКоличество и цена не могут превышать ") +
           formatFloat(QStringLiteral("#,##0"), kMaxQuantity) + QStringLiteral(", суммы ") +
           formatFloat(QStringLiteral("#,##0"), kMaxMoney) + QStringLiteral(" по модулю.");
}

const QString kHeaderPlace = QStringLiteral("Недопустимое значение в документе");

} // namespace

db::Read numberFaultRead(const QString& table, int id, bool header, db::Connection& c) {
    const Guard& g = guardFor(table, header, c);
    if (g.sql.isEmpty())
        return {};
    db::ParamList params{{QStringLiteral(":pID"), id}};
    for (Use u : g.uses)
        params.emplace_back(limitParam(u), limitOf(u));
    return db::Read(c, g.sql, std::move(params));
}

QString numberFault(const QString& table, int id, bool header, db::Connection& c) {
    db::Read read = numberFaultRead(table, id, header, c);
    return numberFault(read, table, header, c);
}

QString numberFault(db::Read& read, const QString& table, bool header, db::Connection& c) {
    if (read.isNull())
        return {};
    const Guard& g = guardFor(table, header, c);
    db::Rows q = read.take();
    if (!q->next())
        return {};

    const auto value = [&](int i) { return q->value(2 + i); };
    const QString line =
        QStringLiteral("Строка %1").arg(q->value(0).toInt()) +
        (q->value(1).toString().isEmpty() ? QString()
                                          : QStringLiteral(" (") + q->value(1).toString() + QLatin1Char(')'));
    // An empty quantity or price is said as such: no limit was passed.
    if (const QString empty = emptyColumnText(g, value); !empty.isEmpty())
        return (header ? kHeaderPlace : line) + QStringLiteral(": ") + empty + QLatin1Char('!');
    const QString what = badColumnText(g, value, true);
    return faultText(header ? kHeaderPlace : line + QStringLiteral(": недопустимое значение"), what);
}

QString headerNumberFault(const QString& table, const std::function<QVariant(const QString&)>& field,
                          db::Connection& c) {
    const Guard& g = guardFor(table, true, c);
    if (g.sql.isEmpty())
        return {};
    const QString what = badColumnText(
        g, [&](int i) { return field(g.columns[i]); }, false);
    return what.isEmpty() ? QString() : faultText(kHeaderPlace, what);
}

QString lineValuesFault(const QString& table, int number, const std::function<QString()>& itemName,
                        const std::function<QVariant(const QString&)>& field, db::Connection& c) {
    const Guard& g = guardFor(table, false, c);
    if (g.sql.isEmpty())
        return {};
    const QString what = badColumnText(
        g, [&](int i) { return field(g.columns[i]); }, false);
    if (what.isEmpty())
        return {};
    const QString name = itemName();
    return faultText(QStringLiteral("Строка %1").arg(number) +
                         (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')')) +
                         QStringLiteral(": недопустимое значение"),
                     what);
}

namespace {

// "<kind> №<number> от <date> не проведен!": a group posting shows the
// message alone, so it names the document.
QString notPostedDocument(PostingRun& p) {
    QString name = db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=%1").arg(p.kind), {}, p.c).toString();
    if (name.trimmed().isEmpty())
        name = content::builtInDocKindName(p.kind);
    return p.notPosted(name + QStringLiteral(" №"));
}

bool refuse(PostingRun& p, const QString& fault) {
    return p.fail(fault + QLatin1Char('\r') + notPostedDocument(p));
}

} // namespace

QStringList numberedLineTables(int kind) {
    QStringList lines;
    if (const QString t = GetDocTabTableName(kind); !t.isEmpty())
        lines << t;
    if (kind == kind::ZakPro)
        lines << QStringLiteral("tPRMDocSakMat");
    return lines;
}

bool checkNumbers(PostingRun& p) {
    // The header was read whole before: its values are checked as they were read.
    const QString fault = headerNumberFault(
        GetDocTableName(p.kind), [&](const QString& col) { return p.h.field(col); }, p.c);
    if (!fault.isEmpty())
        return refuse(p, fault);
    for (auto& [table, read] : p.reads.lineNumbers)
        if (const QString lineFault = numberFault(read, table, false, p.c); !lineFault.isEmpty())
            return refuse(p, lineFault);
    return true;
}

} // namespace lv::posting
