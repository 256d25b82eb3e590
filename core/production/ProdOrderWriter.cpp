/*
 * Turns each change of a production-order line into SQL on the tables that hang on it. Methods
 * that need several statements open a db::Transaction, and the shared work sits in three private
 * helpers: changeMaterial for edits by hand, storeTotalOf for the order's total and removeParts
 * for deletion. The column type_calc decides what a recalculation may touch: 0 is computed, 2 is
 * added by hand. Computed materials must be replaced before substitutions are applied, because the
 * replacement deletes the computed rows and with them earlier substitutions.
 */
#include "core/production/ProdOrderWriter.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

namespace lv {

namespace {

// "WHERE ID=row AND id_product=line": a row is changed only through its own
// line, so that a stale row ID never reaches another order.
QString ofLine(int row, int line) {
    // Takes the row first and the line second, the reverse of the public methods: ofLine(7, 3)
    // gives " WHERE ID=7 AND id_product=3". The leading blank lets it follow a statement directly.
    return QStringLiteral(" WHERE ID=") + num(row) + QStringLiteral(" AND id_product=") + num(line);
}

} // namespace

// Deletes and inserts in one transaction, so the line is not left without its computed materials
// halfway. Goods listed twice in `materials` become two rows; nothing is merged here.
void ProdOrderWriter::replaceComputedMaterials(int order, int line, const std::vector<Material>& materials) {
    db::Transaction tr(m_c);
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakMat WHERE ((type_calc=0) AND (id_product=") + num(line) +
                 QStringLiteral("))"),
             {}, m_c);
    // An empty list is a valid result: the old computed rows are gone and none take their place.
    if (!materials.empty()) {
        db::Query ins(
            QStringLiteral("INSERT INTO tPRMDocSakMat (id_doc, id_product, id_tovar, kolvo, type_calc) VALUES (") +
                num(order) + QLatin1Char(',') + num(line) + QStringLiteral(", :pTovarID, :pKolvo, 0)"),
            m_c);
        for (const Material& m : materials)
            ins.exec({{":pTovarID", m.goods}, {":pKolvo", m.kolvo}});
    }
    tr.commit();
}

// Works on the rows as they stand now, so the order of calls counts: 10 to 20 followed by 20 to 30
// leaves goods 30, while the reverse order leaves 20.
void ProdOrderWriter::substituteMaterial(int line, int oldGoods, int newGoods) {
    // Materials added by hand (kind 2) are never substituted.
    const QString where = QStringLiteral(" WHERE ((id_tovar=") + num(oldGoods) +
                          QStringLiteral(") AND (type_calc<=1) AND (id_product=") + num(line) + QStringLiteral("))");
    // A newGoods of 0, the value addSubstitution stores until a real material is chosen, removes
    // the material.
    if (newGoods < 1)
        db::exec(QStringLiteral("DELETE FROM tPRMDocSakMat") + where, {}, m_c);
    else
        db::exec(QStringLiteral("UPDATE tPRMDocSakMat SET id_tovar=") + num(newGoods) + where, {}, m_c);
}

void ProdOrderWriter::setPriceAndSum(int line, std::optional<double> cena, double summa) {
    // The calculation calls this inside each line's own savepoint: a second
    // one per line would only cost the server's savepoint cache.
    std::optional<db::Transaction> own;
    // With no transaction open, the line's sum and the order's total need one of their own, or a
    // failure between the two updates would leave them disagreeing.
    if (m_c.transactionDepth() == 0)
        own.emplace(m_c);
    if (cena)
        db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET cena=:pCena, summa=:pSumma WHERE ID=") + num(line),
                 {{":pCena", *cena}, {":pSumma", summa}}, m_c);
    else
        db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET summa=:pSumma WHERE ID=") + num(line), {{":pSumma", summa}},
                 m_c);
    // Must follow the update of the line, since the total is summed from the stored rows. The
    // sub-select finds the order from the line, so callers need not pass it.
    storeTotalOf(QStringLiteral("(SELECT id_doc FROM tPRMDocSakTab WHERE ID=") + num(line) + QLatin1Char(')'));
    if (own)
        own->commit();
}

void ProdOrderWriter::storeOrderTotal(int order) {
    storeTotalOf(num(order));
}

void ProdOrderWriter::storeTotalOf(const QString& order) {
    // Rounded as the window rounds the total it shows.
    db::exec(QStringLiteral("UPDATE tPRMDocSakaz SET summadoc=") +
                 db::roundSql(QStringLiteral("(SELECT COALESCE(SUM(L.summa), 0) FROM tPRMDocSakTab L WHERE "
                                             "L.id_doc=tPRMDocSakaz.ID)"),
                              2, m_c) +
                 QStringLiteral(" WHERE ID=") + order,
             {}, m_c);
}

// A value of 0 is stored as a row like any other; only a missing value leaves the variable without
// one.
void ProdOrderWriter::setSimpleValue(int line, int variable, std::optional<double> value) {
    const QString where = QStringLiteral(" WHERE ((id_produkt=") + num(line) + QStringLiteral(") AND (id_perem=") +
                          num(variable) + QStringLiteral("))");
    db::Transaction tr(m_c);
    // One value per line and variable: whatever stood there goes.
    db::exec(QStringLiteral("DELETE FROM tZnPerAADoc") + where, {}, m_c);
    if (value)
        db::insertReturningId(QStringLiteral("INSERT INTO tZnPerAADoc (id_produkt, id_perem, znach) VALUES (") +
                                  num(line) + QLatin1Char(',') + num(variable) + QStringLiteral(", :pZnach)"),
                              {{":pZnach", *value}}, m_c);
    tr.commit();
}

// Deleting first makes a new choice replace the old: option 5 followed by option 7 leaves the
// single row with 7. An option of 0 or less stops after the delete.
void ProdOrderWriter::setChoice(int line, int param, int option) {
    db::Transaction tr(m_c);
    db::exec(QStringLiteral("DELETE FROM tZnPerBBDoc WHERE ((id_produkt=") + num(line) +
                 QStringLiteral(") AND (id_NameBB=") + num(param) + QStringLiteral("))"),
             {}, m_c);
    if (option > 0)
        db::insertReturningId(QStringLiteral("INSERT INTO tZnPerBBDoc (id_produkt, id_NameBB, id_VarSelect) VALUES (") +
                                  num(line) + QLatin1Char(',') + num(param) + QLatin1Char(',') + num(option) +
                                  QLatin1Char(')'),
                              {}, m_c);
    tr.commit();
}

// Longer text is cut without notice, so 130 characters lose their last 30. Text and price type
// change in one statement and cannot get out of step.
void ProdOrderWriter::setSummary(int line, const QString& text, int priceType) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET str_dop_info=:pDopStr, id_type_cena=") + num(priceType) +
                 QStringLiteral(" WHERE ID=") + num(line),
             {{":pDopStr", text.left(100)}}, m_c);
}

// Uses a db::Query of its own because the number of affected rows decides whether fl_auto is set.
// The edit and the switch to mode 2 are committed together.
void ProdOrderWriter::changeMaterial(int line, const QString& sql, const db::Params& params, bool endsAutomatic) {
    db::Transaction tr(m_c);
    db::Query q(sql, m_c);
    q.exec(params);
    // A material that is not the line's changed nothing, so it ends nothing.
    if (endsAutomatic && q.numRowsAffected() > 0)
        db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET fl_auto=2 WHERE ID=") + num(line), {}, m_c);
    tr.commit();
}

// Leaves type_calc alone, so a computed row still counts as computed and replaceComputedMaterials
// would delete it. What preserves the typed quantity is mode 2, whose lines the calculation leaves
// alone.
void ProdOrderWriter::setMaterialQuantity(int line, int material, double kolvo, bool endsAutomatic) {
    changeMaterial(line, QStringLiteral("UPDATE tPRMDocSakMat SET kolvo=:pKolvo") + ofLine(material, line),
                   {{":pKolvo", kolvo}}, endsAutomatic);
}

void ProdOrderWriter::deleteMaterial(int line, int material, bool endsAutomatic) {
    changeMaterial(line, QStringLiteral("DELETE FROM tPRMDocSakMat") + ofLine(material, line), {}, endsAutomatic);
}

// Kind 2 keeps the row out of reach of both replaceComputedMaterials and substituteMaterial. The
// line's fl_auto is not changed here.
int ProdOrderWriter::addMaterial(int order, int line, int goods) {
    return int(db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakMat (id_doc, id_product, id_tovar, kolvo, type_calc) VALUES (") +
            num(order) + QLatin1Char(',') + num(line) + QLatin1Char(',') + num(goods) + QStringLiteral(", 1, 2)"),
        {}, m_c));
}

int ProdOrderWriter::addSubstitution(int order, int line, int goods) {
    return int(db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakTZ (id_doc, id_product, id_mat_old, id_mat_new) VALUES (") + num(order) +
            QLatin1Char(',') + num(line) + QLatin1Char(',') + num(goods) + QStringLiteral(", 0)"),
        {}, m_c));
}

// `old` only picks the column, so one call sets one side of the pair and leaves the other as it
// was.
void ProdOrderWriter::setSubstitution(int line, int row, bool old, int goods) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTZ SET ") +
                 (old ? QStringLiteral("id_mat_old=") : QStringLiteral("id_mat_new=")) + num(goods) + ofLine(row, line),
             {}, m_c);
}

void ProdOrderWriter::deleteSubstitution(int line, int row) {
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakTZ") + ofLine(row, line), {}, m_c);
}

void ProdOrderWriter::removeLineParts(int line) {
    db::Transaction tr(m_c);
    removeParts({}, QLatin1Char('(') + num(line) + QLatin1Char(')'));
    tr.commit();
}

void ProdOrderWriter::removeOrderLines(const QString& orders) {
    db::Transaction tr(m_c);
    // The parts must go before the lines: this sub-select reads tPRMDocSakTab, and once the lines
    // were deleted it would find none, leaving their variable values and choices behind.
    removeParts(orders, QStringLiteral("(SELECT ID FROM tPRMDocSakTab WHERE id_doc IN ") + orders + QLatin1Char(')'));
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakTab WHERE id_doc IN ") + orders, {}, m_c);
    tr.commit();
}

// Opens no transaction; both callers hold one around it.
void ProdOrderWriter::removeParts(const QString& orders, const QString& lines) {
    // A material or substitution names its order and its line: either finds it.
    const QString byOrder = orders.isEmpty() ? QString() : QStringLiteral(" OR id_doc IN ") + orders;
    for (const char* table : {"tPRMDocSakTZ", "tPRMDocSakMat"})
        db::exec(QStringLiteral("DELETE FROM %1 WHERE id_product IN %2").arg(QLatin1String(table), lines) + byOrder, {},
                 m_c);
    // These two tables are searched by line only, through id_produkt, so the condition on the
    // order is not added.
    for (const char* table : {"tZnPerAADoc", "tZnPerBBDoc"})
        db::exec(QStringLiteral("DELETE FROM %1 WHERE id_produkt IN %2").arg(QLatin1String(table), lines), {}, m_c);
}

} // namespace lv
