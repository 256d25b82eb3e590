/*
 * Loads one order line with its parameters, materials and substitutions, and passes changes to the
 * order's writer. The constructor reads the line's own row once; grids, options and the summary
 * are queried anew from the database on each call, so they follow what the writer has stored. Only
 * the mode and price type are kept in step in memory after a write. The mode decides whether a
 * manual edit takes the composition out of automatic calculation.
 */
#include "core/production/LineParams.h"

#include "core/db/Query.h"
#include "core/production/NumberText.h"

namespace lv::production {

const QString LineParams::kNotAllowed = QStringLiteral("Недопустимое значение выбора!");
const QString LineParams::kNone = QStringLiteral("НЕТ");

// Without a row the object stays at its defaults: no product, no order, mode 0. The setters don't
// test this, so check exists() before using them.
LineParams::LineParams(int lineId, db::Connection& c) : m_c(c), m_writer(c), m_line(lineId) {
    db::Query q(QStringLiteral("SELECT id_product_bas, id_doc, fl_auto, id_type_cena, name_prod, shtrich FROM "
                               "tPRMDocSakTab WHERE ID=") +
                    num(lineId),
                c);
    q.exec();
    if (!q.next())
        return;
    m_exists = true;
    m_product = q.toInt("id_product_bas");
    m_doc = q.toInt("id_doc");
    m_mode = q.toInt("fl_auto");
    m_priceType = q.toInt("id_type_cena");
    m_name = q.toString("name_prod");
    m_barcode = q.toString("shtrich");
}

// The value comes from a subselect, not a join, so a variable without a value still gives its row,
// with a NULL ZnachAA. summary() relies on that NULL.
QString LineParams::simpleSql() const {
    return QStringLiteral("SELECT T2.ID as PeremID, T2.name, T2.bukva, (SELECT znach FROM tZnPerAADoc TZD WHERE "
                          "((TZD.id_produkt=") +
           num(m_line) +
           QStringLiteral(") AND (TZD.id_perem=T2.ID)) LIMIT 1) as ZnachAA FROM tTovar T1 INNER JOIN tPRMperemA T2 "
                          "ON T1.groupIDpA=T2.id_group WHERE T1.ID=") +
           num(m_product) + QStringLiteral(" ORDER BY T2.ID");
}

QString LineParams::choiceSql() const {
    return QStringLiteral("SELECT T2.ID as NameID, T2.name, (SELECT TVS.name FROM tZnPerBBDoc TZD, tPRMVarSelect TVS "
                          "WHERE ((TZD.id_produkt=") +
           num(m_line) +
           QStringLiteral(") AND (TZD.id_NameBB=T2.ID) AND (TVS.ID=TZD.id_VarSelect)) LIMIT 1) as ZnachBB FROM tTovar "
                          "T1 INNER JOIN tPRMNameBB T2 ON T1.groupIDpB=T2.id_group WHERE T1.ID=") +
           num(m_product) + QStringLiteral(" ORDER BY T2.ID");
}

// The unit is LEFT JOINed, so a material whose goods have no unit still shows, with an empty
// EdIzm.
QString LineParams::materialsSql() const {
    return QStringLiteral("SELECT T1.ID, tTovar.kod, tTovar.name, tOKEI.name as EdIzm, T1.kolvo, T1.type_calc FROM "
                          "(tPRMDocSakMat T1 INNER JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON "
                          "tTovar.id_bas_ei=tOKEI.ID WHERE T1.id_product=") +
           num(m_line) + QStringLiteral(" ORDER BY tTovar.name, T1.ID");
}

QString LineParams::substitutionsSql() const {
    // A row without a real material removes the material it names: "НЕТ".
    return QStringLiteral("SELECT T1.ID, T1.id_mat_old, tTovar.name as NameOLD, T1.id_mat_new, CASE WHEN "
                          "T1.id_mat_new<1 THEN :pNone ELSE (SELECT T3.name FROM tTovar T3 WHERE T1.id_mat_new=T3.ID) "
                          "END as NameNEW FROM tPRMDocSakTZ T1, tTovar WHERE ((T1.id_product=") +
           num(m_line) + QStringLiteral(") AND (T1.id_mat_old=tTovar.ID)) ORDER BY T1.ID");
}

db::ParamList LineParams::substitutionsParams() {
    return {{QStringLiteral(":pNone"), kNone}};
}

QString LineParams::setSimpleValue(int variableId, const QString& typed) {
    // With a comma as the separator, " 0.50 " is trimmed, becomes "0,50", is stored as 0.5 and
    // comes back as "0,5".
    const QString text = controlData(typed.trimmed());
    bool ok = false;
    const double v = textToFloat(text, kDecimalSeparator, &ok);
    m_writer.setSimpleValue(m_line, variableId, ok ? std::optional<double>(v) : std::nullopt);
    return ok ? floatToText(v) : QString();
}

// The list is limited to the group of the line's product, because the options of one parameter may
// belong to several groups.
std::vector<std::pair<int, QString>> LineParams::options(int paramId) const {
    std::vector<std::pair<int, QString>> out;
    db::Query q(QStringLiteral("SELECT T1.ID, T1.name FROM tPRMVarSelect T1, tTovar WHERE ((tTovar.ID=") +
                    num(m_product) + QStringLiteral(") AND (T1.id_Name=") + num(paramId) +
                    QStringLiteral(") AND (T1.id_group=tTovar.groupIDpB)) ORDER BY T1.ID"),
                m_c);
    q.exec();
    while (q.next())
        out.emplace_back(q.value(0).toInt(), q.value(1).toString());
    return out;
}

int LineParams::chosenOption(int paramId) const {
    return db::scalar(QStringLiteral("SELECT id_VarSelect FROM tZnPerBBDoc WHERE ((id_produkt=") + num(m_line) +
                          QStringLiteral(") AND (id_NameBB=") + num(paramId) + QStringLiteral("))"),
                      {}, m_c)
        .toInt();
}

// The option is not compared with options() here; the caller passes an ID from that list, or 0.
void LineParams::choose(int paramId, int optionId) {
    m_writer.setChoice(m_line, paramId, optionId);
}

bool LineParams::changeEndsAutomatic(int materialId) const {
    // Only a material of this line: a stale ID changes nothing, so it ends nothing.
    const QVariant kind = db::scalar(QStringLiteral("SELECT type_calc FROM tPRMDocSakMat WHERE ID=") + num(materialId) +
                                         QStringLiteral(" AND id_product=") + num(m_line),
                                     {}, m_c);
    return kind.isValid() && kind.toInt() < 2 && m_mode < 2;
}

void LineParams::setMaterialQuantity(int materialId, double kolvo) {
    // Asked before the write, while m_mode still holds the old state. The same flag goes to the
    // writer, so quantity and mode change together; m_mode follows only once the write has
    // returned, and an exception leaves it as it was.
    const bool ends = changeEndsAutomatic(materialId);
    m_writer.setMaterialQuantity(m_line, materialId, kolvo, ends);
    if (ends)
        m_mode = 2;
}

// Goods with vid_nom 2 are products. An unknown ID reads as 0 and so doesn't count as one.
bool LineParams::isProduct(int goods) const {
    return db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=") + num(goods), {}, m_c).toInt() == 2;
}

bool LineParams::addMaterial(int goods) {
    if (goods <= 0 || isProduct(goods))
        return false;
    m_writer.addMaterial(m_doc, m_line, goods);
    return true;
}

void LineParams::deleteMaterial(int materialId) {
    // This must come before the delete: afterwards the row's type_calc can't be read, and the line
    // would wrongly remain automatic in memory.
    const bool ends = changeEndsAutomatic(materialId);
    m_writer.deleteMaterial(m_line, materialId, ends);
    if (ends)
        m_mode = 2;
}

bool LineParams::addSubstitution(int goods) {
    if (goods <= 0 || isProduct(goods))
        return false;
    m_writer.addSubstitution(m_doc, m_line, goods);
    return true;
}

void LineParams::setSubstitution(int rowId, bool old, int goods) {
    m_writer.setSubstitution(m_line, rowId, old, goods);
}

// Removal takes two steps for a row with a real material: the first call sets id_mat_new to 0,
// which shows as "НЕТ", and a second call deletes the row.
void LineParams::deleteSubstitution(int rowId) {
    const int real =
        db::scalar(QStringLiteral("SELECT id_mat_new FROM tPRMDocSakTZ WHERE ID=") + num(rowId), {}, m_c).toInt();
    if (real <= 0)
        m_writer.deleteSubstitution(m_line, rowId);
    else
        setSubstitution(rowId, false, 0);
}

// Both parts follow the order of the grids' queries. With a = 200, no value for b and one choice
// "Дуб" the text is "200 x b | Дуб"; without simple variables it is just "Дуб".
QString LineParams::summary() const {
    QStringList simple;
    db::Query a(simpleSql(), m_c);
    a.exec();
    while (a.next()) {
        const QVariant v = a.value(QStringLiteral("ZnachAA"));
        // Only a missing value shows the letter; a stored 0 is printed as "0".
        simple << (v.isNull() ? a.toString("bukva") : floatToText(v.toDouble()));
    }
    QStringList choices;
    db::Query b(choiceSql(), m_c);
    b.exec();
    while (b.next()) {
        const QVariant v = b.value(QStringLiteral("ZnachBB"));
        choices << (v.isNull() ? kNone : v.toString());
    }
    QString text = simple.join(QStringLiteral(" x "));
    if (!simple.isEmpty())
        text += QStringLiteral(" | ");
    return text + choices.join(QStringLiteral(" - "));
}

// The text is built from the stored values, so save the values and choices before calling this.
void LineParams::saveSummary(int priceType) {
    m_writer.setSummary(m_line, summary(), priceType);
    m_priceType = priceType;
}

} // namespace lv::production
