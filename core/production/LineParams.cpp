#include "core/production/LineParams.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/production/NumberText.h"

namespace lv::production {

const QString LineParams::kNotAllowed = QStringLiteral("Недопустимое значение выбора!");
const QString LineParams::kNone = QStringLiteral("НЕТ");

namespace {
QString num(int id) {
    return QString::number(id);
}
} // namespace

LineParams::LineParams(int lineId, db::Connection& c) : m_c(c), m_line(lineId) {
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

QString LineParams::materialsSql() const {
    return QStringLiteral("SELECT T1.ID, tTovar.kod, tTovar.name, tOKEI.name as EdIzm, T1.kolvo, T1.type_calc FROM "
                          "(tPRMDocSakMat T1 INNER JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON "
                          "tTovar.id_bas_ei=tOKEI.ID WHERE T1.id_product=") +
           num(m_line) + QStringLiteral(" ORDER BY tTovar.name, T1.ID");
}

QString LineParams::substitutionsSql() const {
    return QStringLiteral("SELECT T1.ID, T1.id_mat_old, tTovar.name as NameOLD, T1.id_mat_new, (SELECT T3.name FROM "
                          "tTovar T3 WHERE T1.id_mat_new=T3.ID) as NameNEW FROM tPRMDocSakTZ T1, tTovar WHERE "
                          "((T1.id_product=") +
           num(m_line) + QStringLiteral(") AND (T1.id_mat_old=tTovar.ID)) ORDER BY T1.ID");
}

QString LineParams::setSimpleValue(int variableId, const QString& typed) {
    const QString text = controlData(typed.trimmed());
    bool ok = false;
    const double v = textToFloat(text, kDecimalSeparator, &ok);
    const QString where = QStringLiteral(" WHERE ((id_produkt=") + num(m_line) + QStringLiteral(") AND (id_perem=") +
                          num(variableId) + QStringLiteral("))");
    db::Transaction tr(m_c);
    // One value per line and variable: whatever stood there goes.
    db::exec(QStringLiteral("DELETE FROM tZnPerAADoc") + where, {}, m_c);
    if (ok)
        db::insertReturningId(QStringLiteral("INSERT INTO tZnPerAADoc (id_produkt, id_perem, znach) VALUES (") +
                                  num(m_line) + QLatin1Char(',') + num(variableId) + QStringLiteral(", :pZnach)"),
                              {{":pZnach", v}}, m_c);
    tr.commit();
    return ok ? floatToText(v) : QString();
}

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

void LineParams::choose(int paramId, int optionId) {
    db::Transaction tr(m_c);
    db::exec(QStringLiteral("DELETE FROM tZnPerBBDoc WHERE ((id_produkt=") + num(m_line) +
                 QStringLiteral(") AND (id_NameBB=") + num(paramId) + QStringLiteral("))"),
             {}, m_c);
    if (optionId > 0)
        db::insertReturningId(QStringLiteral("INSERT INTO tZnPerBBDoc (id_produkt, id_NameBB, id_VarSelect) VALUES (") +
                                  num(m_line) + QLatin1Char(',') + num(paramId) + QLatin1Char(',') + num(optionId) +
                                  QLatin1Char(')'),
                              {}, m_c);
    tr.commit();
}

bool LineParams::changeEndsAutomatic(int materialId) const {
    const int kind =
        db::scalar(QStringLiteral("SELECT type_calc FROM tPRMDocSakMat WHERE ID=") + num(materialId), {}, m_c).toInt();
    return kind < 2 && m_mode < 2;
}

void LineParams::setMaterialQuantity(int materialId, double kolvo) {
    const bool ends = changeEndsAutomatic(materialId);
    db::Transaction tr(m_c);
    db::exec(QStringLiteral("UPDATE tPRMDocSakMat SET kolvo=:pKolvo WHERE ID=") + num(materialId) +
                 QStringLiteral(" AND id_product=") + num(m_line),
             {{":pKolvo", kolvo}}, m_c);
    if (ends)
        db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET fl_auto=2 WHERE ID=") + num(m_line), {}, m_c);
    tr.commit();
    if (ends)
        m_mode = 2;
}

bool LineParams::isProduct(int goods) const {
    return db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=") + num(goods), {}, m_c).toInt() == 2;
}

bool LineParams::addMaterial(int goods) {
    if (goods <= 0 || isProduct(goods))
        return false;
    db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakMat (id_doc, id_product, id_tovar, kolvo, type_calc) VALUES (") +
            num(m_doc) + QLatin1Char(',') + num(m_line) + QLatin1Char(',') + num(goods) + QStringLiteral(", 1, 2)"),
        {}, m_c);
    return true;
}

void LineParams::deleteMaterial(int materialId) {
    const bool ends = changeEndsAutomatic(materialId);
    db::Transaction tr(m_c);
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakMat WHERE ID=") + num(materialId) +
                 QStringLiteral(" AND id_product=") + num(m_line),
             {}, m_c);
    if (ends)
        db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET fl_auto=2 WHERE ID=") + num(m_line), {}, m_c);
    tr.commit();
    if (ends)
        m_mode = 2;
}

bool LineParams::addSubstitution(int goods) {
    if (goods <= 0 || isProduct(goods))
        return false;
    db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakTZ (id_doc, id_product, id_mat_old, id_mat_new) VALUES (") + num(m_doc) +
            QLatin1Char(',') + num(m_line) + QLatin1Char(',') + num(goods) + QStringLiteral(", 0)"),
        {}, m_c);
    return true;
}

void LineParams::setSubstitution(int rowId, bool old, int goods) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTZ SET ") +
                 (old ? QStringLiteral("id_mat_old=") : QStringLiteral("id_mat_new=")) + num(goods) +
                 QStringLiteral(" WHERE ID=") + num(rowId) + QStringLiteral(" AND id_product=") + num(m_line),
             {}, m_c);
}

void LineParams::deleteSubstitution(int rowId) {
    const int real =
        db::scalar(QStringLiteral("SELECT id_mat_new FROM tPRMDocSakTZ WHERE ID=") + num(rowId), {}, m_c).toInt();
    if (real <= 0)
        db::exec(QStringLiteral("DELETE FROM tPRMDocSakTZ WHERE ID=") + num(rowId) +
                     QStringLiteral(" AND id_product=") + num(m_line),
                 {}, m_c);
    else
        setSubstitution(rowId, false, 0);
}

QString LineParams::summary() const {
    QStringList simple;
    db::Query a(simpleSql(), m_c);
    a.exec();
    while (a.next()) {
        const QVariant v = a.value(QStringLiteral("ZnachAA"));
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

void LineParams::saveSummary(int priceType) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET str_dop_info=:pDopStr, id_type_cena=") + num(priceType) +
                 QStringLiteral(" WHERE ID=") + num(m_line),
             {{":pDopStr", summary().left(100)}}, m_c);
    m_priceType = priceType;
}

} // namespace lv::production
