// The shared machinery of the posting branches: header, batch walk, texts.
#include "core/posting/PostingRun.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/KeptBalances.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/posting/RunMemory.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <algorithm>
#include <tuple>

namespace lv {

namespace posting {

double qty4(double v) {
    return roundTo(v, 4);
}

QString fixed2(double v) {
    return formatFloat(QStringLiteral("0.00"), v);
}

namespace {
QString headerSql(const QString& table) {
    return QStringLiteral("SELECT * FROM %1 WHERE ID=:pID").arg(table);
}
} // namespace

db::Read DocHeader::readOf(const QString& table, int id, db::Connection& c) {
    return db::Read(c, headerSql(table), {{QStringLiteral(":pID"), id}});
}

bool DocHeader::read(db::Read& read) {
    db::Rows q = read.take();
    if (!q->next())
        return false;
    const int n = q->columnCount();
    m_names.resize(static_cast<size_t>(n));
    m_values.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        m_names[static_cast<size_t>(i)] = q->columnNameUtf8(i);
        m_values[static_cast<size_t>(i)] = q->value(i);
    }
    return true;
}

QVariant DocHeader::value(const char* col) const {
    // Column names are matched whatever their case, as the record of a query
    // matches them.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (qstricmp(m_names[i].c_str(), col) == 0)
            return m_values[i];
    return {};
}

namespace {

// A batch as the one statement of batches at a moment gives it
// (db::kept::batchesAtSql): id_tovar, id_sklad, num_part, cena, NDSinSumma,
// kolvo, summa, NDS_summa. Read by type from the statement: a batch read
// returns a few rows for every line a posting walks, and no value needs a
// QVariant on the way.
PartRow partRow(db::Statement& q) {
    return {int(q.intAt(0)), q.doubleAt(5),   q.doubleAt(3),  q.doubleAt(6),
            q.doubleAt(7),   int(q.intAt(4)), int(q.intAt(2))};
}

// Rows come lowest batch first; order 1 wants the highest batch first, each
// batch's prices still lowest first.
void orderBatches(std::vector<PartRow>& rows, int order) {
    if (order == 1)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PartRow& a, const PartRow& b) { return a.num_part > b.num_part; });
}

} // namespace

std::vector<PartRow> PartsReader::open(int sklad, int tovar, int order, const QDateTime& date) {
    // Each batch's kept balance, less what moved after the moment: one row a
    // batch for a moment after the last movement, whatever the history.
    if (!m_q) {
        db::kept::BatchesAt at;
        at.where = QStringLiteral("(B.id_sklad=:pSkladID) AND (B.id_tovar=:pTovarID)");
        at.moment = QStringLiteral(":pDateDoc");
        m_q = &m_c.cachedQuery(db::kept::batchesAtSql(at));
    }
    m_q->exec({{":pDateDoc", date}, {":pSkladID", sklad}, {":pTovarID", tovar}});
    std::vector<PartRow> rows;
    while (m_q->next())
        rows.push_back(partRow(*m_q));
    m_q->finish();
    orderBatches(rows, order);
    return rows;
}

namespace {

// Titles of the shortage texts: for codes 002 and 003, and for code 001.
struct ShortageTitles {
    const char* missing;
    const char* short001;
};

ShortageTitles titlesOf(int kind) {
    switch (kind) {
    case kind::Perem:
        return {"Перемещение ТМЦ №", "Перемещение ТМЦ №"};
    case kind::Spisan:
        return {"Списание ТМЦ №", "Списание ТМЦ №"};
    case kind::Raschod:
        return {"Реализация №", "РЕАЛИЗАЦИЯ ТМЦ №"};
    case kind::VzrPost:
        return {"Возврат ТМЦ поставщику №", "Возврат ТМЦ поставщику №"};
    case kind::ZakPro:
        return {"ЗАКАЗ №", "Заказ на производство №"};
    default:
        return {"Документ №", "Документ №"};
    }
}

} // namespace

PostingRun::PostingRun(db::Connection& conn, int k, int docId, const DocHeader& header, PostingReads& sent,
                       RunMemory* inRun)
    : c(conn), kind(k), id(docId), h(header), dtDoc(header.dt("dt_doc")), numdoc(header.i("numdoc")), w(conn),
      reads(sent), run(inRun), m_parts(conn) {
    if (run)
        w.holdIn(&run->held());
}

int PostingRun::batchOrder() {
    if (!m_order)
        m_order = GetParApl(par::WriteOffOrder, c).toString().trimmed().toInt();
    return *m_order;
}

void PostingRun::exec(const QString& sql, db::Params params) {
    // A posting's writes are not looked at again: on a server they go with
    // the next statement that waits.
    db::cachedSend(sql, params, c);
}

bool PostingRun::fail(const QString& text) {
    setLastError(text);
    return false;
}

QString PostingRun::notPosted(const QString& title) const {
    return title + QString::number(numdoc) + QStringLiteral(" от ") + formatDate(dtDoc) +
           QStringLiteral(" не проведен!");
}

QString PostingRun::postedText(const QString& what, const double* sum) const {
    QString s = QStringLiteral("Документ ") + what + QStringLiteral(" № ") + QString::number(numdoc) +
                QStringLiteral(" от ") + formatDate(dtDoc) + QStringLiteral(" проведен");
    if (sum)
        s += QStringLiteral(" (") + fixed2(*sum) + QLatin1Char(')');
    return s;
}

namespace {

// The batches' rows come in batch order, in units, and are summed by the
// caller, batch by batch. The sum at purchase prices is not read: the batch
// walk prices a portion from the batch's price.
QString batchRowsInOrder(db::kept::BatchesAt at) {
    at.withSum = false;
    return QStringLiteral("SELECT id_tovar, num_part, cena, NDSinSumma, kolvo_u, nds_u FROM (%1) tRDT "
                          "ORDER BY id_tovar, num_part, cena, NDSinSumma")
        .arg(db::kept::batchRowsAtSql(at));
}

// The statement of PartsCache::ownRead for a kind with an own warehouse, at
// its header's date and warehouse. It leaves out just the rows a re-posting's
// removal deletes (its kind and ID both equal): the read goes before that
// removal, while the kept balances still hold them.
QString ownPartsSql(int kind) {
    db::kept::BatchesAt at;
    at.moment = QStringLiteral("(SELECT H.dt_doc FROM %1 H WHERE H.ID=:pDocID)").arg(GetDocTableName(kind));
    at.where =
        QStringLiteral("(B.id_sklad=(SELECT H.%2 FROM %1 H WHERE H.ID=:pDocID)) AND (B.id_tovar IN "
                       "(SELECT T.id_tovar FROM %3 T WHERE T.id_doc=:pDocID))")
            .arg(GetDocTableName(kind), QLatin1String(PartsCache::ownWarehouseColumn(kind)), GetDocTabTableName(kind));
    at.leftOut = QStringLiteral("(B.kod_vid_doc=:pKind) AND (B.id_doc=:pDocID)");
    return batchRowsInOrder(at);
}

} // namespace

const char* PartsCache::ownWarehouseColumn(int kind) {
    switch (kind) {
    case kind::Raschod:
    case kind::Spisan:
    case kind::VzrPost:
        return "id_sklad";
    case kind::Perem:
        return "id_sklad_Out";
    default:
        return nullptr;
    }
}

db::Read PartsCache::ownRead(int kind, int docId, db::Connection& c) {
    if (!ownWarehouseColumn(kind))
        return {};
    db::Read read(c, ownPartsSql(kind), {{QStringLiteral(":pDocID"), docId}, {QStringLiteral(":pKind"), kind}});
    read.plannedAgainAsTablesGrow();
    return read;
}

void PartsCache::load(db::Connection& c, int sklad, const QDateTime& date, const QString& lineTable, int docId,
                      const std::vector<int>& goods) {
    db::kept::BatchesAt at;
    at.where = QStringLiteral(
                   "(B.id_sklad=:pSkladID) AND (B.id_tovar IN (SELECT T.id_tovar FROM %1 T WHERE T.id_doc=:pDocID))")
                   .arg(lineTable);
    at.moment = QStringLiteral(":pDateDoc");
    db::CachedQuery q(batchRowsInOrder(at), c);
    // The register grows inside a batched posting: a plan kept from when it
    // was small walks it whole.
    q->setPlannedAgainAsTablesGrow(true);
    q->exec({{":pDateDoc", date}, {":pSkladID", sklad}, {":pDocID", docId}});
    keep(*q, sklad, goods);
}

void PartsCache::load(db::Read& read, int sklad, const std::vector<int>& goods) {
    db::Rows q = read.take();
    keep(*q, sklad, goods);
}

void PartsCache::keep(db::Statement& q, int sklad, const std::vector<int>& goods) {
    m_sklad = sklad;
    m_rows.clear();
    for (int g : goods)
        m_rows[g]; // goods without any batch are known to have none
    // Each batch's units summed as they come (whole numbers: exactly), its
    // values taken once it is whole.
    PartRow* last = nullptr;
    qint64 kolvo = 0, nds = 0;
    const auto close = [&] {
        if (last) {
            last->kolvo = db::kept::valueOf(kolvo);
            last->NDS_summa = db::kept::valueOf(nds);
        }
        kolvo = nds = 0;
    };
    while (q.next()) {
        const int tovar = int(q.intAt(0));
        const int part = int(q.intAt(1));
        const double cena = q.doubleAt(2);
        const int mode = int(q.intAt(3));
        if (!last || last->id_tovar != tovar || last->num_part != part || last->cena != cena ||
            last->NDSinSumma != mode) {
            close();
            std::vector<PartRow>& rows = m_rows[tovar];
            rows.push_back({tovar, 0, cena, 0, 0, mode, part});
            last = &rows.back();
        }
        kolvo += qint64(q.doubleAt(4));
        nds += qint64(q.doubleAt(5));
    }
    close();
}

std::vector<PartRow> PartsCache::rows(int tovar, int order) const {
    std::vector<PartRow> rows = m_rows.at(tovar);
    orderBatches(rows, order);
    return rows;
}

void PartsCache::moved(const RegDvigTMCRow& r) {
    if (r.id_sklad != m_sklad)
        return;
    auto it = m_rows.find(r.id_tovar);
    if (it == m_rows.end())
        return;
    std::vector<PartRow>& rows = it->second;
    const auto before = [](const PartRow& a, int part, double cena, int nds) {
        return std::tie(a.num_part, a.cena, a.NDSinSumma) < std::tie(part, cena, nds);
    };
    auto pos = std::find_if(rows.begin(), rows.end(),
                            [&](const PartRow& a) { return !before(a, r.num_part, r.cena, r.NDSinSumma); });
    if (pos == rows.end() || pos->num_part != r.num_part || pos->cena != r.cena || pos->NDSinSumma != r.NDSinSumma)
        pos = rows.insert(pos, {r.id_tovar, 0, r.cena, 0, 0, r.NDSinSumma, r.num_part});
    // As the kept balances count the row (the registers keep the same).
    pos->kolvo = db::kept::add(pos->kolvo, r.kolvo);
    pos->summa = db::kept::add(pos->summa, r.summa);
    pos->NDS_summa = db::kept::add(pos->NDS_summa, r.NDS_summa);
}

void PostingRun::prefetchParts(int sklad, const QString& lineTable, const std::vector<int>& goods) {
    if (run)
        return; // the run keeps every batch
    // The document's own lines out of its header's warehouse: the read that
    // went ahead with the header's.
    const char* own = PartsCache::ownWarehouseColumn(kind);
    if (reads.partsAhead() && own && lineTable == GetDocTabTableName(kind) && sklad == h.i(own))
        m_cache.load(reads.parts, sklad, goods);
    else
        m_cache.load(c, sklad, dtDoc, lineTable, id, goods);
}

void PostingRun::writeGoodsMove(const RegDvigTMCRow& r) {
    if (run) {
        run->moved(r);
        return;
    }
    w.writeGoodsMove(r);
    m_cache.moved(r);
}

bool PostingRun::takeOut(int sklad, int tovar, const QString& tovarName, double qty,
                         const std::function<void(const Portion&)>& extra) {
    double q = qty4(qty);
    if (q == 0)
        return true;
    const ShortageTitles titles = titlesOf(kind);
    const auto noGoods = [&](const char* code) {
        return fail(QStringLiteral("На складе нет запрошенного товара!\rТовар: ") + tovarName + QLatin1Char('\r') +
                    notPosted(QString::fromUtf8(titles.missing)) + QStringLiteral("\rКОД ОШИБКИ: ") +
                    QLatin1String(code));
    };
    // Writes a portion: out of the batch, then the kind's own rows.
    const auto take = [&](const Portion& x) {
        writeGoodsMove(
            {dtDoc, x.num_part, sklad, tovar, kind, id, -x.kolvo, x.cena, -x.kolvo * x.cena, -x.nds, x.NDSinSumma});
        if (extra)
            extra(x);
    };

    const std::vector<PartRow> rows = run                         ? run->batches(sklad, tovar, dtDoc, batchOrder())
                                      : m_cache.has(sklad, tovar) ? m_cache.rows(tovar, batchOrder())
                                                                  : m_parts.open(sklad, tovar, batchOrder(), dtDoc);
    if (std::none_of(rows.begin(), rows.end(), [](const PartRow& r) { return qty4(r.kolvo) != 0; })) {
        // Nothing to take: the goods were never in the warehouse by then
        // (002), or every batch there was taken (003). A batch taken whole
        // keeps no balance, and one moved after the moment reads as nothing
        // then: which of the two is asked of the register, on this path
        // alone.
        const bool everThere =
            run ? run->everThere(sklad, tovar, dtDoc)
                : db::cachedScalar(QStringLiteral("SELECT 1 FROM tRegDvigToROL WHERE (id_tovar=:pTovarID) AND "
                                                  "(id_sklad=:pSkladID) AND (dt_record<=:pDateDoc) LIMIT 1"),
                                   {{":pTovarID", tovar}, {":pSkladID", sklad}, {":pDateDoc", dtDoc}}, c)
                      .isValid();
        return noGoods(everThere ? "003" : "002");
    }
    for (const PartRow& r : rows) {
        const double a = qty4(r.kolvo);
        if (a == 0)
            continue;
        if (qty4(a - q) >= 0) {
            // The batch covers the rest; its VAT is shared by quantity (the
            // summed quantity is not zero, or the row would have been skipped).
            take({q, r.NDS_summa / r.kolvo * q, r.num_part, r.cena, r.NDSinSumma});
            return true;
        }
        // A negative batch is taken too: its portion brings it back to zero
        // and the line needs that much more from the next batches.
        take({a, r.NDS_summa, r.num_part, r.cena, r.NDSinSumma});
        q = qty4(q - a);
    }
    // Whatever the walk could not cover is missing, even when the last
    // batches were empty.
    return fail(QStringLiteral("На складе нет ") + formatNumber(std::abs(q)) + QLatin1Char(' ') + tovarName +
                QStringLiteral("!\r") + notPosted(QString::fromUtf8(titles.short001)) +
                QStringLiteral("\rКОД ОШИБКИ: 001"));
}

bool PostingRun::settle(int typeMhd, int idKa, double summa, const QString& okText, const QString& failText) {
    QString error;
    if (HeldRows* held = w.held())
        held->settlements.push_back({dtDoc, typeMhd, idKa, kind, id, summa, h.i("id_user_creater"), h.i("id_proect")});
    else if (!WriteRegBabos(kind, id, typeMhd, idKa, summa, dtDoc, h.i("id_user_creater"), h.i("id_proect"), c, &error,
                            failText))
        return fail(error);
    setLastError(okText);
    return true;
}

bool PostingRun::settleDebtAndPayment(int sign, const SettleTexts& t) {
    const int ka = h.i("id_kontra");
    // The debt is what the document asks to be paid: its sum, and its VAT
    // where that is on top of the prices (a document without VAT has none).
    const double debt = h.f("summadoc") + (h.i("ndsInSumma") == 1 ? 0.0 : h.f("ndsSummaDoc"));
    if (!settle(0, ka, sign * debt, t.debtOk, t.debtFail))
        return false;
    const double paid = h.f("SumOplata");
    return paid <= 0 || settle(cashDesk(), ka, -sign * paid, t.payOk, t.payFail);
}

QString warehouseName(int sklad, db::Connection& c) {
    const QVariant name = db::scalar(QStringLiteral("SELECT name FROM tSklad WHERE ID=%1").arg(sklad), {}, c);
    return name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("№ %1").arg(sklad);
}

int PostingRun::cashDesk() const {
    const int k = h.i("id_kassa");
    return k != 0 ? k : gDefKassa;
}

} // namespace posting

} // namespace lv
