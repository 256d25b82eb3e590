#include "core/posting/Registers.h"

namespace lv {

namespace {

const QString kGoodsMoveInsert = QStringLiteral(
    "INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, cena, summa, NDS_summa, "
    "NDSinSumma) VALUES (:pDt_record, :pNumPart, :pId_sklad, :pId_tovar, :pKod_vid_doc, :pId_doc, :pKolvo, :pCena, "
    ":pSumma, :pNDS_summa, :pNDSinSumma)");

const QString kProdMoveInsert = QStringLiteral(
    "INSERT INTO %1 (dt_record, id_sklad, id_produkt, kod_vid_doc, id_doc, kolvo, cena, summa, NDS_summa, NDSinSumma) "
    "VALUES (:pDt_record, :pId_sklad, :pId_prod, :pKod_vid_doc, :pId_doc, :pKolvo, :pCena, :pSumma, :pNDS_summa, "
    ":pNDSinSumma)");

void prepareOnce(std::optional<db::Query>& q, db::Connection& c, const QString& sql) {
    if (q)
        return;
    q.emplace(c);
    q->prepare(sql);
}

} // namespace

void RegisterWriters::SetRegDvigTMCParams() {
    prepareOnce(m_tmc, m_c, kGoodsMoveInsert.arg(QStringLiteral("tRegDvigTMC")));
    prepareOnce(m_tmcRol, m_c, kGoodsMoveInsert.arg(QStringLiteral("tRegDvigToROL")));
}

void RegisterWriters::WriteRegDvigTMC(bool toROL, const RegDvigTMCRow& r) {
    SetRegDvigTMCParams();
    db::Query& q = toROL ? *m_tmcRol : *m_tmc;
    q.exec({{":pDt_record", r.dt_record},
            {":pNumPart", r.num_part},
            {":pId_sklad", r.id_sklad},
            {":pId_tovar", r.id_tovar},
            {":pKod_vid_doc", r.kod_vid_doc},
            {":pId_doc", r.id_doc},
            {":pKolvo", r.kolvo},
            {":pCena", r.cena},
            {":pSumma", r.summa},
            {":pNDS_summa", r.NDS_summa},
            {":pNDSinSumma", r.NDSinSumma}});
}

void RegisterWriters::SetRegDvigProdParams() {
    prepareOnce(m_prod, m_c, kProdMoveInsert.arg(QStringLiteral("tPRMRegDvigProd")));
    prepareOnce(m_prodRol, m_c, kProdMoveInsert.arg(QStringLiteral("tPRMRegDvigToROL")));
}

void RegisterWriters::WriteRegDvigProd(bool toROL, const RegDvigProdRow& r) {
    SetRegDvigProdParams();
    db::Query& q = toROL ? *m_prodRol : *m_prod;
    q.exec({{":pDt_record", r.dt_record},
            {":pId_sklad", r.id_sklad},
            {":pId_prod", r.id_produkt},
            {":pKod_vid_doc", r.kod_vid_doc},
            {":pId_doc", r.id_doc},
            {":pKolvo", r.kolvo},
            {":pCena", r.cena},
            {":pSumma", r.summa},
            {":pNDS_summa", r.NDS_summa},
            {":pNDSinSumma", r.NDSinSumma}});
}

void RegisterWriters::SetRegRealTovParams() {
    prepareOnce(
        m_realTov, m_c,
        QStringLiteral("INSERT INTO tRegRealTov (dt_record, id_doc, id_KA, num_part, id_sklad, id_tovar, kolvo, "
                       "cena_P, NDS_summa_P, NDSinSumma_P, cena_R, NDS_summa_R, NDSinSumma_R, kod_vid_doc) "
                       "VALUES (:pDt_record, :pId_doc, :pId_KA, :pNumPart, :pId_sklad, :pId_tovar, :pKolvo, "
                       ":pCena_P, :pNDS_summa_P, :pNDSinSumma_P, :pCena_R, :pNDS_summa_R, :pNDSinSumma_R, "
                       ":pKod_vid_doc)"));
}

void RegisterWriters::WriteRegRealTov(const RegRealTovRow& r) {
    SetRegRealTovParams();
    m_realTov->exec({{":pDt_record", r.dt_record},
                     {":pId_doc", r.id_doc},
                     {":pId_KA", r.id_KA},
                     {":pNumPart", r.num_part},
                     {":pId_sklad", r.id_sklad},
                     {":pId_tovar", r.id_tovar},
                     {":pKolvo", r.kolvo},
                     {":pCena_P", r.cena_P},
                     {":pNDS_summa_P", r.NDS_summa_P},
                     {":pNDSinSumma_P", r.NDSinSumma_P},
                     {":pCena_R", r.cena_R},
                     {":pNDS_summa_R", r.NDS_summa_R},
                     {":pNDSinSumma_R", r.NDSinSumma_R},
                     {":pKod_vid_doc", r.kod_vid_doc}});
}

void RegisterWriters::SetRegRealProdParams() {
    prepareOnce(m_realProd, m_c,
                QStringLiteral("INSERT INTO tPRMRegRealProd (dt_record, id_doc, id_KA, id_sklad, id_produkt, kolvo, "
                               "cena_sebest, cena_realiz, NDS_summa_R, NDSinSumma_R, kod_vid_doc) VALUES "
                               "(:pDt_record, :pId_doc, :pId_KA, :pId_sklad, :pId_produkt, :pKolvo, :pCena_S, "
                               ":pCena_R, :pNDS_summa_R, :pNDSinSumma_R, :pKod_vid_doc)"));
}

void RegisterWriters::WriteRegRealProd(const RegRealProdRow& r) {
    SetRegRealProdParams();
    m_realProd->exec({{":pDt_record", r.dt_record},
                      {":pId_doc", r.id_doc},
                      {":pId_KA", r.id_KA},
                      {":pId_sklad", r.id_sklad},
                      {":pId_produkt", r.id_produkt},
                      {":pKolvo", r.kolvo},
                      {":pCena_S", r.cena_sebest},
                      {":pCena_R", r.cena_realiz},
                      {":pNDS_summa_R", r.NDS_summa_R},
                      {":pNDSinSumma_R", r.NDSinSumma_R},
                      {":pKod_vid_doc", r.kod_vid_doc}});
}

bool WriteRegBabos(int kind, int docId, int typeMhd, int idKa, double summa, const QDateTime& date, int userId,
                   int projectId, db::Connection& c, QString* error) {
    try {
        db::exec(QStringLiteral("INSERT INTO tRegDvigBabos (dt_record, type_mhd, id_ka, kod_vid_doc, id_doc, summa, "
                                "id_user_doc, id_proj_doc) VALUES (:pDT_rec, %1, %2, %3, %4, :pSum, %5, %6)")
                     .arg(typeMhd)
                     .arg(idKa)
                     .arg(kind)
                     .arg(docId)
                     .arg(userId)
                     .arg(projectId),
                 {{":pDT_rec", date}, {":pSum", summa}}, c);
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace lv
