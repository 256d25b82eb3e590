/*
 * Checks document lines before they are kept: that a named goods item or made product exists, that
 * a quantity is above 0 where the kind needs it, and that numbers fit their column's limit. A
 * kind's spec is first turned into LineItems, which says what column names the item and what table
 * to look in; the item checks all take that description. Lines already in a table go through
 * firstLineFault, while values not yet written go through missingLineItem and saneLineValues.
 * Number limits come from the posting code, so both places refuse the same sizes.
 */
#include "core/documents/LineCheck.h"

#include "core/db/Query.h"
#include "core/documents/EditRules.h"
#include "core/kinds/Kinds.h"
#include "core/posting/NumberGuard.h"
#include "core/util/Format.h"

namespace lv {

namespace {

const QString kNoGoods = QStringLiteral("Товар не найден!");
const QString kNoMadeItem = QStringLiteral("Изделие не найдено!");
constexpr int kMadeItem = 1; // vid_tov of a line naming a made product

QString lineName(int number, const QString& name) {
    return name.isEmpty() ? QStringLiteral("Строка %1").arg(number) : name;
}

// The two tables have separate IDs, so the same number can exist in one and not in the other;
// `made` must be settled before the lookup.
bool itemExists(bool made, int id, db::Connection& c) {
    // Asked for every line a till scans: prepared once per connection.
    return db::cachedScalar(made ? QStringLiteral("SELECT 1 FROM tPRMDocSakTab WHERE ID=:pID")
                                 : QStringLiteral("SELECT 1 FROM tTovar WHERE ID=:pID"),
                            {{":pID", id}}, c)
        .isValid();
}

} // namespace

// Only floating-point values are tested; an int, a string or a null passes without a look at the
// column's limit.
bool isSaneValue(const QString& column, const QVariant& v) {
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return true;
    return isSaneNumber(v.toDouble(), posting::numberLimit(column));
}

bool saneLineValues(const db::ColumnValues& values) {
    for (const auto& [column, v] : values)
        if (!isSaneValue(column, v))
            return false;
    return true;
}

// A kind whose lines are all made products is settled first, so id_tovar and vid_tov are looked at
// only for the others. With neither, the column stays empty and the item checks are skipped.
LineItems lineItemsOf(const DocSpec& entry) {
    LineItems items;
    if (entry.madeProductLines) {
        items.column = QStringLiteral("id_prod");
        items.madeProductsOnly = true;
    } else if (entry.lineColumns.contains(QStringLiteral("id_tovar"))) {
        items.column = QStringLiteral("id_tovar");
        items.madeItemLines = entry.lineColumns.contains(QStringLiteral("vid_tov"));
    }
    items.positiveQuantity = entry.kind == kind::Spisan || entry.kind == kind::Raschod;
    return items;
}

QString firstLineFault(const QString& table, int docId, const LineItems& items, db::Connection& c) {
    // Both checks' reads in one round trip to a server.
    db::Read numbers = posting::numberFaultRead(table, docId, false, c);
    // Sent before the item query and read only at the end, so an item or quantity fault on any
    // line is told ahead of a number fault.
    numbers.send();
    if (!items.column.isEmpty()) {
        // Every save asks it: prepared once per connection.
        db::CachedQuery q(QStringLiteral("SELECT T.%1, %2, %3, G.ID, G.name, P.ID, P.name_prod FROM %4 T "
                                         "LEFT JOIN tTovar G ON G.ID=T.%1 LEFT JOIN tPRMDocSakTab P ON P.ID=T.%1 "
                                         "WHERE T.id_doc=:pDoc ORDER BY T.ID")
                              .arg(items.column,
                                   items.madeItemLines ? QStringLiteral("T.vid_tov") : QStringLiteral("0"),
                                   items.positiveQuantity ? QStringLiteral("T.kolvo") : QStringLiteral("1"), table),
                          c);
        // Columns the kind lacks are replaced by constants: 0 for vid_tov makes the line goods,
        // and 1 for kolvo lets the quantity test pass.
        q->exec({{":pDoc", docId}});
        for (int number = 1; q->next(); ++number) {
            const bool made = items.madeProductsOnly || q->value(1).toInt() == kMadeItem;
            // Both tables are joined on the same ID, so both may match; the line's own type picks
            // which one counts. A null ID means the join found nothing.
            const QVariant found = made ? q->value(5) : q->value(3);
            const QString name = (made ? q->value(6) : q->value(4)).toString();
            QString fault;
            if (found.isNull())
                fault = made ? kNoMadeItem : kNoGoods;
            else if (!(q->value(2).toDouble() > 0))
                fault = doctext::kQuantityNotPositive;
            // A missing item has no name either, so the third line is told as "Товар не
            // найден!\rСтрока 3".
            if (!fault.isEmpty())
                return fault + QLatin1Char('\r') + lineName(number, name);
        }
    }
    return posting::numberFault(numbers, table, false, c);
}

namespace {
// The goods or made product a line's values name: its ID (invalid: none) and
// whether it is a made product.
std::pair<QVariant, bool> lineItemOf(const LineItems& items, const db::ColumnValues& values) {
    // Stays invalid when no value names the item column, which callers take as nothing to check.
    // An ID of 0 is valid and is looked up.
    QVariant item;
    bool made = items.madeProductsOnly;
    for (const auto& [column, v] : values) {
        if (column.compare(items.column, Qt::CaseInsensitive) == 0)
            item = v;
        else if (items.madeItemLines && column.compare(QLatin1String("vid_tov"), Qt::CaseInsensitive) == 0)
            made = v.toInt() == kMadeItem;
    }
    return {item, made};
}
} // namespace

QString missingLineItem(const LineItems& items, const db::ColumnValues& values, db::Connection& c) {
    if (items.column.isEmpty())
        return {};
    const auto [item, made] = lineItemOf(items, values);
    if (!item.isValid() || itemExists(made, item.toInt(), c))
        return {};
    return made ? kNoMadeItem : kNoGoods;
}

QString lineItemName(const LineItems& items, const db::ColumnValues& values, db::Connection& c) {
    if (items.column.isEmpty())
        return {};
    const auto [item, made] = lineItemOf(items, values);
    if (!item.isValid())
        return {};
    return db::scalar(made ? QStringLiteral("SELECT name_prod FROM tPRMDocSakTab WHERE ID=:pID")
                           : QStringLiteral("SELECT name FROM tTovar WHERE ID=:pID"),
                      {{":pID", item.toInt()}}, c)
        .toString();
}

} // namespace lv
