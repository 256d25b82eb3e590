/*
 * Keeps several selections apart in one table by their code, which every statement here filters
 * on. A caller draws a code, adds rows under it, then reads them or copies them into another
 * table. Neither reading nor copying removes anything, so the rows stay until one of the delete
 * functions is called. Row IDs give the order of choice.
 */
#include "core/services/Selection.h"

#include "core/services/Numbering.h"

namespace lv {

namespace {
QString codeText(int code) {
    return QString::number(code);
}

// An invalid variant becomes a null typed as double, so the parameter is bound as SQL NULL; any
// valid value passes unchanged.
QVariant orNull(const QVariant& v) {
    return v.isValid() ? v : QVariant(QMetaType::fromType<double>());
}
} // namespace

int newSelectionCode(db::Connection& c) {
    return GetNewTmpSelectKod(c);
}

std::vector<SelectedRow> readSelection(int code, db::Connection& c) {
    std::vector<SelectedRow> rows;
    db::Query q(QStringLiteral("SELECT ID, id_element, kolvo, cena, summa, ndsStavka, ndsSumma, vid_tov, DopFields "
                               "FROM tTmpSELECT WHERE kod=") +
                    codeText(code) + QStringLiteral(" ORDER BY ID"),
                c);
    q.exec();
    while (q.next()) {
        SelectedRow r;
        r.ID = q.toInt("ID");
        r.id_element = q.toInt("id_element");
        r.kolvo = q.toDouble("kolvo");
        // Price, sum and DopFields stay variants so that a null remains distinct from 0; the plain
        // numeric fields cannot show that difference.
        r.cena = q.value("cena");
        r.summa = q.value("summa");
        r.ndsStavka = q.toDouble("ndsStavka");
        r.ndsSumma = q.toDouble("ndsSumma");
        r.vid_tov = q.toInt("vid_tov");
        r.DopFields = q.value("DopFields");
        rows.push_back(r);
    }
    return rows;
}

int selectionRowCount(int code, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTmpSELECT WHERE kod=") + codeText(code), {}, c).toInt();
}

// The code and vid_tov are integers and go into the SQL text; the other values are bound.
int addSelectionRow(int code, const SelectedRow& row, db::Connection& c) {
    return int(db::insertReturningId(
        QStringLiteral("INSERT INTO tTmpSELECT (kod, id_element, kolvo, cena, summa, ndsStavka, ndsSumma, vid_tov, "
                       "DopFields) VALUES (") +
            codeText(code) + QStringLiteral(", :pIDSPR, :pKolvo, :pCenaTov, :pSummTov, :pNdsStavka, :pNdsSumma, ") +
            QString::number(row.vid_tov) + QStringLiteral(", :pDop)"),
        {{":pIDSPR", row.id_element},
         {":pKolvo", row.kolvo},
         {":pCenaTov", orNull(row.cena)},
         {":pSummTov", orNull(row.summa)},
         {":pNdsStavka", row.ndsStavka},
         {":pNdsSumma", row.ndsSumma},
         {":pDop", orNull(row.DopFields)}},
        c));
}

void deleteSelectionRow(int code, int rowId, db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tTmpSELECT WHERE ID=") + QString::number(rowId) + QStringLiteral(" AND kod=") +
                 codeText(code),
             {}, c);
}

void deleteSelection(int code, db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tTmpSELECT WHERE kod=") + codeText(code), {}, c);
}

// The kind is looked up in tTovar, so a row whose id_element is not found there is kept.
int deleteSelectedOfGoodsKind(int code, int vidNom, db::Connection& c) {
    db::Query q(QStringLiteral("DELETE FROM tTmpSELECT WHERE kod=") + codeText(code) +
                    QStringLiteral(" AND id_element IN (SELECT ID FROM tTovar WHERE vid_nom=") +
                    QString::number(vidNom) + QLatin1Char(')'),
                c);
    q.exec();
    return q.numRowsAffected();
}

// Columns and expressions pair up by position and must be equally long: id_tovar, kolvo with
// T1.id_element, T1.kolvo fills the first from the first and the second from the second. Table,
// columns and expressions enter the SQL unescaped, so values from outside belong in params.
int copySelectionInto(int code, const QString& table, const QStringList& columns, const QStringList& expressions,
                      const db::ParamList& params, db::Connection& c) {
    db::Query ins(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                      QStringLiteral(") SELECT ") + expressions.join(QStringLiteral(", ")) +
                      QStringLiteral(" FROM tTmpSELECT T1 WHERE T1.kod=") + codeText(code) +
                      QStringLiteral(" ORDER BY T1.ID"),
                  c);
    ins.bind(params).exec();
    return ins.numRowsAffected();
}

// NumPP counts the rows of the same code up to this ID: IDs 12, 15 and 19 show as 1, 2 and 3, and
// once 15 is deleted, 19 shows as 2. T1 is the goods table here, so T1.kod is the goods' own code,
// not the selection's.
QString selectionListSql(int code) {
    return QStringLiteral("SELECT TS.ID, (SELECT COUNT(*) FROM tTmpSELECT X WHERE X.kod=TS.kod AND "
                          "X.ID<=TS.ID) AS NumPP, T1.kod, T1.name, TS.kolvo, TS.cena, TS.vid_tov "
                          "FROM tTmpSELECT TS, tTovar T1 WHERE ((TS.kod=") +
           codeText(code) + QStringLiteral(") AND (TS.id_element=T1.ID)) ORDER BY TS.ID");
}

} // namespace lv
