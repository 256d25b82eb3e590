#include "core/posting/GroupPosting.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostingRun.h"
#include "core/posting/Registers.h"
#include "core/posting/RunMemory.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <optional>

namespace lv {

namespace {

// How many documents' first reads go ahead of their postings.
constexpr size_t kReadsAhead = 16;

} // namespace

int TThreadGroupProvDoc::reportStep(int count) {
    return std::clamp(count / 50, 5, 19);
}

void TThreadGroupProvDoc::execute(WorkReporter& r) {
    db::Connection& c = db::current();
    setLastError(QString());
    if (!reportOrStop(r, 0, QStringLiteral("Запрос списка документов..."), QStringLiteral("Скорость: ??? док/сек")))
        return;

    // The postings share transactions of many documents: a commit per
    // document would cost more than the posting itself. Each posting is
    // still a savepoint of its own that fails alone, and what was done before
    // a failure or a cancel is committed and kept.
    const int documentsPerCommit = m_documentsPerCommit > 0 ? m_documentsPerCommit : db::savepointsPerTransaction(c);
    // One run of the group posting sees one set of parameters.
    const ParAplHeld held(c);
    std::optional<db::Transaction> chunk;
    chunk.emplace(c);
    // The run keeps the batches in memory from one transaction to the next,
    // and nothing else of the registers: each transaction first takes the
    // kept balances' count of changes, so none can change them while it
    // lasts, and learns whether one did since the run's last commit (a
    // posting, an unposting, a closing, a rebuild: whatever wrote the
    // balance register, which every change of the batches writes).
    db::holdKeptBalances(c);

    // Documents on or before the editing-ban day cannot be re-posted: the
    // period starts after it whatever the caller asked.
    const QDateTime from = std::max(m_from, afterBanDay(c));
    struct Doc {
        int id;
        int kind;
        int numdoc;
        QString kindName;
        QDateTime date;
    };
    std::vector<Doc> docs;
    {
        QStringList selects;
        for (const QString& t : postedHeaderTables())
            selects << QStringLiteral("SELECT D.ID, D.kod_vid_doc, D.numdoc, V.name AS VDName, D.dt_doc FROM %1 D "
                                      "JOIN tVidDoc V ON D.kod_vid_doc=V.kod "
                                      "WHERE D.dt_doc BETWEEN :pDateBeg AND :pDateEnd AND D.fl_proved=1")
                           .arg(t);
        db::Query q(selects.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY 5, 2"), c);
        q.exec({{":pDateBeg", from}, {":pDateEnd", m_to}});
        while (q.next())
            docs.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                            db::fromDbDateTime(q.value(4))});
    }

    // The run keeps every batch it walks and holds the register rows of its
    // postings, written together before each commit (and before a document
    // that reads register rows) the fastest way the engine takes them. The
    // kept balances follow every row it deletes and writes, as they follow
    // any posting's; making them again from the whole register would cost
    // what the shop's history holds (the balances' check does it).
    std::optional<posting::RunMemory> run;
    run.emplace(c, from);
    RegisterWriters writers(c);
    // The first reads of the next documents go ahead of their postings,
    // several documents deep: on a server they ride with the round trip
    // whose answer a posting awaits, so that most postings find theirs
    // answered already. A posting's writes are held by the run, so they
    // leave what went ahead standing; a write that is sent (a commit's
    // rows, a document that writes products) has them asked again.
    std::deque<posting::PostingReads> ahead;
    size_t aheadFrom = 0; // the document of ahead.front()
    // Between its commits other programs may post, unpost or change any
    // document: what went ahead answered for the database before them, and
    // is dropped at each commit; each document's state is read at its turn,
    // in the transaction that posts it. The batches are read again when the
    // count is not one more than the run left it; the rows every register
    // holds are the rows as they stand at each transaction's start.
    qint64 ownLast = 0;
    const auto commit = [&] {
        run->store(writers);
        ownLast = db::keptBalancesChanges(c);
        chunk->commit();
        ahead.clear();
    };
    const auto begin = [&](const QDateTime& next) {
        betweenCommits();
        chunk.emplace(c);
        if (db::holdKeptBalances(c) != ownLast + 1)
            run.emplace(c, next);
        else
            run->transactionBegun();
    };
    const auto readsOf = [&](size_t n) -> posting::PostingReads& {
        while (aheadFrom < n && !ahead.empty()) {
            ahead.pop_front();
            ++aheadFrom;
        }
        if (ahead.empty())
            aheadFrom = n;
        while (aheadFrom + ahead.size() < std::min(docs.size(), n + kReadsAhead)) {
            const Doc& d = docs[aheadFrom + ahead.size()];
            ahead.emplace_back(d.kind, d.id, c, true);
        }
        for (posting::PostingReads& r : ahead)
            r.send();
        return ahead.front();
    };
    int sinceCommit = 0;
    bool ok = true;
    if (!docs.empty()) {
        const int count = static_cast<int>(docs.size());
        r.setRange(count);
        const int step = reportStep(count);
        QElapsedTimer t0;
        t0.start();
        for (int n = 0; n < count; ++n) {
            const Doc& d = docs[static_cast<size_t>(n)];
            if (posting::RunMemory::readsRegisterRows(d.kind))
                run->store(writers);
            // A document another program unposted (or deleted) since the
            // list was read is left as it stands.
            posting::PostingReads& reads = readsOf(size_t(n));
            ok = !reads.standsPosted() ||
                 posting::postDocument(d.kind, d.id, true, posting::LaterMoves::Allowed, c, &reads, &*run);
            ++sinceCommit;
            if (n % step == 0) {
                if (sinceCommit >= documentsPerCommit && n + 1 < count) {
                    commit();
                    begin(docs[size_t(n + 1)].date);
                    sinceCommit = 0;
                }
                const qint64 ms = t0.elapsed();
                const QString speed = ms > 0 ? QString::number(step * 1000.0 / double(ms), 'f', 2)
                                                   .replace(QLatin1Char('.'), kDecimalSeparator)
                                             : QStringLiteral("???");
                const QString status = d.kindName + QStringLiteral(" №") + QString::number(d.numdoc) +
                                       QStringLiteral(" от ") + formatDate(d.date);
                if (!reportOrStop(r, n, status, QStringLiteral("Скорость: ") + speed + QStringLiteral(" док/сек"))) {
                    commit();
                    return;
                }
                t0.restart();
            }
            if (!ok)
                break;
        }
    }

    if (ok) {
        setDocumentsActual(true, from, m_to, c);
        LogAction(action::Program, 1, QStringLiteral("Пакетное перепроведение"),
                  QStringLiteral("Начало=") + formatDate(m_from) + QStringLiteral(": Конец=") + formatDate(m_to), c);
    }
    commit();
    if (!ok) {
        r.showMessage(lastError() + QStringLiteral("\r----------------\rВНИМАНИЕ: Указанный документ распроведен!"));
        addError();
    }
}

namespace {

// Takes application parameter 25 in one statement: of two workstations that
// start at once, only the one whose statement changed the row goes on (the
// database runs writes one after the other). A missing row is added the same
// way; its unique key refuses a twin added meanwhile.
bool takeGroupPostingFlag(db::Connection& c) {
    const int code = par::GroupPostingRunning;
    db::Query take(
        QStringLiteral("UPDATE tParApl SET snachInt=1 WHERE ParKod=%1 AND (snachInt IS NULL OR snachInt<>1)").arg(code),
        c);
    take.exec();
    if (take.numRowsAffected() == 1)
        return true;
    try {
        db::Query add(QStringLiteral("INSERT INTO tParApl (ParKod, snachInt) SELECT %1, 1 WHERE NOT EXISTS "
                                     "(SELECT 1 FROM tParApl WHERE ParKod=%1)")
                          .arg(code),
                      c);
        add.exec();
        return add.numRowsAffected() == 1;
    } catch (const db::DbError& e) {
        if (db::isUniqueViolation(e))
            return false;
        throw;
    }
}

// The flag and gGroupPosting for the length of a run, put back on every way
// out.
class GroupPostingFlag {
public:
    GroupPostingFlag() { gGroupPosting = true; }
    ~GroupPostingFlag() {
        gGroupPosting = false;
        try {
            SetParApl(par::GroupPostingRunning, 0);
        } catch (...) {
            // The flag stays set in the database; an exclusive start clears it.
        }
    }
};

} // namespace

bool RunGroupPosting(const QDateTime& from, const QDateTime& to) {
    return runGroupPostingFor(from, to) == GroupRun::Done;
}

GroupRun runGroupPostingFor(const QDateTime& from, const QDateTime& to) {
    if (!takeGroupPostingFlag(db::current())) {
        ShowMessage(QStringLiteral("Пакетная операция не завершена ...\rДождитесь завершения операции или\r"
                                   "запустите программу в монопольном режиме!"));
        return GroupRun::Busy;
    }
    const QString period = formatDate(from) + QLatin1Char('-') + formatDate(to);
    gWorkErrors = 0;
    {
        GroupPostingFlag flag;
        LogAction(action::GroupPosting, 0, QStringLiteral("Проведение группы (начало): ") + period);
        TThreadGroupProvDoc job(from, to);
        runJob(job, QStringLiteral("Пакетная обработка проведения документов"));
        gWorkErrors = job.errors();
    }
    LogAction(action::GroupPosting, 0, QStringLiteral("Проведение группы (конец): ") + period);
    return gWorkErrors == 0 ? GroupRun::Done : GroupRun::Failed;
}

} // namespace lv
