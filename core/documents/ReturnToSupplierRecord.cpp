/*
 * Ties a return to a supplier to the receipt it is based on. The link is a reference stored with a
 * text that receiptText builds from the receipt's row, and an empty text is the sign that the
 * receipt is gone: loaded() then drops the link, and setBaseReceipt refuses it. When asked to
 * fill, setBaseReceipt also copies the receipt's lines and header values in the same transaction
 * as the link.
 */
#include "core/documents/ReturnToSupplierRecord.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"

namespace lv {

namespace {

const QString kBase = QStringLiteral("id_DocOsn");

} // namespace

ReturnToSupplierRecord::ReturnToSupplierRecord(db::Connection& c) : PricedRecord(docSpec(kind::VzrPost), c) {}

void ReturnToSupplierRecord::newDefaults() {
    setCashDesk(0);
    setValue(QStringLiteral("SumOplata"), 0.0);
    setRef(kBase, 0, QString());
}

void ReturnToSupplierRecord::loaded(const QSqlRecord& row) {
    setCashDesk(row.value(QStringLiteral("id_kassa")).toInt());
    // A base receipt deleted meanwhile is dropped from the document.
    const int base = row.value(kBase).toInt();
    const QString text = base > 0 ? receiptText(base) : QString();
    setRef(kBase, text.isEmpty() ? 0 : base, text);
}

// The text of an existing receipt starts with a fixed prefix and is never empty, so callers can
// use emptiness as the test for a missing receipt.
QString ReturnToSupplierRecord::receiptText(int receipt) const {
    db::Query q(QStringLiteral("SELECT numdoc, dt_doc FROM tDocPrichod WHERE ID=%1").arg(receipt), connection());
    q.exec();
    if (!q.next())
        return {};
    return QStringLiteral("ОСН.: Док.пост. № ") + q.value(0).toString() + QStringLiteral(" от ") +
           formatDate(db::fromDbDateTime(q.value(1))) + QStringLiteral(" г.");
}

bool ReturnToSupplierRecord::setBaseReceipt(int receipt, bool fill) {
    const QString text = receiptText(receipt);
    // Checked before anything is touched, so a refusal leaves link, lines and header alone. A
    // read-only document is refused as well.
    if (text.isEmpty() || isReadOnly())
        return false;
    db::Connection& c = connection();
    db::Transaction tr(c);
    setRef(kBase, receipt, text);
    if (fill) {
        removeAllLines();
        // The amounts are taken as the receipt stored them, not priced again, so later price
        // changes do not reach the return.
        db::exec(QStringLiteral("INSERT INTO %1 (ID_Str_tab, id_doc, id_tovar, kolvo, cena, summa, ndsStavka, "
                                "ndsSumma, Modific) SELECT 0, %2, id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma, 1 "
                                "FROM tTabPrichod WHERE id_doc=%3 ORDER BY ID")
                     .arg(entry().workTable)
                     .arg(lineTargetId())
                     .arg(receipt),
                 {}, c);
        // Left joins: a supplier, warehouse or project deleted meanwhile is
        // left empty for the user to choose, the rest is taken all the same.
        db::Query h(QStringLiteral("SELECT T1.ndsSummaDoc, T1.ndsInSumma, T1.id_kontra, K.name, T1.id_sklad, S.name, "
                                   "T1.id_proect, P.name, T1.id_typeCena, C.name FROM (((tDocPrichod T1 LEFT JOIN "
                                   "tKontra K ON K.ID=T1.id_kontra) LEFT JOIN tSklad S ON S.ID=T1.id_sklad) LEFT JOIN "
                                   "tProect P ON P.ID=T1.id_proect) LEFT JOIN tTypeCena C ON C.ID=T1.id_typeCena "
                                   "WHERE T1.ID=%1")
                        .arg(receipt),
                    c);
        h.exec();
        if (h.next()) {
            setValue(QStringLiteral("ndsInSumma"), h.value(1).toInt());
            if (h.value(0).toDouble() > 0)
                setVatMode(1);
            // Each reference takes two neighbouring columns, the ID at idAt and the joined name
            // after it: for id_sklad these are 4 and 5. A NULL name means that the join found no
            // row, and the reference becomes 0 with an empty name. Changing the order of the
            // SELECT list means changing these indexes too.
            const auto take = [&](const QString& column, int idAt) {
                const bool exists = !h.value(idAt + 1).isNull();
                setRef(column, exists ? h.value(idAt).toInt() : 0, exists ? h.value(idAt + 1).toString() : QString());
            };
            take(QStringLiteral("id_kontra"), 2);
            take(QStringLiteral("id_sklad"), 4);
            take(QStringLiteral("id_proect"), 6);
            take(QStringLiteral("id_typeCena"), 8);
        }
        h.finish();
        markChanged();
    }
    tr.commit();
    return true;
}

QString ReturnToSupplierRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? doctext::kProductRefused : QString();
}

} // namespace lv
