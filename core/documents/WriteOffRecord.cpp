/*
 * Keeps services and unknown goods off a write-off and can fill its lines from a transfer. Adding
 * and replacing pass goodsRefusal() and then leave the writing to DocumentRecord.
 * fillFromTransfer() instead copies rows straight into the working table with SQL, so it counts
 * them and marks the document changed itself.
 */
#include "core/documents/WriteOffRecord.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"

namespace lv {

const QString WriteOffRecord::kServiceRefused = QStringLiteral("Нельзя ввести списание услуги!");

WriteOffRecord::WriteOffRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Spisan), c) {}

QString WriteOffRecord::goodsRefusal(int goods) const {
    switch (goodsKind(goods, connection())) {
    case vidnom::Service:
        return kServiceRefused;
    case vidnom::Missing:
        return QStringLiteral("Товар не найден!");
    default:
        return {};
    }
}

QString WriteOffRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    return DocumentRecord::addGoods(goods);
}

QString WriteOffRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    return DocumentRecord::replaceGoods(key, goods);
}

int WriteOffRecord::fillFromTransfer(int transfer, bool replace) {
    if (isReadOnly())
        return 0;
    db::Connection& c = connection();
    db::Transaction tr(c);
    const int id = lineTargetId();
    if (replace)
        removeAllLines();
    // Counted after the removal, so only copied rows make the difference: replacing 5 lines with 3
    // gives 3 - 0 = 3, appending 3 to 5 gives 8 - 5 = 3.
    const int before = lineCount();
    db::exec(QStringLiteral("INSERT INTO %1 (ID_Str_tab, id_doc, id_tovar, kolvo, Modific) SELECT 0, %2, id_tovar, "
                            "kolvo, 1 FROM tTabPerem WHERE id_doc=%3 ORDER BY ID")
                 .arg(entry().workTable)
                 .arg(id)
                 .arg(transfer),
             {}, c);
    const int added = lineCount() - before;
    tr.commit();
    if (added > 0)
        markChanged();
    return added;
}

} // namespace lv
