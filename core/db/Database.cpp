/*
 * Manages the program's database connections and the bookkeeping each one does above its engine's
 * backend. openShared records one connection and the thread that opened it; current() then returns
 * that one, or opens a connection of the calling thread's own at the same location. Within a
 * connection, statements are kept by their text, and units of work live in a stack of open units
 * beside a list of those begun, which together decide which unit a late write failure falls on. A
 * rollback of everything drops held rows, units and failure together.
 */
#include "core/db/Database.h"

#include "core/db/Backend.h"
#include "core/db/Dialect.h"
#include "core/db/Engines.h"
#include "core/db/RowWriter.h"
#include "core/db/Schema.h"
#include "core/db/Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace lv::db {

namespace {

// Atomic because worker threads open connections too, and two of them must not draw the same
// number for a name.
std::atomic<int> g_connectionCounter{0};

std::unique_ptr<Connection> g_shared;
// The thread that called openShared; current() compares against it to choose between the shared
// connection and a thread's own.
QThread* g_sharedThread = nullptr;

} // namespace

// A version equal to kVersion passes; only a greater one throws. The message shows the version
// with its fraction cut off.
void refuseNewerStructure(double version) {
    if (version > schema::kVersion)
        throw DbError(DbError::Kind::Newer,
                      QStringLiteral("Программа старше базы данных!\rВерсия структуры базы данных: %1, программа "
                                     "знает версии до %2.\rОбновите программу.")
                          .arg(static_cast<qint64>(version))
                          .arg(schema::kVersion));
}

QString serverUpgradeText(int version) {
    return QStringLiteral("Структура базы данных на сервере старше программы (версия %1, программа работает с "
                          "версией %2).\rОбновить ее может только владелец базы данных: администратор запускает на "
                          "своем компьютере команду LorvaneDb upgrade.")
        .arg(version)
        .arg(schema::kVersion);
}

QString lockedText() {
    return QStringLiteral("Ошибка при доступе к базе данных!\rВозможно она уже запущена в монопольном режиме!");
}

// A count of 3 puts " (3)" into the text; 0, meaning not known, leaves the number out.
QString othersConnectedText(int count) {
    return QStringLiteral("Ошибка при доступе к базе данных!\rС базой данных работают другие программы%1: "
                          "монопольный режим недоступен, пока они не закроют ее.")
        .arg(count > 0 ? QStringLiteral(" (%1)").arg(count) : QString());
}

// The engine's wing, by where the database lies.
Connection::Connection(const Location& loc, OpenMode mode, const QString& name, bool programDatabase)
    : m_loc(loc), m_dialect(&wingOf(loc.engine).dialect()), m_mode(mode), m_name(name),
      m_programDatabase(programDatabase), m_backend(wingOf(loc.engine).connect(*this)) {}

Connection::~Connection() {
    close();
}

void Connection::open() {
    m_backend->open();
}

// The rollback comes first, while the batches, the statements and the backend it may need still
// exist.
void Connection::close() {
    rollbackAll();
    m_batches.clear();
    m_cached.clear(); // statements go before the connection they were prepared on
    m_backend->close();
    endUnits(0, true);
}

bool Connection::isOpen() const {
    return m_backend->isOpen();
}

bool Connection::inDoubt() const {
    return m_backend->inDoubt();
}

void Connection::settleDoubt() {
    m_backend->settleDoubt();
}

void copyLogIntoFile(Connection& c) {
    c.backend().copyLogIntoFile();
}

void recordPresence(Connection& c) {
    c.backend().recordPresence();
}

// The scan of the text runs only when tables are missing, so a database of the current structure
// pays just for one emptiness test.
std::unique_ptr<StatementBackend> Connection::prepare(const QString& sql, bool persistent) {
    if (!m_newerTables.isEmpty())
        refuseTablesOfNewerStructure(sql);
    return m_backend->prepare(sql, persistent);
}

// The refusal comes before any member changes, so m_structure never exceeds kVersion. With
// m_structure at 5, a table created at 7 and not dropped since goes on the list, while one created
// at 5 does not. The list is cleared first, so calling this again replaces the earlier result.
void Connection::structureIs(double version) {
    refuseNewerStructure(version);
    m_structure = int(version);
    m_newerTables.clear();
    // An exclusive connection is the one that upgrades; one that only reads
    // writes nothing that needs a newer table.
    if (m_mode != OpenMode::Shared || !m_programDatabase)
        return;
    for (const schema::Table& t : schema::tables())
        if (t.droppedAt == 0 && t.createdAt > m_structure)
            m_newerTables << t.name;
}

void Connection::refuseTablesOfNewerStructure(const QString& sql) const {
    // The statement's words, as an engine reads names: letters, digits and
    // underscores, case aside.
    const auto names = [&](const QString& table) {
        // Each hit is tested for a word boundary on both sides, and the search goes on from the
        // next character after a miss. Looking for "tAb", the text "tAbc, tAb" fails at the first
        // hit, because "c" follows, and matches at the second.
        for (qsizetype at = sql.indexOf(table, 0, Qt::CaseInsensitive); at >= 0;
             at = sql.indexOf(table, at + 1, Qt::CaseInsensitive)) {
            const auto word = [&](qsizetype i) {
                // A position before the start or past the end counts as a boundary, so a name at
                // either edge of the text is found.
                return i >= 0 && i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_'));
            };
            if (!word(at - 1) && !word(at + table.size()))
                return true;
        }
        return false;
    };
    for (const QString& table : m_newerTables)
        if (names(table))
            throw DbError(DbError::Kind::Refused, olderStructureText(*this, m_structure), sql);
}

QString olderStructureText(const Connection& c, int version) {
    if (c.isServer())
        return serverUpgradeText(version) + QStringLiteral("\rДо обновления это действие недоступно.");
    return QStringLiteral("Структура базы данных старше программы (версия %1, программа работает с версией %2): это "
                          "действие недоступно до ее обновления.\rДля обновления версии БД запустите\rпрограмму в "
                          "монопольном режиме!")
        .arg(version)
        .arg(schema::kVersion);
}

// The exact text is the key: two spellings of one query are kept as two statements. A reference
// stays good while other entries come and go, since the map's nodes do not move and the statement
// has its own allocation.
Statement& Connection::cachedQuery(const QString& sql, Kept kept) {
    auto it = m_cached.find(sql);
    if (it == m_cached.end()) {
        if (m_cached.size() >= kKeptStatements)
            dropLeastRecent();
        // The statement is constructed before emplace runs, so if its constructor throws, no entry
        // for this text is left in the cache.
        it = m_cached.emplace(sql, KeptStatement{std::make_unique<Statement>(*this, sql)}).first;
    }
    KeptStatement& k = it->second;
    k.lastUse = ++m_uses;
    // Set but never cleared here: a later WhileRecent request for the same text does not make it
    // droppable, as an earlier caller may still hold the reference.
    if (kept == Kept::UntilClose)
        k.untilClose = true;
    return *k.statement;
}

void Connection::dropLeastRecent() {
    // Scanned only when a new text comes to a full cache: the work at hand
    // never pays for it.
    auto oldest = m_cached.end();
    for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
        const KeptStatement& k = it->second;
        if (!k.untilClose && !k.statement->inUse() && (oldest == m_cached.end() || k.lastUse < oldest->second.lastUse))
            oldest = it;
    }
    // When everything is kept until close or in use, nothing is erased and the cache grows past
    // kKeptStatements; the cap gives way rather than a held statement.
    if (oldest != m_cached.end())
        m_cached.erase(oldest);
}

BatchedRows& Connection::batchedRows(const QString& table, const QStringList& columns) {
    // The column order is part of the key: "t(a,b)" and "t(b,a)" are separate batches, because
    // values are laid out in the order of the columns.
    const QString key = table + QLatin1Char('(') + columns.join(QLatin1Char(',')) + QLatin1Char(')');
    auto it = m_batches.find(key);
    if (it == m_batches.end())
        it = m_batches.emplace(key, std::make_unique<BatchedRows>(*this, table, columns)).first;
    return *it->second;
}

void Connection::sendHeldBatches() {
    // The loop relies on send() taking the batch off the front of the list, and so sends in the
    // order the batches took their first rows.
    while (!m_heldBatches.empty())
        m_heldBatches.front()->send();
}

void Connection::dropBatchedRows() {
    // Only the values go; the batch objects stay in m_batches, so references callers got from
    // batchedRows remain valid.
    for (BatchedRows* b : m_heldBatches)
        b->m_values.clear();
    m_heldBatches.clear();
}

// A unit's number is its place in m_units, and numbers are not reused within a transaction. The
// outermost is 1 with parent 0; a savepoint in it is 2 with parent 1; if that ends and another
// begins, it is 3, again with parent 1.
void Connection::beginUnit() {
    if (m_openUnits.empty()) {
        m_units.clear();
        m_failure.reset();
    }
    // The parent must be read before the new number goes onto m_openUnits, or the unit would
    // become its own parent.
    m_units.push_back({currentUnit(), false});
    m_openUnits.push_back(int(m_units.size()));
}

// With units 1, 2 and 3 open and level 1, units 2 and 3 end and 1 stays open. Rolled back, both
// are marked, and a failure owned by 2 or 3 is cleared while one owned by 1 stands. Ended without
// a rollback, the failure is left alone unless level is 0.
void Connection::endUnits(int level, bool rolledBack) {
    if (level >= int(m_openUnits.size()))
        return;
    if (rolledBack) {
        for (size_t i = size_t(level); i < m_openUnits.size(); ++i)
            m_units[size_t(m_openUnits[i] - 1)].rolledBack = true;
        // The unit the failure fails is among those undone.
        if (m_failure && !failedAround(level))
            m_failure.reset();
    }
    m_openUnits.resize(size_t(level));
    if (level == 0) {
        m_units.clear();
        m_failure.reset();
    }
}

bool Connection::failedAround(int level) const {
    if (!m_failure)
        return false;
    // The owner's index is its depth: with units 1, 4 and 6 open and the failure owned by 4, the
    // index is 1, so the answer is true for level 2 and false for level 1.
    const auto owner = std::find(m_openUnits.begin(), m_openUnits.end(), m_failureOwner);
    return owner - m_openUnits.begin() < level;
}

void Connection::unawaitedFailed(const DbError& e, int unit) {
    if (m_failure)
        return; // nothing after the first failure ran
    // Held by the unit it was sent in while that one is open; once that one
    // ended joined or committed, by the unit that one was begun in.
    while (unit > 0 && unit <= int(m_units.size())) {
        if (std::find(m_openUnits.begin(), m_openUnits.end(), unit) != m_openUnits.end()) {
            m_failure = std::make_unique<DbError>(e);
            m_failureOwner = unit;
            return;
        }
        const Unit& u = m_units[size_t(unit - 1)];
        if (u.rolledBack)
            return; // undone with it
        unit = u.parent;
    }
}

void Connection::rollbackAll() {
    dropBatchedRows();
    if (m_openUnits.empty())
        return;
    // The units end before the engine is asked, so the depth is 0 and no failure stands even when
    // the engine's rollback throws.
    endUnits(0, true);
    try {
        m_backend->rollback();
    } catch (const DbError&) {
        // Nothing open any more (the engine ended it): nothing to undo.
    }
}

static QString newConnectionName() {
    // fetch_add returns the value before the increment, so the first name is lv_conn_0.
    return QStringLiteral("lv_conn_%1").arg(g_connectionCounter.fetch_add(1));
}

Connection& openShared(const Location& where, OpenMode mode) {
    // The previous connection is closed before the new one opens; if the open throws, no shared
    // connection is left and hasShared() is false.
    closeShared();
    auto c = std::unique_ptr<Connection>(new Connection(where.canonical(), mode, newConnectionName(), true));
    c->open();
    // Published only after a successful open, so shared() does not hand out a connection whose
    // open failed.
    g_shared = std::move(c);
    g_sharedThread = QThread::currentThread();
    // A program that ends without closing the database closes it with the
    // application, while QtSql's own registry still stands (after it, at the
    // program's exit, a server connection's close would crash).
    static const bool closedAtExit = (qAddPostRoutine(closeShared), true);
    Q_UNUSED(closedAtExit);
    return *g_shared;
}

void closeShared() {
    g_shared.reset();
    g_sharedThread = nullptr;
}

bool hasShared() {
    return g_shared != nullptr;
}

Connection& shared() {
    if (!g_shared)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет соединения с базой данных!"));
    return *g_shared;
}

namespace {
thread_local std::unique_ptr<Connection> t_threadConnection;
}

// Needs the shared connection even on a worker thread, since the thread's own takes its location
// and mode from it. If the shared one has since moved to another location, the thread's old
// connection is dropped and a new one opened at the next call.
Connection& current() {
    if (!g_shared)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет соединения с базой данных!"));
    if (QThread::currentThread() == g_sharedThread)
        return *g_shared;
    if (!t_threadConnection || !(t_threadConnection->location() == g_shared->location())) {
        t_threadConnection.reset();
        auto c =
            std::unique_ptr<Connection>(new Connection(g_shared->location(), g_shared->mode(), newConnectionName()));
        c->open();
        // Stored only once open; a failed open leaves the thread without a connection, and the
        // next call tries again.
        t_threadConnection = std::move(c);
        // Close it while the thread is still a live Qt thread: the driver is
        // a QObject of this thread and must not outlive the thread's data,
        // which is gone by the time thread-local objects are destroyed.
        QObject::connect(
            QThread::currentThread(), &QThread::finished, QThread::currentThread(), [] { closeThreadConnection(); },
            Qt::DirectConnection);
    }
    return *t_threadConnection;
}

// Does nothing on the shared connection's thread, whose connection is ended by closeShared
// instead.
void closeThreadConnection() {
    if (QThread::currentThread() == g_sharedThread)
        return;
    t_threadConnection.reset();
}

// A failed open becomes null rather than an exception, so a caller has one result to test for both
// an engine Qt cannot read and a database that would not open.
std::unique_ptr<Connection> openQtReader(const Location& where) {
    if (!wingOf(where.engine).readableByQt())
        return nullptr;
    try {
        return openSeparate(where, OpenMode::ReadOnly);
    } catch (const DbError&) {
        return nullptr;
    }
}

std::unique_ptr<Connection> openSeparate(const Location& where, OpenMode mode) {
    return openSeparate(where, mode, {});
}

std::unique_ptr<Connection> openSeparate(const Location& where, OpenMode mode, const QStringList& serverSettings) {
    auto c = std::unique_ptr<Connection>(new Connection(where.canonical(), mode, newConnectionName()));
    // Set before open(), because a server session is to have these settings from its start.
    c->m_sessionSettings = serverSettings;
    c->open();
    return c;
}

} // namespace lv::db
