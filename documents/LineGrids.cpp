/*
 * Builds the SELECT for a goods document's lines and the column list that displays its result.
 * Both halves ask the same working-copy test, so the key aliases and the hidden key columns agree
 * as long as they are made for the same state of the record. The key columns come first, then the
 * priced or the quantity columns, which match the field strings passed in as `columns`. The column
 * names repeat the aliases of the statement, so the two have to be changed together.
 */
#include "documents/LineGrids.h"

#include "core/documents/BaseDocument.h"
#include "core/documents/DocumentRecord.h"
#include "core/util/Format.h"

namespace lv::documents {

namespace {

bool onWorkingCopy(const DocumentRecord& r) {
    return r.linesTable() == r.entry().workTable;
}

bool takesMadeProducts(const DocumentRecord& r) {
    return r.entry().lineColumns.contains(QStringLiteral("vid_tov"));
}

} // namespace

// `doc` lands right after "T1.id_doc=", which lets one placeholder carry a further condition:
// AfterLine yields "T1.id_doc=:pLinesDoc AND T1.ID>:pAfterLine ORDER BY T1.ID". For both bound
// kinds the caller must bind the names before running the text.
QString linesGridSql(const DocumentRecord& r, const QString& columns, LinesOf which) {
    // The lines after one are read at every scan: a text of its own per
    // kind, the document bound, kept prepared.
    const QString doc = which == LinesOf::AfterLine       ? QStringLiteral(":pLinesDoc AND T1.ID>:pAfterLine")
                        : which == LinesOf::BoundDocument ? QStringLiteral(":pLinesDoc")
                                                          : QString::number(r.id());
    const QString keys =
        onWorkingCopy(r) ? QStringLiteral("T1.ID as idStrTMP, T1.ID_Str_tab") : QStringLiteral("T1.ID as idStr");
    if (takesMadeProducts(r))
        return QStringLiteral("SELECT %1, T1.id_tovar as idTov, tTovar.kod, %2 as TovarName, %3, "
                              "COALESCE(T1.vid_tov,0) as VT %4 WHERE T1.id_doc=%5 ORDER BY T1.ID")
            .arg(keys, lineNameSql(), columns, linesWithProductsFrom(r.linesTable()), doc);
    // The joins start from the lines table, so a line with no goods row stays in the result with
    // NULL code and name.
    return QStringLiteral("SELECT %1, tTovar.ID as idTov, tTovar.kod, tTovar.Name as TovarName, %2 FROM (%3 T1 LEFT "
                          "JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID WHERE "
                          "T1.id_doc=%4 ORDER BY T1.ID")
        .arg(keys, columns, r.linesTable(), doc);
}

GridColumns linesGridKeys(const DocumentRecord& r, int nameWidth) {
    GridColumns c;
    if (onWorkingCopy(r)) {
        c.push_back({QStringLiteral("idStrTMP"), {}, 0, {}, true});
        c.push_back({QStringLiteral("ID_Str_tab"), {}, 0, {}, true});
    } else {
        c.push_back({QStringLiteral("idStr"), {}, 0, {}, true});
    }
    c.push_back({QStringLiteral("idTov"), {}, 0, {}, true});
    c.push_back({QStringLiteral("kod"), QStringLiteral("Код"), 8});
    c.push_back({QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), nameWidth});
    return c;
}

// The VAT columns are always added and merely hidden when the mode is not 1, so column positions
// do not depend on VAT. The mode is read here once: after it changes, the list has to be built
// again.
void addPricedColumns(const DocumentRecord& r, GridColumns& c) {
    const bool vat = r.vatMode() == 1;
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 8, QStringLiteral("#0.000")});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter});
    c.push_back({QStringLiteral("cena"), QStringLiteral("Цена"), 10, kMoneyFormat});
    c.push_back({QStringLiteral("summa"), QStringLiteral("Сумма"), 10, kMoneyFormat});
    c.push_back({QStringLiteral("ndsStavka"), QStringLiteral("НДС, %"), 10, QStringLiteral("#0.##"), !vat});
    c.push_back({QStringLiteral("ndsSumma"), QStringLiteral("Сумма НДС"), 10, kMoneyFormat, !vat});
}

void addMadeProductColumn(GridColumns& c) {
    c.push_back({QStringLiteral("VT"), {}, 0, {}, true});
}

void addQuantityColumns(GridColumns& c) {
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 10, QStringLiteral("#0.000")});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 8, {}, false, false, Qt::AlignCenter});
}

} // namespace lv::documents
