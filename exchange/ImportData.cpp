/*
 * Turns rows read from a file into goods with their groups, units, properties and prices, or into
 * one receipt for goods already known. GoodsImporter::importRow() works row by row, each in its
 * own transaction: it refuses unfit rows first, then finds or makes what the item refers to, then
 * writes the item. importReceipt() makes no goods; it looks them up and adds all usable rows to a
 * single ReceiptRecord in one transaction. Rows that cannot be used are counted rather than
 * reported as errors, while lack of rights throws.
 */
#include "exchange/ImportData.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/documents/ReceiptRecord.h"
#include "core/params/ParApl.h"
#include "core/posting/NumberGuard.h"
#include "core/services/EventLog.h"
#include "core/services/Numbering.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"
#include "refbooks/GroupTree.h"

#include <cmath>

namespace lv::exchange {

namespace {

const QString kGroups = QStringLiteral("tGroupTovar");
// Goes into the comment of imported goods and is handed over with each new group.
const QString kImported = QStringLiteral("Импорт данных");

// True when every text value fits its column's width (SQLite keeps any
// length; the other programs on the database do not).
bool fitsColumns(const QString& table, const db::ColumnValues& values) {
    // A table the schema does not describe is not checked at all.
    const db::schema::Table* t = db::schema::table(table);
    if (!t)
        return true;
    // Columns unknown to the schema, columns that are not text and those with no width are passed
    // over.
    for (const auto& [name, v] : values) {
        const db::schema::Column* col = t->column(name);
        if (col && col->type == db::schema::Type::Text && col->width > 0 && v.toString().size() > col->width)
            return false;
    }
    return true;
}

// Callers test the result with isValid() to learn whether a row was found. Where a query orders by
// ID, the lowest ID wins among rows with equal keys.
QVariant firstId(const QString& sql, db::Params params, db::Connection& c) {
    return db::scalar(sql, params, c);
}

int createGroup(int parent, const QString& name, db::Connection& c) {
    return refbooks::createGroup(kGroups, parent, GetNewGroupKod(spr::Tovar, c), name, kImported, c);
}

// Parent1..Parent4 of a group; empty when it is gone.
std::optional<std::array<int, 4>> ancestorsOf(int groupId, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT Parent1, Parent2, Parent3, Parent4 FROM tGroupTovar WHERE ID=%1").arg(groupId),
                c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return std::array<int, 4>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
}

// A number of the file as the column it goes to takes it (a quantity, a
// price); nullopt when it is none or beyond what a document holds.
std::optional<double> numberOf(const QString& text, const QString& column) {
    // The limit depends on the target column, so the same text may be accepted as a quantity and
    // refused as a price.
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok || !isSaneNumber(v, posting::numberLimit(column)))
        return std::nullopt;
    return v;
}

} // namespace

// Finds the group a path leads to, makes the missing ones and returns its ID, or 0 for an empty
// path. Writes happen on the caller's connection, so importRow() calls it inside its transaction.
int groupOfPath(const QString& path, db::Connection& c) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList names;
    for (const QString& s : text.split(QLatin1Char('/')))
        if (!s.trimmed().isEmpty())
            names << s.trimmed();
    if (names.isEmpty())
        return 0;
    const QString byName = QStringLiteral("SELECT ID FROM tGroupTovar WHERE ") + db::ci(QStringLiteral("name"), c) +
                           QStringLiteral("=") + db::ci(QStringLiteral(":pNameGr"), c);
    // A single name is searched among the top groups only, those with Parent1=0.
    if (names.size() == 1) {
        const QVariant top =
            firstId(byName + QStringLiteral(" AND Parent1=0 ORDER BY ID"), {{":pNameGr", names[0]}}, c);
        return top.isValid() ? top.toInt() : createGroup(0, names[0], c);
    }

    int parent = 0;
    // Once one name is missing, the rest before the last are made without a search, since a new
    // group has no children yet. For A/B/C/D with B missing, B is made under A and C under B.
    bool making = false;
    for (int i = 0; i < names.size() - 1; ++i) {
        if (!making) {
            const QVariant found = firstId(byName + QStringLiteral(" ORDER BY ID"), {{":pNameGr", names[i]}}, c);
            if (found.isValid()) {
                parent = found.toInt();
                continue;
            }
            making = true;
        }
        parent = createGroup(parent, names[i], c);
    }
    const QString last = names.back();
    // If the parent's row cannot be read, the last group is made at the top level.
    const std::optional<std::array<int, 4>> p = ancestorsOf(parent, c);
    if (!p)
        return createGroup(0, last, c);
    // As an index from 0, k is also the number of ancestors. A top group has 0,0,0,0, so k is 0
    // and its children carry its ID in Parent1. A group with only Parent1 filled gives k=1, and
    // its children carry its ID in Parent2.
    int k = 0; // the first empty ancestor column of the parent, 1..4
    while (k < 4 && (*p)[static_cast<size_t>(k)] != 0)
        ++k;
    if (k == 4)
        return parent; // a fifth-level group takes the goods itself
    // Its children have the parent in column k+1 and nothing after it.
    QString child = byName + QStringLiteral(" AND Parent%1=%2").arg(k + 1).arg(parent);
    // Without this test deeper descendants would match too. With k=3 the parent goes into Parent4
    // and there is no later column to test.
    if (k + 2 <= 4)
        child += QStringLiteral(" AND Parent%1=0").arg(k + 2);
    const QVariant found = firstId(child + QStringLiteral(" ORDER BY ID"), {{":pNameGr", last}}, c);
    return found.isValid() ? found.toInt() : createGroup(parent, last, c);
}

// ---------------------------------------------------------------------------

GoodsImporter::GoodsImporter(int searchMode, int priceTypePost, int priceTypeReal, db::Connection& c)
    : m_searchMode(searchMode), m_priceTypePost(priceTypePost), m_priceTypeReal(priceTypeReal), m_c(c) {}

// Returns 0 when nothing matches. Any mode other than name or article needs both to match, so a
// known name with another article counts as a new item.
int GoodsImporter::findGoods(const QString& name, const QString& article) {
    const QString byName =
        db::ci(QStringLiteral("name"), m_c) + QStringLiteral("=") + db::ci(QStringLiteral(":pName"), m_c);
    const QString byArt =
        db::ci(QStringLiteral("artikul"), m_c) + QStringLiteral("=") + db::ci(QStringLiteral(":pArt"), m_c);
    QString where;
    if (m_searchMode == SearchName)
        where = byName;
    else if (m_searchMode == SearchArticle)
        where = byArt;
    else
        where = byName + QStringLiteral(" AND ") + byArt;
    const QVariant id = firstId(QStringLiteral("SELECT ID FROM tTovar WHERE ") + where + QStringLiteral(" ORDER BY ID"),
                                {{":pName", name}, {":pArt", article}}, m_c);
    return id.isValid() ? id.toInt() : 0;
}

// Finds the unit by name or makes it. importRow() has already refused an empty or overlong name.
int GoodsImporter::unitOf(const QString& name) {
    const QVariant id =
        firstId(QStringLiteral("SELECT ID FROM tOKEI WHERE ") + db::ci(QStringLiteral("name"), m_c) +
                    QStringLiteral("=") + db::ci(QStringLiteral(":pNameEI"), m_c) + QStringLiteral(" ORDER BY ID"),
                {{":pNameEI", name}}, m_c);
    if (id.isValid())
        return id.toInt();
    // Every unit the import makes has the code 100.
    return static_cast<int>(db::insertRow(QStringLiteral("tOKEI"), {{"name", name}, {"kod", 100}}, m_c));
}

// Values are kept apart by property number: the same text under numbers 1 and 2 makes two rows. An
// empty text makes none and gives 0.
int GoodsImporter::propertyValue(int number, const QString& text) {
    if (text.isEmpty())
        return 0;
    const QVariant id = firstId(QStringLiteral("SELECT ID FROM tSVTovar WHERE ") + db::ci(QStringLiteral("name"), m_c) +
                                    QStringLiteral("=") + db::ci(QStringLiteral(":pNameSv"), m_c) +
                                    QStringLiteral(" AND num_sv=%1 ORDER BY ID").arg(number),
                                {{":pNameSv", text}}, m_c);
    if (id.isValid())
        return id.toInt();
    return static_cast<int>(db::insertRow(QStringLiteral("tSVTovar"), {{"name", text}, {"num_sv", number}}, m_c));
}

// Handles one row: rights, then the search for an existing item, then the checks, then the writes.
// Each early return comes before the first write, so a found or skipped row leaves no unit, group
// or property behind.
void GoodsImporter::importRow(const ImportRow& row) {
    // Goods and their prices are made as the goods card and its prices
    // window make them: by whom they let.
    if (!mayDo(Guarded::ImportGoods))
        throw AccessDenied();
    const std::pair<int, int> priceColumns[] = {{goodsPar::PricePost, m_priceTypePost},
                                                {goodsPar::PriceReal, m_priceTypeReal}};
    std::vector<std::pair<int, double>> prices; // price type, price
    // A price counts only if its type is set and the number is readable and above zero. Otherwise
    // it is left out and the item is still imported without it.
    for (const auto& [par, type] : priceColumns) {
        const std::optional<double> p = numberOf(row.value(par), QStringLiteral("cena"));
        if (type > 0 && p && *p > 0)
            prices.emplace_back(type, *p);
    }
    // The right to prices is needed only when the row brings one. It is asked before the
    // transaction, so no item is made without the prices that came with it.
    if (!prices.empty() && !mayDo(Guarded::ImportPrices))
        throw AccessDenied();
    // The keys are looked up as they are stored, so that a second run finds
    // what the first made.
    const QString name = row.value(goodsPar::Name).trimmed();
    const QString article = row.value(goodsPar::Article).trimmed();
    const QString unit = row.value(goodsPar::Unit).trimmed();
    const QString barcode = row.value(goodsPar::Barcode).trimmed();
    db::Transaction tr(m_c);
    // An existing item is only counted: its fields and prices stay as they are, whatever the row
    // says.
    if (findGoods(name, article) > 0) {
        ++m_counts.found;
        return;
    }
    // A barcode belongs to one item: the till finds goods by it.
    const bool barcodeTaken =
        !barcode.isEmpty() &&
        firstId(QStringLiteral("SELECT ID FROM tTovar WHERE shtrich=:pShtrich"), {{":pShtrich", barcode}}, m_c)
            .isValid();
    // Each text is used twice: as it stands in the item's own columns, and below to find or make
    // the property value.
    const QStringList sv = {row.value(goodsPar::Sv1), row.value(goodsPar::Sv2), row.value(goodsPar::Sv3)};
    // Holds just the values known without writing to the database, so their widths can be checked
    // first. The IDs are added after the row has passed.
    db::ColumnValues goods = {{"typefields", 1},
                              {"name", name},
                              {"artikul", article},
                              {"shtrich", barcode},
                              {"vid_nom", 0},
                              {"koef_ei", 1.0},
                              {"ndsStavka", 0.0},
                              {"koment", kImported},
                              {"prorisv", row.value(goodsPar::Maker)},
                              {"kasOtdel", 0},
                              {"sklMesto", QStringLiteral("1")},
                              {"name_sv1", sv[0]},
                              {"name_sv2", sv[1]},
                              {"name_sv3", sv[2]}};
    // The unit's length is tested apart because its name goes into tOKEI, which the check of the
    // tTovar columns does not cover.
    if (name.isEmpty() || unit.isEmpty() || barcodeTaken || !fitsColumns(QStringLiteral("tTovar"), goods) ||
        unit.size() > 50) {
        ++m_counts.skipped;
        return;
    }
    // The writes begin here. Both unit columns of the item get this one ID.
    const int unitId = unitOf(unit);
    goods.push_back({"ParentID", groupOfPath(row.value(goodsPar::Group), m_c)});
    goods.push_back({"id_bas_ei", unitId});
    goods.push_back({"id_osn_ei", unitId});
    // Columns and property numbers count from 1: i=0 fills id_sv1 from property 1.
    for (int i = 0; i < 3; ++i)
        goods.push_back({QStringLiteral("id_sv%1").arg(i + 1), propertyValue(i + 1, sv[i])});
    // The code is taken only now, so refused rows do not use up numbers.
    const int kod = GetNewKod(spr::Tovar, m_c);
    goods.push_back({"kod", kod});
    const int id = static_cast<int>(db::insertRow(QStringLiteral("tTovar"), goods, m_c));
    LogAction(action::GoodsSaved, kod, QStringLiteral("СОЗДАН элемент справочника номенклатуры"), name, m_c);

    // One moment is shared by all prices of the item.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [type, price] : prices)
        SetPrice(id, type, price, now, m_c);
    tr.commit();
    // Counted after commit() has returned, so an item whose writing threw is not reported as
    // created.
    ++m_counts.created;
}

// ---------------------------------------------------------------------------

ReceiptDefaults receiptDefaults(int userId, db::Connection& c) {
    // Only the IDs of the user's default options are taken; importReceipt() asks complete()
    // whether they suffice.
    ReceiptDefaults d;
    d.sklad = GetDefOption(userId, defopt::SkladPrichod, c).ID;
    d.kontra = GetDefOption(userId, defopt::KontraPrichod, c).ID;
    d.proect = GetDefOption(userId, defopt::ProectPrichod, c).ID;
    d.typeCena = GetDefOption(userId, defopt::TypeCenaPrichod, c).ID;
    d.ndsInSumma = GetParApl(par::UseNds, c).toInt();
    return d;
}

ReceiptImportResult importReceipt(const std::vector<ImportRow>& rows, int searchMode, const ReceiptDefaults& d,
                                  const QDateTime& now, db::Connection& c) {
    ReceiptImportResult r;
    // A receipt is made as the receipt window makes a new one: by whom it lets.
    if (!mayDo(Guarded::ImportReceipts))
        throw AccessDenied();
    // Without the needed defaults the result goes back unfilled, before a transaction is opened or
    // a row is read.
    if (!d.complete())
        return r;
    // The receipt is written by its record, as the window writes one: its
    // number, batch, lines, totals and event-log line. Everything is one
    // unit: a receipt is there whole or not at all.
    db::Transaction tr(c);
    ReceiptRecord receipt(c);
    // Starts the new document first, so that the values set below land on it.
    receipt.startNew();
    receipt.setDate(now);
    receipt.setRef(QStringLiteral("id_kontra"), d.kontra, QString());
    receipt.setRef(QStringLiteral("id_sklad"), d.sklad, QString());
    receipt.setRef(QStringLiteral("id_proect"), d.proect, QString());
    receipt.setRef(QStringLiteral("id_typeCena"), d.typeCena, QString());
    receipt.setValue(QStringLiteral("ndsInSumma"), d.ndsInSumma);
    receipt.setValue(QStringLiteral("koment"), QStringLiteral("Импорт из внешнего файла"));
    // The receipt records no payment, so no cash desk.
    receipt.setValue(QStringLiteral("id_kassa"), 0);

    // The database column and the file column chosen next must follow the same mode, or one kind
    // of key would be compared with another. The third mode means the barcode here, while
    // findGoods() takes it as name and article together.
    const char* column = searchMode == SearchArticle ? "artikul" : searchMode == SearchThird ? "shtrich" : "name";
    const int par = searchMode == SearchArticle ? receiptPar::Article
                    : searchMode == SearchThird ? receiptPar::Barcode
                                                : receiptPar::Name;
    // Made products are left out of the search, so a key that matches only such an item counts as
    // unknown goods.
    const QString find = QStringLiteral("SELECT ID FROM tTovar WHERE ") + db::ci(QString::fromLatin1(column), c) +
                         QStringLiteral("=") + db::ci(QStringLiteral(":pKey"), c) +
                         QStringLiteral(" AND vid_nom<>%1 ORDER BY ID").arg(vidnom::Product);
    for (const ImportRow& row : rows) {
        // Goods are looked up before the numbers are read, so a row with both faults counts only
        // as unknown goods.
        const QVariant goods = firstId(find, {{":pKey", row.value(par).trimmed()}}, c);
        if (!goods.isValid()) {
            ++r.unknownGoods;
            continue;
        }
        // Five pieces at a price of 0 make a line, while 0 pieces at a price of 5 do not. The
        // product is tested as well, since two numbers that each fit their column can still give
        // too large a sum.
        const std::optional<double> kolvo = numberOf(row.value(receiptPar::Kolvo), QStringLiteral("kolvo"));
        const std::optional<double> cena = numberOf(row.value(receiptPar::Price), QStringLiteral("cena"));
        // A receipt brings goods in: a quantity of none or less, or a price
        // below zero, is no line of it.
        if (!kolvo || !cena || *kolvo <= 0 || *cena < 0 || !isSaneNumber(*kolvo * *cena)) {
            ++r.badNumbers;
            continue;
        }
        // An empty answer means the line was added. A refused line is counted with the unknown
        // goods and the import goes on.
        if (!receipt.addInvoiceLine(goods.toInt(), *kolvo, *cena).isEmpty()) {
            ++r.unknownGoods;
            continue;
        }
        ++r.lines;
    }
    // Saved once, after all rows. A refusal is thrown with the record's own message, so commit()
    // is not reached.
    const SaveOutcome saved = receipt.save();
    if (!saved.ok())
        throw db::DbError(db::DbError::Kind::Value, saved.message);
    // The ID, number and total are read after the save, from the record that wrote them. The total
    // is rounded to two decimals: 1234.5678 becomes 1234.57.
    r.docId = receipt.id();
    r.numdoc = receipt.number();
    r.total = roundTo(receipt.value(QStringLiteral("summadoc")).toDouble(), 2);
    tr.commit();
    return r;
}

} // namespace lv::exchange
