#include "core/posting/PostDocument.h"

#include "core/app/Globals.h"
#include "core/db/KeptBalances.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/posting/NumberGuard.h"
#include "core/posting/PostingRun.h"
#include "core/posting/RunMemory.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"

#include <compare>
#include <iterator>
#include <map>
#include <optional>

namespace lv {

using namespace posting;

namespace {

QString notFoundText(int id) {
    return QStringLiteral("Документ не найден!\rID документа: ") + QString::number(id);
}

const QString kBanText = QStringLiteral("Изменение документа запрещено!");

// Documents dated on or before the editing-ban day stay as they are.
bool banned(const QDateTime& ban, const QDateTime& dtDoc) {
    return ban.date() >= dtDoc.date();
}

bool postBranch(PostingRun& p) {
    switch (p.kind) {
    case kind::Prichod:
        return postReceipt(p);
    case kind::Perem:
        return postTransfer(p);
    case kind::Spisan:
        return postWriteOff(p);
    case kind::Raschod:
        return postSale(p);
    case kind::Reserv:
        return postReserve(p);
    case kind::VipBank:
    case kind::KasOrder:
        return postMoney(p);
    case kind::VzrPost:
        return postReturnToSupplier(p);
    case kind::Vozwrat:
        return postReturnFromBuyer(p);
    case kind::ZakPro:
        return postProductionOrder(p);
    case kind::DisasPRM:
        return postDisassembly(p);
    default:
        return false;
    }
}

// The registers whose rows move stock, and how a message names their items.
struct StockRegister {
    const char* table;
    const char* item; // the item's column
    const char* part; // the batch's column, or none
    const char* label;
    const char* nameSql; // the item's name by :pID
    bool datesIndexed;   // an index of its own by dt_record: its latest movement read at once
};
const StockRegister kStockRegisters[] = {
    {"tRegDvigTMC", "id_tovar", "num_part", "Товар: ", "SELECT name FROM tTovar WHERE ID=:pID", true},
    {"tPRMRegDvigProd", "id_produkt", nullptr, "Изделие: ", "SELECT name_prod FROM tPRMDocSakTab WHERE ID=:pID", false},
};

// Whether any item the document's rows move in a warehouse moved there later
// than that row: one look into every stock register at once, which a
// posting in the order of dates passes without anything more.
// `rowsFrom`, when known, is a moment no row of the document lies before (a
// posting writes them all at its document's date): when nothing in a
// register with an index of dates lies after it, as after a till's sale,
// that register is not looked into at all. The look is otherwise planned by
// the server from its statistics, which may weigh a shop's large opening
// document like its many small ones and walk the whole register in item order.
bool movedLater(int kind, int id, db::Connection& c, const QDateTime* rowsFrom = nullptr) {
    const auto sql = [](bool guarded) {
        QStringList looks;
        for (const StockRegister& reg : kStockRegisters) {
            QString look = QStringLiteral("SELECT 1 FROM %1 O WHERE ((O.kod_vid_doc=:pKind) AND (O.id_doc=:pID) AND "
                                          "EXISTS (SELECT 1 FROM %1 M WHERE ((M.%2=O.%2) AND (M.id_sklad=O.id_sklad) "
                                          "AND (M.dt_record>O.dt_record))))")
                               .arg(QLatin1String(reg.table), QLatin1String(reg.item));
            if (guarded && reg.datesIndexed)
                look += QStringLiteral(" AND ((SELECT MAX(dt_record) FROM %1) > :pFrom)").arg(reg.table);
            looks << look;
        }
        return looks.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT 1");
    };
    static const QString plain = sql(false);
    static const QString guarded = sql(true);
    db::CachedQuery q(rowsFrom ? guarded : plain, c);
    if (rowsFrom)
        q->exec({{":pKind", kind}, {":pID", id}, {":pFrom", *rowsFrom}});
    else
        q->exec({{":pKind", kind}, {":pID", id}});
    const bool found = q->next();
    q->finish();
    return found;
}

// What a document's rows hold in the stock registers: the quantity of each
// batch of an item in a warehouse at a moment. Read before and after a
// posting or unposting changes them, it tells which batches the change
// lowers, and from when. A document's goods rows are read from the
// movements' register and the batches walked back from the balance
// register's: the posting wrote each of its rows into both alike
// (writeGoodsMove), and removes them from both, so either tells the same of
// the document's own rows.
class StockHeld {
public:
    StockHeld() = default;
    StockHeld(int kind, int id, db::Connection& c) {
        for (size_t r = 0; r < std::size(kStockRegisters); ++r) {
            const StockRegister& reg = kStockRegisters[r];
            QString keys = QLatin1String(reg.item) + QStringLiteral(", id_sklad, dt_record");
            if (reg.part)
                keys += QStringLiteral(", ") + QLatin1String(reg.part);
            db::CachedQuery q(QStringLiteral("SELECT %2, SUM(kolvo) FROM %1 WHERE ((kod_vid_doc=:pKind) AND "
                                             "(id_doc=:pID)) GROUP BY %2")
                                  .arg(QLatin1String(reg.table), keys),
                              c);
            q->exec({{":pKind", kind}, {":pID", id}});
            const int sum = reg.part ? 4 : 3;
            while (q->next()) {
                const QDateTime at = db::fromDbDateTime(q->value(2));
                const Key key{r, q->value(0).toInt(), q->value(1).toInt(), reg.part ? q->value(3).toInt() : 0,
                              at.toMSecsSinceEpoch()};
                m_rows[key] = {at, q->value(sum).toDouble()};
            }
        }
    }

    bool empty() const { return m_rows.empty(); }

    // The refusal when the change from `before` to what is held now, made
    // in the registers, leaves a batch it lowered below zero at a later
    // movement of its item in its warehouse; empty when it leaves none short.
    // The batch walk reads stock up to its document's date only: it cannot
    // see what the later movements took.
    QString leavesShort(const StockHeld& before, bool posting, db::Connection& c) const {
        std::map<Key, double> change;
        for (const auto& [key, held] : m_rows)
            change[key] += held.kolvo;
        for (const auto& [key, held] : before.m_rows)
            change[key] -= held.kolvo;
        for (const auto& [key, delta] : change) {
            if (qty4(delta) >= 0)
                continue;
            const QDateTime at = m_rows.count(key) ? m_rows.at(key).at : before.m_rows.at(key).at;
            const std::optional<QDateTime> shortAt = belowZeroAfter(key, at, c);
            if (!shortAt)
                continue;
            const StockRegister& reg = kStockRegisters[key.reg];
            const QString name = db::scalar(QString::fromLatin1(reg.nameSql), {{":pID", key.item}}, c).toString();
            return QStringLiteral("Нарушение последовательности документов!\r") + QString::fromUtf8(reg.label) + name +
                   QStringLiteral("\rСклад: ") + warehouseName(key.sklad, c) +
                   QStringLiteral("\rНе хватит для движения от ") + formatDate(*shortAt) + QStringLiteral("!") +
                   (posting ? QStringLiteral("\rДокумент не проведен!") : QStringLiteral("\rДокумент не распроведен!"));
        }
        return {};
    }

private:
    struct Key {
        size_t reg;
        int item;
        int sklad;
        int part;
        qint64 ms;
        auto operator<=>(const Key&) const = default;
    };
    struct Held {
        QDateTime at;
        double kolvo = 0;
    };
    // The first movement after `at` at which the key's batch (its item in
    // its warehouse, for a register without batches) holds less than zero.
    static std::optional<QDateTime> belowZeroAfter(const Key& key, const QDateTime& at, db::Connection& c) {
        const StockRegister& reg = kStockRegisters[key.reg];
        if (reg.part)
            return batchBelowZeroAfter(key, at, c);
        db::CachedQuery q(
            QStringLiteral("SELECT dt_record, SUM(kolvo) FROM %1 WHERE ((%2=:pItem) AND "
                           "(id_sklad=:pSklad)%3) GROUP BY dt_record ORDER BY dt_record")
                .arg(QLatin1String(reg.table), QLatin1String(reg.item),
                     reg.part ? QStringLiteral(" AND (%1=:pPart)").arg(QLatin1String(reg.part)) : QString()),
            c);
        if (reg.part)
            q->exec({{":pItem", key.item}, {":pSklad", key.sklad}, {":pPart", key.part}});
        else
            q->exec({{":pItem", key.item}, {":pSklad", key.sklad}});
        double held = 0;
        std::optional<QDateTime> found;
        while (q->next()) {
            const QDateTime moment = db::fromDbDateTime(q->value(0));
            held += q->value(1).toDouble();
            if (moment > at && qty4(held) < 0) {
                found = moment;
                break;
            }
        }
        q->finish();
        return found;
    }

    // A goods batch walked back from its kept balance over what moved after
    // `at`, moment by moment: the balance at each moment is the one after it
    // less what came later. The batch at a moment as every reader reads it
    // (db::kept::batchRowsAtSql), its prices and VAT modes together: the
    // kept balances first, then the movements after `at`, the latest first,
    // read along the balance register's index by item, warehouse and date.
    static std::optional<QDateTime> batchBelowZeroAfter(const Key& key, const QDateTime& at, db::Connection& c) {
        static const QString sql = [] {
            db::kept::BatchesAt batch;
            batch.where = QStringLiteral("(B.id_tovar=:pItem) AND (B.id_sklad=:pSklad) AND (B.num_part=:pPart)");
            batch.moment = QStringLiteral(":pAt");
            batch.withRows = true;
            return QStringLiteral("SELECT dt_record, SUM(kolvo_u) FROM (%1) Walk GROUP BY dt_record "
                                  "ORDER BY dt_record IS NOT NULL, dt_record DESC")
                .arg(db::kept::batchRowsAtSql(batch));
        }();
        db::CachedQuery q(sql, c);
        q->exec({{":pItem", key.item}, {":pSklad", key.sklad}, {":pPart", key.part}, {":pAt", at}});
        qint64 held = 0;
        std::optional<QDateTime> found;
        while (q->next()) {
            const qint64 units = qint64(q->doubleAt(1));
            if (q->value(0).isNull()) {
                held = units;
                continue;
            }
            if (qty4(db::kept::valueOf(held)) < 0)
                found = db::fromDbDateTime(q->value(0));
            held += units; // the row's units come turned
        }
        q->finish();
        return found;
    }

    std::map<Key, Held> m_rows;
};

// What the document holds before a change, where it matters: only rows of
// items that moved later can leave a later movement short.
StockHeld heldBefore(int kind, int id, db::Connection& c) {
    return movedLater(kind, id, c) ? StockHeld(kind, id, c) : StockHeld();
}

// Refuses, with its text in lastError(), a posting or an unposting, made in
// the registers inside the caller's transaction, that changed the document's
// rows from `before` (as heldBefore read it) so as to leave a later movement
// short. The rows now held are read only when an item of theirs moved later
// or the old ones did: new rows at the item, warehouse and moment of old ones
// that had no later movement have none either.
// `rowsFrom` as for movedLater.
bool refusedForLaterMoves(const StockHeld& before, bool posting, int kind, int id, db::Connection& c,
                          const QDateTime* rowsFrom = nullptr) {
    const StockHeld after = !before.empty() || movedLater(kind, id, c, rowsFrom) ? StockHeld(kind, id, c) : StockHeld();
    if (before.empty() && after.empty())
        return false;
    const QString text = after.leavesShort(before, posting, c);
    if (text.isEmpty())
        return false;
    setLastError(text);
    return true;
}

// After a failed re-posting the document is left unposted, without rows: its
// old rows no longer describe what the registers would hold. False when
// they stay.
bool unpostAfterFailure(int kind, int id, db::Connection& c) {
    try {
        return UnpostDocument(kind, id, c);
    } catch (const db::DbError&) {
        // The database refuses even the clean-up: the posting already failed
        // with the first error's text, and the rollback left the old rows.
        return false;
    }
}

// A document's posting within a run (RunMemory): what it did to the run's
// memory is undone unless it was posted.
class InRun {
public:
    InRun(RunMemory* run, int kind, int id) : m_run(run) {
        if (m_run)
            m_run->beginDocument(kind, id);
    }
    ~InRun() { end(false); }
    InRun(const InRun&) = delete;
    InRun& operator=(const InRun&) = delete;
    void end(bool posted) {
        if (m_run)
            m_run->endDocument(posted);
        m_run = nullptr;
    }

private:
    RunMemory* m_run;
};

// A refusal for later movements returns at once: the transaction rolls back
// and the document stays as it was, posted or not.
bool postMode(int kind, int id, LaterMoves later, db::Connection& c, PostingReads* sent, RunMemory* run) {
    const QString table = GetDocTableName(kind);
    bool wasPosted = false;
    InRun inRun(run, kind, id);
    try {
        const QDateTime ban = GetDateZapret(c);
        db::Transaction tr(c);
        // The reads every posting of the kind makes of its lines and their
        // batches go with the header's: one round trip to a server for them
        // all (none when the caller sent them ahead already).
        std::optional<PostingReads> own;
        PostingReads& reads = sent ? *sent : own.emplace(kind, id, c, run != nullptr);
        reads.send();
        const DocHeader* row = reads.takeHeader();
        if (!row) {
            setLastError(notFoundText(id));
            return false;
        }
        const DocHeader& h = *row;
        PostingRun p(c, kind, id, h, reads, run);
        if (banned(ban, p.dtDoc)) {
            setLastError(kBanText);
            return false;
        }
        wasPosted = h.flag("fl_proved");
        // A number no column can hold fails the posting like a shortage: the
        // document is left unposted and nothing of it reaches the registers.
        if (checkNumbers(p)) {
            const bool keepOrder = later == LaterMoves::Refused;
            // The registers as they stand, with what the run holds, answer
            // the look at later movements.
            if (run && keepOrder && wasPosted)
                run->store(p.w);
            const StockHeld before = keepOrder && wasPosted ? heldBefore(kind, id, c) : StockHeld();
            // A failed unposting fails the posting: its writes need not be
            // awaited before the posting's own.
            if (wasPosted && run) {
                // The run deletes its rows as they stood when it stores its
                // own: nothing is written now.
                run->removeLater(kind, id);
            } else if (wasPosted) {
                unpostRows(kind, id, c, true);
                // What is still to be taken answered for the registers before
                // the removal: sent again behind it.
                reads.send();
            }
            if (postBranch(p)) {
                // A run knows whether anything its rows moved lies later:
                // without such a movement, nothing can be left short.
                bool look = keepOrder;
                if (run && look && before.empty() && !p.w.wroteProducts())
                    look = run->movedAfter(p.dtDoc);
                if (run && look)
                    run->store(p.w);
                if (look && refusedForLaterMoves(before, true, kind, id, c, &p.dtDoc))
                    return false;
                if (!gGroupPosting || kind == kind::Reserv)
                    LogAction(action::posted(kind), p.numdoc, p.logText, QString(), c);
                // A run marks its documents together; one marked so already
                // needs nothing.
                if (run) {
                    if (!wasPosted || !h.flag("fl_actual"))
                        run->held().posted.emplace_back(kind, id);
                } else
                    p.exec(QStringLiteral("UPDATE %1 SET fl_actual=1, fl_proved=1 WHERE ID=:pID").arg(table),
                           {{":pID", id}});
                tr.commit();
                inRun.end(true);
                return true;
            }
        }
    } catch (const db::DbError& e) {
        setLastError(e.text());
    }
    inRun.end(false);
    if (wasPosted && unpostAfterFailure(kind, id, c) && run)
        run->unposted(kind, id);
    return false;
}

bool unpostMode(int kind, int id, LaterMoves later, db::Connection& c) {
    const QString table = GetDocTableName(kind);
    try {
        const QDateTime ban = GetDateZapret(c);
        db::Transaction tr(c);
        const QVariant dt = db::scalar(QStringLiteral("SELECT dt_doc FROM %1 WHERE ID=%2").arg(table).arg(id), {}, c);
        if (!dt.isValid()) {
            setLastError(notFoundText(id));
            return false;
        }
        if (banned(ban, db::fromDbDateTime(dt))) {
            setLastError(kBanText);
            return false;
        }
        const StockHeld before = later == LaterMoves::Refused ? heldBefore(kind, id, c) : StockHeld();
        UnpostDocument(kind, id, c);
        if (!before.empty() && refusedForLaterMoves(before, false, kind, id, c))
            return false;
        tr.commit();
        setLastError(QString());
        return true;
    } catch (const db::DbError& e) {
        setLastError(e.text());
        return false;
    }
}

} // namespace

posting::PostingReads::PostingReads(int kind, int id, db::Connection& c, bool inRun) : m_c(c) {
    const QString table = GetDocTableName(kind);
    if (table.isEmpty())
        return;
    header = DocHeader::readOf(table, id, c);
    for (const QString& t : numberedLineTables(kind))
        lineNumbers.emplace_back(t, numberFaultRead(t, id, false, c));
    if (kind == kind::Raschod || kind == kind::Vozwrat)
        saleLines = saleLinesRead(GetDocTabTableName(kind), id, c);
    if (kind == kind::Prichod)
        receiptLine = receiptLineRead(id, c);
    if (kind == kind::Prichod && inRun)
        receiptGoods = receiptGoodsRead(id, c);
    if (!inRun)
        parts = PartsCache::ownRead(kind, id, c);
}

const DocHeader* posting::PostingReads::takeHeader() {
    if (!m_header) {
        DocHeader row;
        m_header.emplace();
        if (!header.isNull() && row.read(header))
            m_header->emplace(std::move(row));
    }
    return *m_header ? &**m_header : nullptr;
}

bool posting::PostingReads::standsPosted() {
    const DocHeader* h = takeHeader();
    return h && h->flag("fl_proved");
}

void posting::PostingReads::send() {
    header.send();
    for (auto& [table, read] : lineNumbers)
        read.send();
    saleLines.send();
    receiptLine.send();
    receiptGoods.send();
    if (m_c.transactionDepth() > 0 && parts.send())
        m_partsAhead = true;
}

bool posting::postDocument(int kind, int id, bool mode, LaterMoves later, db::Connection& c, PostingReads* sent,
                           RunMemory* run) {
    // The closing date and the write-off order are read once per posting.
    const ParAplHeld held(c);
    if (!isPostingKind(kind)) {
        setLastError(QStringLiteral("Документы этого вида не проводятся!"));
        return false;
    }
    return mode ? postMode(kind, id, later, c, sent, run) : unpostMode(kind, id, later, c);
}

bool PostDocument(int kind, int id, bool mode, db::Connection& c) {
    return postDocument(kind, id, mode, LaterMoves::Refused, c);
}

bool UnpostDocument(int kind, int id, db::Connection& c) {
    return posting::unpostRows(kind, id, c, false);
}

bool posting::unpostRows(int kind, int id, db::Connection& c, bool joined) {
    const QString table = GetDocTableName(kind);
    // No count of deleted rows is looked at: on a server the deletes go
    // together with what waits next.
    const auto run = [&](const QString& sql, db::Params params) { db::cachedSend(sql, params, c); };
    db::Transaction tr(c);
    for (const PostedRegister& r : postedRegisters(kind))
        run(r.byKind ? QStringLiteral("DELETE FROM %1 WHERE ((kod_vid_doc=:pKind) AND (id_doc=:pID))")
                           .arg(QLatin1String(r.table))
                     : QStringLiteral("DELETE FROM %1 WHERE id_doc=:pID").arg(QLatin1String(r.table)),
            {{":pKind", kind}, {":pID", id}});
    if (!table.isEmpty())
        run(QStringLiteral("UPDATE %1 SET fl_proved=0 WHERE ID=:pID").arg(table), {{":pID", id}});
    if (joined)
        tr.commitJoined();
    else
        tr.commit();
    return true;
}

std::vector<PartRow> OpenPartsOnDate(int sklad, int tovar, int order, const QDateTime& date, db::Connection& c) {
    return PartsReader(c).open(sklad, tovar, order, date);
}

std::vector<ProductStockRow> OpenProductOnDate(int sklad, int produkt, const QDateTime& date, db::Connection& c) {
    db::Query q(c);
    q.prepare(QStringLiteral("SELECT id_produkt, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), NDSinSumma "
                             "FROM tPRMRegDvigToROL tRDT WHERE ((tRDT.dt_record<=:pDateDoc) AND "
                             "(tRDT.id_sklad=:pSkladID) AND (tRDT.id_produkt=:pProdID)) "
                             "GROUP BY id_produkt, cena, NDSinSumma ORDER BY id_produkt, cena, NDSinSumma"));
    q.exec({{":pDateDoc", date}, {":pSkladID", sklad}, {":pProdID", produkt}});
    std::vector<ProductStockRow> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                        q.value(4).toDouble(), q.value(5).toInt()});
    return rows;
}

} // namespace lv
