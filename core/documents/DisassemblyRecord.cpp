/*
 * Limits the lines of a disassembly to made products: addProduct checks that the production-order
 * line exists before adding it, and quantity is the one field that can be edited. A returned text
 * is the refusal to show; calls that are simply ignored return an empty one, just as success does.
 */
#include "core/documents/DisassemblyRecord.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"

namespace lv {

const QString DisassemblyRecord::kNoProduct = QStringLiteral("Изделие не найдено!");

DisassemblyRecord::DisassemblyRecord(db::Connection& c) : DocumentRecord(docSpec(kind::DisasPRM), c) {}

QString DisassemblyRecord::addProduct(int orderLine) {
    if (!db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE ID=%1").arg(orderLine), {}, connection())
             .isValid())
        return kNoProduct;
    addLine({{QStringLiteral("id_prod"), orderLine}, {QStringLiteral("kolvo"), 1.0}});
    return {};
}

QString DisassemblyRecord::addGoods(int) {
    return kNoProduct;
}

// Leaves the line as it is and, unlike addGoods, gives no message.
QString DisassemblyRecord::replaceGoods(int, int) {
    return {};
}

QString DisassemblyRecord::editLine(int key, const QString& field, double value) {
    return field == QLatin1String("kolvo") ? setQuantity(key, value) : QString();
}

QString DisassemblyRecord::saveLogText(bool created) const {
    // The log has always named a stored disassembly in capitals.
    return created ? logText(entry().logSaveText, QStringLiteral(" СОЗДАН"))
                   : logText(entry().logOpenText, QStringLiteral(" сохранен"));
}

} // namespace lv
