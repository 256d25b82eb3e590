/*
 * Keeps services out of goods transfers. Adding and replacing ask goodsRefusal() first, a multiple
 * choice goes through dropServices(), and validateKind() looks over the stored lines once more.
 * The edits return the refusal text, or an empty string when there is nothing to refuse, and a
 * refused edit leaves the line as it was.
 */
#include "core/documents/TransferRecord.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/services/Selection.h"

namespace lv {

const QString TransferRecord::kServiceRefused = QStringLiteral("Нельзя ввести перемещение услуги!");
const QString TransferRecord::kNegativeQuantity = QStringLiteral("Количество не может быть отрицательным!");

TransferRecord::TransferRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Perem), c) {}

QString TransferRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Service ? kServiceRefused : QString();
}

QString TransferRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    addLine({{QStringLiteral("id_tovar"), goods}, {QStringLiteral("kolvo"), 1.0}});
    return {};
}

QString TransferRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    if (!line(key))
        return {};
    // Goods and quantity change in one update: a line of 7 units becomes 1 unit of the new goods.
    updateLine(key, {{QStringLiteral("id_tovar"), goods}, {QStringLiteral("kolvo"), 1.0}});
    return {};
}

QString TransferRecord::editLine(int key, const QString& field, double value) {
    // Another field, or a key with no line, stores nothing and still returns an empty string.
    if (field != QLatin1String("kolvo") || !line(key))
        return {};
    if (value < 0)
        return kNegativeQuantity;
    updateLine(key, {{QStringLiteral("kolvo"), value}});
    return {};
}

QString TransferRecord::dropServices(int code) {
    return deleteSelectedOfGoodsKind(code, vidnom::Service, connection()) > 0 ? kServiceRefused : QString();
}

// Joins the lines to the goods as they are now and names the first service by line ID after a
// carriage return, so several services are reported one at a time.
QString TransferRecord::validateKind() const {
    const QString name = db::scalar(QStringLiteral("SELECT tTovar.name FROM %1 T INNER JOIN tTovar ON "
                                                   "T.id_tovar=tTovar.ID WHERE T.id_doc=%2 AND tTovar.vid_nom=%3 "
                                                   "ORDER BY T.ID LIMIT 1")
                                        .arg(linesTable())
                                        .arg(id())
                                        .arg(vidnom::Service),
                                    {}, connection())
                             .toString();
    return name.isEmpty() ? QString() : kServiceRefused + QLatin1Char('\r') + name;
}

} // namespace lv
