#pragma once

// What a run of many postings in date order (a group posting) keeps for the
// length of the run instead of asking the database for each document: the
// batches of every goods item and warehouse, and the register rows written
// but not yet stored (internal to core/posting).

#include "core/db/Database.h"
#include "core/posting/PostDocument.h"
#include "core/posting/Registers.h"

#include <QDateTime>

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace lv::posting {

class RunMemory {
public:
    // Reads what the registers hold: each batch as it stood before `from`
    // (its kept balance less what moved since, as every reader of a batch
    // at a moment reads it: db::kept::batchRowsAtSql), and the movements
    // from `from` on, each kept to be counted once its moment is reached,
    // unless its document is posted again first. Inside the run's
    // transaction. The batches are counted as the kept balances count them,
    // in whole units, so that what the run reads of them is what the
    // registers would answer.
    RunMemory(db::Connection& c, const QDateTime& from);

    // A new transaction of the run has begun, under the write lock, its
    // memory kept (the kept balances' count says nobody changed them since
    // its last commit): the rows every register holds now are the rows as
    // they stand, whoever wrote them, and what a document posted again in
    // this transaction deletes (RegisterWriters::writeHeld). The run keeps
    // nothing else of the registers but the balance register's, which the
    // count covers, from one transaction to the next.
    void transactionBegun();

    // One document's posting: begun, then kept or, when it failed, undone
    // from memory (its rows not written are dropped). A document that
    // failed is left without rows (`unposted`).
    void beginDocument(int kind, int id);
    void endDocument(bool posted);
    // The document's rows as they stood leave the registers (in memory: they
    // were deleted).
    void unposted(int kind, int id);
    // The same for a document posted again, whose rows as they stood the run
    // deletes when it stores its rows (the registers are not written while
    // the document posts, so what went ahead of it stays good).
    void removeLater(int kind, int id);
    // Whether the document was posted in this run already.
    bool postedInRun(int kind, int id) const { return m_posted.count({kind, id}) != 0; }

    // The batches of the goods item in the warehouse at `at` (no earlier
    // than any moment asked before), lowest batch first, or highest first
    // for order 1, as PartsReader reads them.
    std::vector<PartRow> batches(int sklad, int tovar, const QDateTime& at, int order);
    // Whether any row of the goods item in the warehouse lies at or before `at`.
    bool everThere(int sklad, int tovar, const QDateTime& at);
    // A goods-movement row the run wrote: into the batches, and held.
    void moved(const RegDvigTMCRow& r);

    // The rows written and not yet stored; the run's register writers hold
    // them here (RegisterWriters::holdIn).
    HeldRows& held() { return m_held; }
    // Stores the rows held; throws db::DbError. Inside a document's unit,
    // whose rollback takes them all with it, the rows of the documents
    // before it are held again if it fails.
    void store(RegisterWriters& w);
    // Whether a goods item the document being posted moved (its rows held
    // since it began) has a row in its warehouse later than `at`.
    bool movedAfter(const QDateTime& at);
    // Whether a document of `kind` reads register rows while it posts (a
    // return reads its sale's, a disassembly its order's): those held go
    // before it.
    static bool readsRegisterRows(int kind);

private:
    struct Key {
        int num_part;
        double cena;
        int nds;
    };
    // A batch's quantity and VAT in units (db::kept::units).
    struct Batch {
        Key key;
        qint64 kolvo = 0;
        qint64 nds = 0;
    };
    // A row from the registers as they stood at the start, in units.
    struct Old {
        qint64 at; // ms since the epoch
        Key key;
        qint64 kolvo;
        qint64 nds;
        int kind;
        int id;
        bool gone = false; // its document was posted again or unposted
    };
    struct Pair {
        std::vector<Batch> batches; // lowest key first
        std::vector<Old> old;       // by moment
        size_t counted = 0;         // old rows counted into the batches
        int present = 0;            // rows at or before the last moment reached
        int before = -1;            // any row before the start: -1 not asked yet
        qint64 lastNew = 0;         // the latest moment of a row the run wrote
        qint64 high = 0;            // the latest moment counted into the batches
        struct Fresh {
            qint64 at;
            Key key;
            qint64 kolvo;
            qint64 nds;
        };
        std::vector<Fresh> fresh; // the rows the run wrote
    };
    struct Change {
        Pair* pair;
        Key key;
        qint64 kolvo;
        qint64 nds;
        int present;
        bool fresh = false; // a row the run wrote: taken off Pair::fresh too
    };
    Pair& pair(int sklad, int tovar);
    void reach(Pair& p, qint64 at);
    void apply(Pair& p, const Key& key, qint64 kolvo, qint64 nds, int present);
    static void addTo(std::vector<Batch>& batches, const Key& key, qint64 kolvo, qint64 nds);
    // Calls `f(key, kolvo, nds)` for every row counted into the pair's
    // batches that lies later than `at` (a posting behind the others).
    template <class F> static void laterRows(const Pair& p, qint64 at, F&& f);

    db::Connection& m_c;
    QDateTime m_from;
    std::unordered_map<qint64, Pair> m_pairs; // by warehouse << 32 | goods item
    // Each document's old rows: their pair's key and place there.
    std::map<std::pair<int, int>, std::vector<std::pair<qint64, size_t>>> m_docs;
    HeldRows m_held;
    // The document being posted: what it changed, to undo, and where its
    // rows began.
    std::vector<Change> m_changes;
    std::vector<Old*> m_gone;
    HeldRows::Mark m_mark;
    std::pair<int, int> m_document;
    std::set<std::pair<int, int>> m_posted;
    // The rows of the documents before it, stored inside its unit.
    HeldRows m_storedWithin;
    bool m_inDocument = false;
};

} // namespace lv::posting
