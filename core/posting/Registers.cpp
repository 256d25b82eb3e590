#include "core/posting/Registers.h"

#include "core/kinds/DocKinds.h"

namespace lv {

namespace {

// The goods-movement registers' columns, in the order of RegDvigTMCRow.
const QStringList& goodsMoveColumns() {
    static const QStringList cols = {
        QStringLiteral("dt_record"), QStringLiteral("num_part"),    QStringLiteral("id_sklad"),
        QStringLiteral("id_tovar"),  QStringLiteral("kod_vid_doc"), QStringLiteral("id_doc"),
        QStringLiteral("kolvo"),     QStringLiteral("cena"),        QStringLiteral("summa"),
        QStringLiteral("NDS_summa"), QStringLiteral("NDSinSumma")};
    return cols;
}

const QString kProdMoveInsert = QStringLiteral(
    "INSERT INTO %1 (dt_record, id_sklad, id_produkt, kod_vid_doc, id_doc, kolvo, cena, summa, NDS_summa, NDSinSumma) "
    "VALUES (:pDt_record, :pId_sklad, :pId_prod, :pKod_vid_doc, :pId_doc, :pKolvo, :pCena, :pSumma, :pNDS_summa, "
    ":pNDSinSumma)");

void prepareOnce(db::Statement*& q, db::Connection& c, const QString& sql) {
    q = &c.cachedQuery(sql);
}

} // namespace

// A posting writes these registers row by row, up to three rows per line:
// they go many rows to a statement (db::BatchedRows).
void RegisterWriters::SetRegDvigTMCParams() {
    m_tmc = &m_c.batchedRows(QStringLiteral("tRegDvigTMC"), goodsMoveColumns());
    m_tmcRol = &m_c.batchedRows(QStringLiteral("tRegDvigToROL"), goodsMoveColumns());
}

void RegisterWriters::WriteRegDvigTMC(bool toROL, const RegDvigTMCRow& r) {
    if (!m_tmc)
        SetRegDvigTMCParams();
    (toROL ? *m_tmcRol : *m_tmc)
        .add({r.dt_record, r.num_part, r.id_sklad, r.id_tovar, r.kod_vid_doc, r.id_doc, r.kolvo, r.cena, r.summa,
              r.NDS_summa, r.NDSinSumma});
}

void RegisterWriters::SetRegDvigProdParams() {
    prepareOnce(m_prod, m_c, kProdMoveInsert.arg(QStringLiteral("tPRMRegDvigProd")));
    prepareOnce(m_prodRol, m_c, kProdMoveInsert.arg(QStringLiteral("tPRMRegDvigToROL")));
}

void RegisterWriters::WriteRegDvigProd(bool toROL, const RegDvigProdRow& r) {
    m_wroteProducts = true;
    if (!m_prod)
        SetRegDvigProdParams();
    (toROL ? *m_prodRol : *m_prod)
        .execValues({r.dt_record, r.id_sklad, r.id_produkt, r.kod_vid_doc, r.id_doc, r.kolvo, r.cena, r.summa,
                     r.NDS_summa, r.NDSinSumma});
}

void RegisterWriters::SetRegRealTovParams() {
    static const QStringList cols = {
        QStringLiteral("dt_record"),    QStringLiteral("id_doc"),     QStringLiteral("id_KA"),
        QStringLiteral("num_part"),     QStringLiteral("id_sklad"),   QStringLiteral("id_tovar"),
        QStringLiteral("kolvo"),        QStringLiteral("cena_P"),     QStringLiteral("NDS_summa_P"),
        QStringLiteral("NDSinSumma_P"), QStringLiteral("cena_R"),     QStringLiteral("NDS_summa_R"),
        QStringLiteral("NDSinSumma_R"), QStringLiteral("kod_vid_doc")};
    m_realTov = &m_c.batchedRows(QStringLiteral("tRegRealTov"), cols);
}

void RegisterWriters::WriteRegRealTov(const RegRealTovRow& r) {
    if (m_held) {
        m_held->sales.push_back(r);
        return;
    }
    if (!m_realTov)
        SetRegRealTovParams();
    m_realTov->add({r.dt_record, r.id_doc, r.id_KA, r.num_part, r.id_sklad, r.id_tovar, r.kolvo, r.cena_P,
                    r.NDS_summa_P, r.NDSinSumma_P, r.cena_R, r.NDS_summa_R, r.NDSinSumma_R, r.kod_vid_doc});
}

std::vector<PostedRegister> postedRegisters(int kind) {
    std::vector<PostedRegister> regs = {{"tRegDvigTMC", true}, {"tRegDvigToROL", true}, {"tRegDvigBabos", true}};
    if (kind == kind::Raschod || kind == kind::Vozwrat)
        regs.insert(
            regs.end(),
            {{"tRegRealTov", true}, {"tPRMRegRealProd", true}, {"tPRMRegDvigProd", true}, {"tPRMRegDvigToROL", true}});
    if (kind == kind::Raschod || kind == kind::VzrPost || kind == kind::Vozwrat || kind == kind::ZakPro)
        regs.push_back({"tRegUslug", true});
    if (kind == kind::ZakPro || kind == kind::DisasPRM)
        regs.insert(regs.end(), {{"tPRMRegDvigProd", true}, {"tPRMRegDvigToROL", true}});
    if (kind == kind::Reserv) // reserve rows carry no kind
        regs.push_back({"tRegReservTov", false});
    return regs;
}

namespace {

// Deletes the rows as they stood of the documents removed: one statement a
// register and kind for them all (their IDs from C++ integers), instead of
// one a document each.
void removeHeld(const HeldRows& held, db::Connection& c) {
    std::map<std::pair<QString, int>, QStringList> ids; // (table, kind or -1) -> document IDs
    for (const auto& [kind, id] : held.removed)
        for (const PostedRegister& r : postedRegisters(kind))
            ids[{QLatin1String(r.table), r.byKind ? kind : -1}] << QString::number(id);
    for (const auto& [where, docs] : ids) {
        const QString byKind = where.second >= 0 ? QStringLiteral("kod_vid_doc=%1 AND ").arg(where.second) : QString();
        db::send(QStringLiteral("DELETE FROM %1 WHERE %2id_doc IN (%3) AND ID<=%4")
                     .arg(where.first, byKind, docs.join(QLatin1Char(',')))
                     .arg(held.upTo.at(where.first)),
                 {}, c);
    }
}

} // namespace

void RegisterWriters::writeHeld(HeldRows& held) {
    removeHeld(held, m_c);
    held.removed.clear();
    if (!m_tmc)
        SetRegDvigTMCParams();
    if (!m_realTov)
        SetRegRealTovParams();
    std::vector<QVariant> values;
    values.reserve(held.goods.size() * 11);
    for (const RegDvigTMCRow& r : held.goods)
        values.insert(values.end(), {r.dt_record, r.num_part, r.id_sklad, r.id_tovar, r.kod_vid_doc, r.id_doc, r.kolvo,
                                     r.cena, r.summa, r.NDS_summa, r.NDSinSumma});
    m_tmc->write(values);
    m_tmcRol->write(values);
    values.clear();
    for (const RegRealTovRow& r : held.sales)
        values.insert(values.end(),
                      {r.dt_record, r.id_doc, r.id_KA, r.num_part, r.id_sklad, r.id_tovar, r.kolvo, r.cena_P,
                       r.NDS_summa_P, r.NDSinSumma_P, r.cena_R, r.NDS_summa_R, r.NDSinSumma_R, r.kod_vid_doc});
    m_realTov->write(values);
    held.goods.clear();
    held.sales.clear();
}

void RegisterWriters::SetRegRealProdParams() {
    prepareOnce(m_realProd, m_c,
                QStringLiteral("INSERT INTO tPRMRegRealProd (dt_record, id_doc, id_KA, id_sklad, id_produkt, kolvo, "
                               "cena_sebest, cena_realiz, NDS_summa_R, NDSinSumma_R, kod_vid_doc) VALUES "
                               "(:pDt_record, :pId_doc, :pId_KA, :pId_sklad, :pId_produkt, :pKolvo, :pCena_S, "
                               ":pCena_R, :pNDS_summa_R, :pNDSinSumma_R, :pKod_vid_doc)"));
}

void RegisterWriters::WriteRegRealProd(const RegRealProdRow& r) {
    if (!m_realProd)
        SetRegRealProdParams();
    m_realProd->execValues({r.dt_record, r.id_doc, r.id_KA, r.id_sklad, r.id_produkt, r.kolvo, r.cena_sebest,
                            r.cena_realiz, r.NDS_summa_R, r.NDSinSumma_R, r.kod_vid_doc});
}

bool WriteRegBabos(int kind, int docId, int typeMhd, int idKa, double summa, const QDateTime& date, int userId,
                   int projectId, db::Connection& c, QString* error, const QString& failureText) {
    try {
        db::CachedQuery q(QStringLiteral("INSERT INTO tRegDvigBabos (dt_record, type_mhd, id_ka, kod_vid_doc, id_doc, "
                                         "summa, id_user_doc, id_proj_doc) VALUES (:pDT_rec, :pTypeMhd, :pIdKA, "
                                         ":pKodVidDoc, :pIdDoc, :pSum, :pIdUser, :pIdProj)"),
                          c);
        q->bind({{":pDT_rec", date},
                 {":pTypeMhd", typeMhd},
                 {":pIdKA", idKa},
                 {":pKodVidDoc", kind},
                 {":pIdDoc", docId},
                 {":pSum", summa},
                 {":pIdUser", userId},
                 {":pIdProj", projectId}});
        // Its answer comes with the posting's next statement that waits,
        // and a failure found there is named as the caller names it here.
        q->send(failureText);
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace lv
