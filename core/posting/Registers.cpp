#include "core/posting/Registers.h"

#include "core/kinds/DocKinds.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <tuple>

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

const QStringList& realTovColumns() {
    static const QStringList cols = {
        QStringLiteral("dt_record"),    QStringLiteral("id_doc"),     QStringLiteral("id_KA"),
        QStringLiteral("num_part"),     QStringLiteral("id_sklad"),   QStringLiteral("id_tovar"),
        QStringLiteral("kolvo"),        QStringLiteral("cena_P"),     QStringLiteral("NDS_summa_P"),
        QStringLiteral("NDSinSumma_P"), QStringLiteral("cena_R"),     QStringLiteral("NDS_summa_R"),
        QStringLiteral("NDSinSumma_R"), QStringLiteral("kod_vid_doc")};
    return cols;
}

const QStringList& babosColumns() {
    static const QStringList cols = {QStringLiteral("dt_record"),   QStringLiteral("type_mhd"),
                                     QStringLiteral("id_ka"),       QStringLiteral("kod_vid_doc"),
                                     QStringLiteral("id_doc"),      QStringLiteral("summa"),
                                     QStringLiteral("id_user_doc"), QStringLiteral("id_proj_doc")};
    return cols;
}

const QStringList& uslugColumns() {
    static const QStringList cols = {QStringLiteral("dt_record"),  QStringLiteral("kod_vid_doc"),
                                     QStringLiteral("id_doc"),     QStringLiteral("id_KA"),
                                     QStringLiteral("id_tovar"),   QStringLiteral("kolvo"),
                                     QStringLiteral("cena"),       QStringLiteral("NDS_summa"),
                                     QStringLiteral("NDSinSumma"), QStringLiteral("id_Proect")};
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
    m_realTov = &m_c.batchedRows(QStringLiteral("tRegRealTov"), realTovColumns());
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

// The rows of one register the run holds, as they are written: their values
// in the columns' order, one row after the other, and each row's document.
struct HeldTable {
    QString table;
    const QStringList* columns;
    std::vector<QVariant> values;
    std::vector<std::pair<int, int>> docs; // (kind, ID) a row
};

std::vector<HeldTable> heldTables(const HeldRows& held) {
    std::vector<HeldTable> out;
    const auto table = [&](const char* name, const QStringList& columns, size_t rows) -> HeldTable& {
        out.push_back({QLatin1String(name), &columns, {}, {}});
        out.back().values.reserve(rows * size_t(columns.size()));
        out.back().docs.reserve(rows);
        return out.back();
    };
    HeldTable& goods = table("tRegDvigTMC", goodsMoveColumns(), held.goods.size());
    for (const RegDvigTMCRow& r : held.goods) {
        goods.values.insert(goods.values.end(), {r.dt_record, r.num_part, r.id_sklad, r.id_tovar, r.kod_vid_doc,
                                                 r.id_doc, r.kolvo, r.cena, r.summa, r.NDS_summa, r.NDSinSumma});
        goods.docs.emplace_back(r.kod_vid_doc, r.id_doc);
    }
    // The balance twin takes the same rows.
    HeldTable twin = goods;
    twin.table = QStringLiteral("tRegDvigToROL");
    out.push_back(std::move(twin));
    HeldTable& sales = table("tRegRealTov", realTovColumns(), held.sales.size());
    for (const RegRealTovRow& r : held.sales) {
        sales.values.insert(sales.values.end(),
                            {r.dt_record, r.id_doc, r.id_KA, r.num_part, r.id_sklad, r.id_tovar, r.kolvo, r.cena_P,
                             r.NDS_summa_P, r.NDSinSumma_P, r.cena_R, r.NDS_summa_R, r.NDSinSumma_R, r.kod_vid_doc});
        sales.docs.emplace_back(r.kod_vid_doc, r.id_doc);
    }
    HeldTable& babos = table("tRegDvigBabos", babosColumns(), held.settlements.size());
    for (const RegBabosRow& r : held.settlements) {
        babos.values.insert(babos.values.end(), {r.dt_record, r.type_mhd, r.id_ka, r.kod_vid_doc, r.id_doc, r.summa,
                                                 r.id_user_doc, r.id_proj_doc});
        babos.docs.emplace_back(r.kod_vid_doc, r.id_doc);
    }
    HeldTable& services = table("tRegUslug", uslugColumns(), held.services.size());
    for (const RegUslugRow& r : held.services) {
        services.values.insert(services.values.end(), {r.dt_record, r.kod_vid_doc, r.id_doc, r.id_KA, r.id_tovar,
                                                       r.kolvo, r.cena, r.NDS_summa, r.NDSinSumma, r.id_Proect});
        services.docs.emplace_back(r.kod_vid_doc, r.id_doc);
    }
    return out;
}

// A value as held against the same column as stored: the same number, the
// same moment, or both empty. Numbers summed in another order than the
// first posting summed them (a batch's VAT shared by quantity) differ in
// their last bits only: those are the same.
bool sameValue(const QVariant& held, const QVariant& stored) {
    if (held.isNull() || stored.isNull())
        return held.isNull() && stored.isNull();
    if (held.metaType().id() == QMetaType::QDateTime)
        return db::fromDbDateTime(stored) == held.toDateTime();
    const double a = held.toDouble();
    const double b = stored.toDouble();
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// How many documents one look at their rows as they stood names: the
// statement, with its IDs as parameters, is prepared once whatever the
// documents (the unused places repeat the last one).
constexpr int kLookDocuments = 32;

// The documents posted again whose rows the run holds are the very rows
// they stood with, register by register in the order they were written:
// writing them again would change nothing but their IDs. A group posting of
// a period nobody changed finds nearly every document so, and a document
// changed early moves only those after it whose batches it moves. A
// document with rows in a register the run does not hold is never one.
std::set<std::pair<int, int>> unchangedDocuments(const HeldRows& held, const std::vector<HeldTable>& tables,
                                                 db::Connection& c) {
    std::set<std::pair<int, int>> candidates;
    std::map<int, std::vector<int>> byKind;
    for (const auto& [kind, id] : held.removed) {
        const std::vector<PostedRegister> regs = postedRegisters(kind);
        if (std::all_of(regs.begin(), regs.end(), [](const PostedRegister& r) { return r.byKind; }) &&
            candidates.emplace(kind, id).second)
            byKind[kind].push_back(id);
    }
    if (candidates.empty())
        return {};
    // Each held row's place, by register and document, in the order written.
    std::map<QString, const HeldTable*> tableOf;
    for (const HeldTable& t : tables)
        tableOf[t.table] = &t;
    using Key = std::tuple<const HeldTable*, int, int>;
    std::map<Key, std::vector<size_t>> fresh;
    for (const HeldTable& t : tables)
        for (size_t i = 0; i < t.docs.size(); ++i)
            if (candidates.count(t.docs[i]))
                fresh[{&t, t.docs[i].first, t.docs[i].second}].push_back(i);
    // The rows as they stood, each register and kind's looks sent together.
    struct Look {
        const HeldTable* table; // none: a register the run does not hold
        int kind;
        qint64 upTo; // the register's rows as they stood: those up to it
        db::Read read;
    };
    std::vector<Look> looks;
    for (const auto& [kind, ids] : byKind)
        for (const PostedRegister& r : postedRegisters(kind)) {
            const QString name = QLatin1String(r.table);
            const auto t = tableOf.find(name);
            const HeldTable* table = t != tableOf.end() ? t->second : nullptr;
            QStringList places;
            for (int i = 0; i < kLookDocuments; ++i)
                places << QStringLiteral(":d%1").arg(i);
            // Along the index by kind and document; their order by ID within
            // a document is the server's sort of a few rows.
            const QString sql =
                QStringLiteral("SELECT ID, id_doc%1 FROM %2 WHERE kod_vid_doc=%3 AND id_doc IN (%4) "
                               "ORDER BY id_doc, ID")
                    .arg(table ? QStringLiteral(", ") + table->columns->join(QStringLiteral(", ")) : QString(), name)
                    .arg(kind)
                    .arg(places.join(QStringLiteral(", ")));
            for (size_t from = 0; from < ids.size(); from += kLookDocuments) {
                db::ParamList params;
                for (int i = 0; i < kLookDocuments; ++i)
                    params.emplace_back(places[i], ids[std::min(ids.size() - 1, from + size_t(i))]);
                looks.push_back({table, kind, held.upTo.at(name), db::Read(c, sql, std::move(params))});
                looks.back().read.send();
            }
        }
    std::set<std::pair<int, int>> differ;
    std::map<Key, size_t> matched;
    for (Look& look : looks) {
        db::Rows q = look.read.take();
        const int columns = look.table ? int(look.table->columns->size()) : 0;
        while (q->next()) {
            if (q->intAt(0) > look.upTo)
                continue; // the run's own
            const std::pair<int, int> doc{look.kind, int(q->intAt(1))};
            if (differ.count(doc))
                continue;
            if (!look.table) {
                differ.insert(doc);
                continue;
            }
            const Key key{look.table, doc.first, doc.second};
            const std::vector<size_t>& rows = fresh[key];
            size_t& n = matched[key];
            bool same = n < rows.size();
            for (int i = 0; same && i < columns; ++i)
                same = sameValue(look.table->values[rows[n] * size_t(columns) + size_t(i)], q->value(i + 2));
            if (same)
                ++n;
            else
                differ.insert(doc);
        }
    }
    // New rows beyond those that stood.
    for (const auto& [key, rows] : fresh)
        if (matched[key] != rows.size())
            differ.emplace(std::get<1>(key), std::get<2>(key));
    std::set<std::pair<int, int>> out;
    std::set_difference(candidates.begin(), candidates.end(), differ.begin(), differ.end(),
                        std::inserter(out, out.end()));
    return out;
}

// Deletes the rows as they stood of the documents removed, but for those
// left as they stand: one statement a register and kind for them all (their
// IDs from C++ integers), instead of one a document each.
void removeHeld(const HeldRows& held, const std::set<std::pair<int, int>>& kept, db::Connection& c) {
    std::map<std::pair<QString, int>, QStringList> ids; // (table, kind or -1) -> document IDs
    for (const auto& doc : held.removed)
        if (!kept.count(doc))
            for (const PostedRegister& r : postedRegisters(doc.first))
                ids[{QLatin1String(r.table), r.byKind ? doc.first : -1}] << QString::number(doc.second);
    for (const auto& [where, docs] : ids) {
        const QString byKind = where.second >= 0 ? QStringLiteral("kod_vid_doc=%1 AND ").arg(where.second) : QString();
        db::send(QStringLiteral("DELETE FROM %1 WHERE %2id_doc IN (%3) AND ID<=%4")
                     .arg(where.first, byKind, docs.join(QLatin1Char(',')))
                     .arg(held.upTo.at(where.first)),
                 {}, c);
    }
}

// Marks the documents current and posted: one statement a header table for
// them all (their IDs from C++ integers).
void markPosted(const HeldRows& held, db::Connection& c) {
    std::map<int, QStringList> ids; // kind -> document IDs
    for (const auto& [kind, id] : held.posted)
        ids[kind] << QString::number(id);
    for (const auto& [kind, docs] : ids)
        db::send(QStringLiteral("UPDATE %1 SET fl_actual=1, fl_proved=1 WHERE ID IN (%2)")
                     .arg(GetDocTableName(kind), docs.join(QLatin1Char(','))),
                 {}, c);
}

template <class T> void appendUpTo(std::vector<T>& to, const std::vector<T>& from, size_t n) {
    to.insert(to.end(), from.begin(), from.begin() + std::ptrdiff_t(n));
}

template <class T> void prependAll(std::vector<T>& to, const std::vector<T>& first) {
    to.insert(to.begin(), first.begin(), first.end());
}

} // namespace

void HeldRows::addFrom(const HeldRows& from, const Mark& m) {
    appendUpTo(goods, from.goods, m.goods);
    appendUpTo(sales, from.sales, m.sales);
    appendUpTo(settlements, from.settlements, m.settlements);
    appendUpTo(services, from.services, m.services);
    appendUpTo(removed, from.removed, m.removed);
    appendUpTo(posted, from.posted, m.posted);
}

void HeldRows::prepend(const HeldRows& first) {
    prependAll(goods, first.goods);
    prependAll(sales, first.sales);
    prependAll(settlements, first.settlements);
    prependAll(services, first.services);
    prependAll(removed, first.removed);
    prependAll(posted, first.posted);
}

void RegisterWriters::writeHeld(HeldRows& held) {
    std::vector<HeldTable> tables = heldTables(held);
    const std::set<std::pair<int, int>> kept = unchangedDocuments(held, tables, m_c);
    removeHeld(held, kept, m_c);
    for (HeldTable& t : tables) {
        if (!kept.empty()) {
            // The rows of the documents left as they stand are not written.
            const size_t columns = size_t(t.columns->size());
            size_t to = 0;
            for (size_t row = 0; row < t.docs.size(); ++row)
                if (!kept.count(t.docs[row])) {
                    if (to != row)
                        std::move(t.values.begin() + std::ptrdiff_t(row * columns),
                                  t.values.begin() + std::ptrdiff_t((row + 1) * columns),
                                  t.values.begin() + std::ptrdiff_t(to * columns));
                    ++to;
                }
            t.values.resize(to * columns);
        }
        m_c.batchedRows(t.table, *t.columns).write(t.values);
    }
    markPosted(held, m_c);
    held.removed.clear();
    held.goods.clear();
    held.sales.clear();
    held.settlements.clear();
    held.services.clear();
    held.posted.clear();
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
