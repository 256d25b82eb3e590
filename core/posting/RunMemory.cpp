#include "core/posting/RunMemory.h"

#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"

#include <algorithm>
#include <tuple>

namespace lv::posting {

namespace {

qint64 pairKey(int sklad, int tovar) {
    return (qint64(sklad) << 32) | quint32(tovar);
}

qint64 momentOf(const QDateTime& at) {
    return at.toMSecsSinceEpoch();
}

} // namespace

RunMemory::RunMemory(db::Connection& c, const QDateTime& from) : m_c(c), m_from(from) {
    transactionBegun();
    // The kept balances, one row a batch whatever the history, less the
    // movements since `from`: the batches as they stood before it. The
    // movements are read along the register's index by goods item,
    // warehouse and date, pair by pair: what a run reads does not grow with
    // the history before it. Each comes with its moment and document, to be
    // counted again once the run reaches it.
    db::kept::BatchesAt at;
    at.moment = QStringLiteral(":pBefore");
    at.rowsAfter = QStringLiteral("tTovar G CROSS JOIN tSklad S CROSS JOIN ");
    at.rowsJoin = QStringLiteral("B.id_tovar=G.ID AND B.id_sklad=S.ID");
    at.withRows = true;
    at.withSum = false;
    db::CachedQuery read(QStringLiteral("SELECT id_sklad, id_tovar, num_part, cena, NDSinSumma, kolvo_u, nds_u, "
                                        "dt_record, kod_vid_doc, id_doc FROM (%1) Run")
                             .arg(db::kept::batchRowsAtSql(at)),
                         c);
    // Stored moments have milliseconds: after the one before `from` is from
    // `from` on.
    read->exec({{":pBefore", from.addMSecs(-1)}});
    while (read->next()) {
        const int tovar = int(read->intAt(1));
        Pair& p = pair(int(read->intAt(0)), tovar);
        const Key key{int(read->intAt(2)), read->doubleAt(3), int(read->intAt(4))};
        // Units come whole; a movement's turned.
        const qint64 kolvo = qint64(read->doubleAt(5));
        const qint64 nds = qint64(read->doubleAt(6));
        apply(p, key, kolvo, nds, 0);
        if (!read->value(7).isNull())
            p.old.push_back({momentOf(db::fromDbDateTime(read->value(7))), key, -kolvo, -nds, int(read->intAt(8)),
                             int(read->intAt(9))});
    }
    read->finish();
    // Each pair's rows in the order of their moments; each document's rows
    // found by their place there.
    for (auto& [key, p] : m_pairs) {
        std::stable_sort(p.old.begin(), p.old.end(), [](const Old& a, const Old& b) { return a.at < b.at; });
        for (size_t i = 0; i < p.old.size(); ++i)
            m_docs[{p.old[i].kind, p.old[i].id}].emplace_back(key, i);
    }
}

void RunMemory::transactionBegun() {
    // The registers a posting writes, each once; the rows written from now
    // on have larger IDs: the run's own, which its removals of documents'
    // rows as they stood leave alone.
    static const QStringList tables = [] {
        QStringList out;
        for (const int k : {int(kind::Prichod), int(kind::Raschod), int(kind::Reserv), int(kind::ZakPro)})
            for (const PostedRegister& r : postedRegisters(k))
                if (!out.contains(QLatin1String(r.table)))
                    out << QLatin1String(r.table);
        return out;
    }();
    static const QString sql = [] {
        QStringList largest;
        for (const QString& t : tables)
            largest << QStringLiteral("(SELECT COALESCE(MAX(ID), 0) FROM %1)").arg(t);
        return QStringLiteral("SELECT ") + largest.join(QStringLiteral(", "));
    }();
    db::CachedQuery q(sql, m_c);
    q->exec();
    q->next();
    for (int i = 0; i < tables.size(); ++i)
        m_held.upTo[tables[i]] = q->intAt(i);
    q->finish();
}

RunMemory::Pair& RunMemory::pair(int sklad, int tovar) {
    return m_pairs[pairKey(sklad, tovar)];
}

void RunMemory::addTo(std::vector<Batch>& batches, const Key& key, qint64 kolvo, qint64 nds) {
    const auto before = [](const Batch& a, const Key& k) {
        return std::tie(a.key.num_part, a.key.cena, a.key.nds) < std::tie(k.num_part, k.cena, k.nds);
    };
    auto pos = std::lower_bound(batches.begin(), batches.end(), key, before);
    if (pos == batches.end() || pos->key.num_part != key.num_part || pos->key.cena != key.cena ||
        pos->key.nds != key.nds)
        pos = batches.insert(pos, {key, 0, 0});
    pos->kolvo += kolvo;
    pos->nds += nds;
}

template <class F> void RunMemory::laterRows(const Pair& p, qint64 at, F&& f) {
    if (at >= p.high)
        return;
    for (size_t i = 0; i < p.counted; ++i)
        if (!p.old[i].gone && p.old[i].at > at)
            f(p.old[i].key, p.old[i].kolvo, p.old[i].nds);
    for (const Pair::Fresh& r : p.fresh)
        if (r.at > at)
            f(r.key, r.kolvo, r.nds);
}

void RunMemory::apply(Pair& p, const Key& key, qint64 kolvo, qint64 nds, int present) {
    addTo(p.batches, key, kolvo, nds);
    p.present += present;
    if (m_inDocument)
        m_changes.push_back({&p, key, kolvo, nds, present});
}

void RunMemory::reach(Pair& p, qint64 at) {
    // Rows at the moment itself count: a posting reads the batches up to its
    // moment, its own included.
    for (; p.counted < p.old.size() && p.old[p.counted].at <= at; ++p.counted) {
        Old& o = p.old[p.counted];
        p.high = std::max(p.high, o.at);
        if (!o.gone) {
            const bool was = m_inDocument;
            m_inDocument = false; // reached whatever becomes of the document
            apply(p, o.key, o.kolvo, o.nds, 1);
            m_inDocument = was;
        }
    }
}

void RunMemory::beginDocument(int kind, int id) {
    m_document = {kind, id};
    m_inDocument = true;
    m_changes.clear();
    m_gone.clear();
    m_mark = m_held.mark();
    m_storedWithin = {};
}

void RunMemory::endDocument(bool posted) {
    if (!m_inDocument)
        return;
    m_inDocument = false;
    if (posted) {
        m_storedWithin = {};
        m_posted.insert(m_document);
        return;
    }
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        apply(*it->pair, it->key, -it->kolvo, -it->nds, -it->present);
        if (it->fresh)
            it->pair->fresh.pop_back();
    }
    for (Old* o : m_gone)
        o->gone = false;
    m_held.cutTo(m_mark);
    if (!m_storedWithin.empty()) {
        m_held.prepend(m_storedWithin);
        m_storedWithin = {};
    }
}

void RunMemory::unposted(int kind, int id) {
    const auto doc = m_docs.find({kind, id});
    if (doc == m_docs.end())
        return;
    for (const auto& [key, place] : doc->second) {
        Pair& p = m_pairs[key];
        Old& o = p.old[place];
        if (o.gone)
            continue;
        o.gone = true;
        if (m_inDocument)
            m_gone.push_back(&o);
        if (place < p.counted)
            apply(p, o.key, -o.kolvo, -o.nds, -1);
    }
}

void RunMemory::removeLater(int kind, int id) {
    unposted(kind, id);
    m_held.removed.emplace_back(kind, id);
}

std::vector<PartRow> RunMemory::batches(int sklad, int tovar, const QDateTime& at, int order) {
    Pair& p = pair(sklad, tovar);
    const qint64 t = momentOf(at);
    reach(p, t);
    std::vector<Batch> held = p.batches;
    laterRows(p, t, [&](const Key& key, qint64 kolvo, qint64 nds) { addTo(held, key, -kolvo, -nds); });
    std::vector<PartRow> rows;
    rows.reserve(held.size());
    for (const Batch& b : held)
        rows.push_back(
            {tovar, db::kept::valueOf(b.kolvo), b.key.cena, 0, db::kept::valueOf(b.nds), b.key.nds, b.key.num_part});
    if (order == 1)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PartRow& a, const PartRow& b) { return a.num_part > b.num_part; });
    return rows;
}

bool RunMemory::everThere(int sklad, int tovar, const QDateTime& at) {
    Pair& p = pair(sklad, tovar);
    const qint64 t = momentOf(at);
    reach(p, t);
    int later = 0;
    laterRows(p, t, [&](const Key&, qint64, qint64) { ++later; });
    if (p.present - later > 0)
        return true;
    // Rows before the start stay as they were for the whole run.
    if (p.before < 0)
        p.before = db::cachedScalar(QStringLiteral("SELECT 1 FROM tRegDvigToROL WHERE (id_tovar=:pTovarID) AND "
                                                   "(id_sklad=:pSkladID) AND (dt_record<:pFrom) LIMIT 1"),
                                    {{":pTovarID", tovar}, {":pSkladID", sklad}, {":pFrom", m_from}}, m_c)
                           .isValid()
                       ? 1
                       : 0;
    return p.before == 1;
}

void RunMemory::moved(const RegDvigTMCRow& r) {
    Pair& p = pair(r.id_sklad, r.id_tovar);
    const Key key{r.num_part, r.cena, r.NDSinSumma};
    const qint64 at = momentOf(r.dt_record);
    const qint64 kolvo = db::kept::units(r.kolvo);
    const qint64 nds = db::kept::units(r.NDS_summa);
    apply(p, key, kolvo, nds, 1);
    p.fresh.push_back({at, key, kolvo, nds});
    if (m_inDocument)
        m_changes.back().fresh = true;
    p.lastNew = std::max(p.lastNew, at);
    p.high = std::max(p.high, at);
    m_held.goods.push_back(r);
}

void RunMemory::store(RegisterWriters& w) {
    if (m_held.empty())
        return;
    if (m_inDocument) {
        // The rows before the document's own are held again if it fails.
        m_storedWithin.addFrom(m_held, m_mark);
        m_mark = {};
    }
    w.writeHeld(m_held);
}

bool RunMemory::movedAfter(const QDateTime& at) {
    const qint64 t = momentOf(at);
    for (size_t i = m_mark.goods; i < m_held.goods.size(); ++i) {
        const RegDvigTMCRow& r = m_held.goods[i];
        Pair& p = pair(r.id_sklad, r.id_tovar);
        if (p.lastNew > t)
            return true;
        reach(p, t);
        for (size_t k = p.counted; k < p.old.size(); ++k)
            if (!p.old[k].gone)
                return true;
    }
    return false;
}

bool RunMemory::readsRegisterRows(int kind) {
    return kind == kind::Vozwrat || kind == kind::DisasPRM;
}

} // namespace lv::posting
