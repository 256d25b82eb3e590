// Statements that reach a server without each waiting for its answer: writes
// sent, reads sent ahead. The same assertions hold on the file, which runs
// each statement at once.
#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/RowWriter.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/params/ParApl.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;

// Writes sent without awaiting their answers (on a server they go with the
// next statement that waits): a failure among them is still the failure of
// their transaction or savepoint, named as the writer names it, and nothing
// after it is stored.
TEST(DbLayer, AWriteSentWithoutItsAnswerFailsWhatItBelongsTo) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    const QString twin = QStringLiteral("INSERT INTO tParApl (ParKod, snachInt) VALUES (100, 1)");
    const QString store = QStringLiteral("INSERT INTO tSklad (name) VALUES (:n)");
    const auto names = [] {
        db::Query q(QStringLiteral("SELECT name FROM tSklad ORDER BY name"));
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };

    // The failure is thrown by the send itself or by the next statement that
    // waits, headed by the writer's text; the transaction stores nothing.
    try {
        db::Transaction tr(c);
        db::send(store, {{":n", "A"}});
        c.cachedQuery(twin).send(QStringLiteral("Сбой записи параметра"));
        db::send(store, {{":n", "B"}});
        db::scalar(QStringLiteral("SELECT COUNT(*) FROM tSklad"));
        tr.commit();
        ADD_FAILURE() << "a twin of a unique key was stored";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Сбой записи параметра\r"))) << e.text().toStdString();
    }
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(names(), QStringList());

    // A failure inside a savepoint is the savepoint's, at the latest at its
    // end: it is rolled back alone and the rest of the transaction stands.
    {
        db::Transaction outer(c);
        db::send(store, {{":n", "C"}});
        try {
            db::Transaction inner(c);
            db::send(store, {{":n", "D"}});
            c.cachedQuery(twin).send();
            inner.commit();
            ADD_FAILURE() << "the savepoint's failure was not thrown";
        } catch (const db::DbError&) {
        }
        db::send(store, {{":n", "E"}});
        outer.commit();
    }
    EXPECT_EQ(names(), (QStringList{QStringLiteral("C"), QStringLiteral("E")}));

    // A savepoint ended joined to its caller's unit: its failure is thrown
    // by what waits next, and fails the caller's unit with it; the rest of
    // the transaction stands.
    {
        db::Transaction outer(c);
        try {
            db::Transaction caller(c);
            db::send(store, {{":n", "F"}});
            {
                db::Transaction joined(c);
                c.cachedQuery(twin).send();
                joined.commitJoined();
            }
            db::scalar(QStringLiteral("SELECT COUNT(*) FROM tSklad"));
            caller.commit();
            ADD_FAILURE() << "the joined savepoint's failure was not thrown";
        } catch (const db::DbError&) {
        }
        db::send(store, {{":n", "G"}});
        outer.commit();
    }
    EXPECT_EQ(names(), (QStringList{QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("G")}));
    // Its end costs no round trip of its own.
    if (db::PgConnection* pg = db::serverOf(c)) {
        db::Transaction tr(c);
        db::send(store, {{":n", "H"}});
        const quint64 before = pg->roundTrips();
        {
            db::Transaction joined(c);
            db::send(store, {{":n", "I"}});
            joined.commitJoined();
        }
        EXPECT_EQ(pg->roundTrips(), before);
        tr.rollback();
    }

    // Many writes and their commit: on a server, one round trip for all.
    db::PgConnection* server = db::serverOf(c);
    const quint64 before = server ? server->roundTrips() : 0;
    {
        db::Transaction tr(c);
        for (int i = 0; i < 300; ++i)
            c.cachedQuery(store).sendValues({QStringLiteral("Склад %1").arg(i, 3, 10, QLatin1Char('0'))});
        tr.commit();
    }
    if (server) {
        EXPECT_LE(server->roundTrips() - before, 2u) << "the lock, then the writes with the commit";
    }
    EXPECT_EQ(test::rowCount("tSklad"), 303);
    // A statement sent outside a transaction runs at once, in one of its own.
    c.cachedQuery(store).sendValues({QStringLiteral("Я")});
    EXPECT_EQ(names().constLast(), QStringLiteral("Я"));
}

// Rows written many to a statement (the posting's registers): held until
// the connection's next statement, which sees them, stored in the order they
// came over several statements' worth, dropped with the savepoint or the
// transaction they were written in, and a batch that fails fails its
// transaction even where its caller goes on after the failure.
TEST(DbLayer, BatchedRowsAreSeenByWhatFollowsAndFailWhatTheyBelongTo) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    db::BatchedRows& stores = c.batchedRows(QStringLiteral("tSklad"), {QStringLiteral("name")});
    db::BatchedRows& params =
        c.batchedRows(QStringLiteral("tParApl"), {QStringLiteral("ParKod"), QStringLiteral("snachInt")});
    const auto count = [] { return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tSklad")).toInt(); };

    QStringList expected;
    {
        db::Transaction tr(c);
        // Two full statements and the rest in smaller ones.
        for (int i = 0; i < 70; ++i) {
            expected << QStringLiteral("Склад %1").arg(i, 2, 10, QLatin1Char('0'));
            stores.add({expected.constLast()});
        }
        EXPECT_EQ(count(), 70);
        {
            db::Transaction inner(c);
            stores.add({QStringLiteral("Лишний")});
            inner.rollback();
        }
        stores.add({QStringLiteral("Последний")});
        expected << QStringLiteral("Последний");
        tr.commit();
    }
    {
        db::Transaction tr(c);
        stores.add({QStringLiteral("Брошенный")});
        tr.rollback();
    }
    {
        db::Transaction tr(c);
        tr.commit();
    }
    QStringList byId;
    db::Query q(QStringLiteral("SELECT name FROM tSklad ORDER BY ID"));
    q.exec();
    while (q.next())
        byId << q.value(0).toString();
    EXPECT_EQ(byId, expected);

    // A twin of a unique key among the rows: the statement that sends them
    // throws; swallowed there, the commit is still refused.
    try {
        db::Transaction tr(c);
        stores.add({QStringLiteral("Не записан")});
        params.add({100, 1});
        try {
            count();
        } catch (const db::DbError&) {
        }
        tr.commit();
        ADD_FAILURE() << "a transaction whose rows failed was committed";
    } catch (const db::DbError& e) {
        // A server names the failure where it happened and the commit of
        // the transaction it ended as such.
        if (!c.isServer()) {
            EXPECT_TRUE(db::isUniqueViolation(e)) << e.text().toStdString();
        }
    }
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(count(), 71);

    // A failure inside a savepoint rolled back is forgotten with it.
    {
        db::Transaction outer(c);
        stores.add({QStringLiteral("Внешний")});
        try {
            db::Transaction inner(c);
            params.add({100, 1});
            inner.commit();
            ADD_FAILURE() << "the savepoint's failure was not thrown";
        } catch (const db::DbError&) {
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 72);

    // Outside a transaction a row is written at once.
    stores.add({QStringLiteral("Сразу")});
    EXPECT_EQ(count(), 73);
}

// Reads sent ahead (on a server they ride with the next request that waits):
// a handle's rows are taken from its answer once, never from another's, and
// never past a failure of what went before them; one dropped unanswered
// leaves nothing behind.
TEST(DbLayer, AReadSentAheadIsTakenOnceFromItsHandle) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    for (const char* n : {"Север", "Юг", "Запад"})
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES (:n)"), {{":n", QString::fromUtf8(n)}});
    const auto byName = [&](const char* n) {
        return db::Read(c, QStringLiteral("SELECT ID, name FROM tSklad WHERE name=:n"),
                        {{QStringLiteral(":n"), QString::fromUtf8(n)}});
    };
    const auto counted = [&] { return db::Read(c, QStringLiteral("SELECT COUNT(*) FROM tSklad")); };
    const auto nameOf = [](db::Read& r) {
        db::Rows q = r.take();
        return q->next() ? q->value(1).toString() : QStringLiteral("-");
    };
    const auto countOf = [](db::Read&& r) {
        db::Rows q = r.take();
        return q->next() ? q->value(0).toInt() : 0;
    };
    db::PgConnection* server = db::serverOf(c);
    const auto trips = [&] { return server ? server->roundTrips() : 0; };

    // Once before, as an action's statements have run before: what the
    // server says of their columns is known.
    {
        db::Read north = byName("Север");
        nameOf(north);
        countOf(counted());
    }

    // Two reads ahead and a third that waits: one round trip for the three.
    // A twin of one, sent and let go untaken, leaves the answer to the other.
    {
        db::Read south = byName("Юг");
        south.send();
        {
            db::Read twin = byName("Юг");
            twin.send(); // the same again: sent once
        }
        db::Read count = counted();
        count.send();
        const quint64 before = trips();
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tSklad WHERE name=:n"), {{":n", QStringLiteral("Запад")}})
                      .toString(),
                  QStringLiteral("Запад"));
        EXPECT_EQ(countOf(std::move(count)), 3);
        EXPECT_EQ(nameOf(south), QStringLiteral("Юг"));
        if (server) {
            EXPECT_EQ(trips() - before, 1u);
        }
        // Taken once: the next take asks again.
        EXPECT_EQ(nameOf(south), QStringLiteral("Юг"));
        if (server) {
            EXPECT_EQ(trips() - before, 2u);
        }
    }

    // A read of other values asks for its own.
    {
        db::Read north = byName("Север");
        north.send();
        db::Read west = byName("Запад");
        EXPECT_EQ(nameOf(west), QStringLiteral("Запад"));
    }

    // The same read of several rows, each sent ahead by its own handle (the
    // next documents of a run): one round trip answers them all, and each
    // handle takes its own answer, whatever the order.
    {
        db::Read south = byName("Юг");
        db::Read north = byName("Север");
        db::Read west = byName("Запад");
        for (db::Read* r : {&south, &north, &west})
            r->send();
        north.send(); // still on its way: not sent again
        const quint64 before = trips();
        EXPECT_EQ(nameOf(west), QStringLiteral("Запад"));
        EXPECT_EQ(nameOf(south), QStringLiteral("Юг"));
        EXPECT_EQ(nameOf(north), QStringLiteral("Север"));
        if (server) {
            EXPECT_EQ(trips() - before, 1u);
        }
    }

    // Dropped with its handle: a read after a change sees the change.
    {
        db::Read count = counted();
        count.send();
        db::scalar(QStringLiteral("SELECT 1")); // the answer arrives
    }
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Восток')"));
    EXPECT_EQ(countOf(counted()), 4);

    // Ahead of a transaction: they go with its beginning, in one round trip.
    {
        db::Read count = counted();
        count.send();
        const quint64 before = trips();
        db::Transaction tr(c);
        EXPECT_EQ(countOf(std::move(count)), 4);
        if (server) {
            EXPECT_EQ(trips() - before, 1u);
        }
        tr.commit();
    }

    // A write sent before the read fails: the read's take throws that
    // failure and the transaction stores nothing.
    try {
        db::Transaction tr(c);
        db::send(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Пятый')"));
        c.cachedQuery(QStringLiteral("INSERT INTO tParApl (ParKod, snachInt) VALUES (100, 1)"))
            .send(QStringLiteral("Сбой записи параметра"));
        db::Read fifth = byName("Пятый");
        fifth.send();
        nameOf(fifth);
        tr.commit();
        ADD_FAILURE() << "a twin of a unique key was stored";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Сбой записи параметра\r"))) << e.text().toStdString();
    }
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(countOf(counted()), 4);
    // The connection serves the next reads as before.
    {
        db::Read east = byName("Восток");
        EXPECT_EQ(nameOf(east), QStringLiteral("Восток"));
    }

    // The parameters held for an action are read ahead, and a change the
    // action makes is seen, not the answer read before it.
    {
        const ParAplHeld held(c);
        SetParApl(par::CardDigits, 9, c);
        EXPECT_EQ(GetParApl(par::CardDigits, c).toInt(), 9);
    }
}

// A statement planned again as its tables grow reads what a table holds run
// after run while it grows from nothing, inside one transaction and across
// a failure; on a server the statements it was prepared as before do not
// stay behind.
TEST(DbLayer, AStatementPlannedAgainAsATableGrowsReadsItWholeAndLeavesNothingBehind) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    const QString read = QStringLiteral("SELECT COUNT(*), SUM(kolvo) FROM tRegDvigToROL WHERE id_sklad=:s");
    const auto prepared = [&] {
        return test::onServer()
                   ? db::scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE "
                                               "'SELECT COUNT(*), SUM(kolvo) FROM tRegDvigToROL%'"))
                         .toInt()
                   : 1;
    };
    db::Transaction tr(c);
    for (int run = 1; run <= 300; ++run) {
        c.cachedQuery(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, id_tovar, kolvo) VALUES (1, :t, 2)"))
            .execValues({run});
        db::CachedQuery q(read, c);
        q->setPlannedAgainAsTablesGrow(true);
        q->exec({{":s", 1}});
        ASSERT_TRUE(q->next());
        ASSERT_EQ(q->value(0).toInt(), run);
        ASSERT_DOUBLE_EQ(q->value(1).toDouble(), 2.0 * run);
        if (run == 150) {
            // A failure rolled back to its savepoint: the statement goes on.
            db::Transaction inner(c);
            EXPECT_THROW(db::exec(QStringLiteral("INSERT INTO tNoSuchTable (x) VALUES (1)")), db::DbError);
        }
    }
    EXPECT_EQ(prepared(), 1);
    tr.commit();
}

namespace {

// What the pipeline cases write and read: warehouses by name (tSklad), and a
// twin of a unique key (parameter 100 stands in every database).
const QString kStore = QStringLiteral("INSERT INTO tSklad (name) VALUES (:n)");
const QString kTwin = QStringLiteral("INSERT INTO tParApl (ParKod, snachInt) VALUES (100, 1)");
const QString kCount = QStringLiteral("SELECT COUNT(*) FROM tSklad");

void store(db::Connection& c, const char* name) {
    c.cachedQuery(kStore).bind(QStringLiteral(":n"), QString::fromUtf8(name)).send();
}
void twin(db::Connection& c) {
    c.cachedQuery(kTwin).send();
}
QString count(db::Connection& c) {
    db::Statement& s = c.cachedQuery(kCount);
    s.exec();
    const QString n = s.next() ? s.value(0).toString() : QStringLiteral("-");
    s.finish();
    return n;
}
// The count, as a read sent ahead, and taken from it.
db::Read countAhead(db::Connection& c) {
    db::Read r(c, kCount);
    r.send();
    return r;
}
QString taken(db::Read& r) {
    db::Rows q = r.take();
    return q->next() ? q->value(0).toString() : QStringLiteral("-");
}
// A sibling unit that reads and, like a posting, catches what fails it.
void cautiousSibling(db::Connection& c) {
    try {
        db::Transaction sibling(c);
        count(c);
        sibling.commit();
    } catch (const db::DbError&) {
    }
}

// One action of the pipeline table: `run` notes in `seen` what both engines
// must see alike; afterwards the warehouses stored are `stored`, by ID.
struct PipelineCase {
    const char* name;
    void (*run)(db::Connection& c, QStringList& seen);
    QStringList seen;
    QStringList stored;
    bool serverOnly = false;
};

const PipelineCase kPipelineCases[] = {
    // A unit ended joined to its caller's fails the caller with it, though a
    // sibling run after it caught the failure.
    {"AJoinedUnitsFailureSurvivesASiblingsCatch",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         try {
             db::Transaction caller(c);
             {
                 db::Transaction joined(c);
                 store(c, "СОХРАНЕН");
                 twin(c);
                 joined.commitJoined();
             }
             cautiousSibling(c);
             store(c, "ПОСЛЕ");
             caller.commit();
             seen << "сохранен";
         } catch (const db::DbError&) {
             seen << "не сохранен";
         }
         outer.commit();
     },
     {"не сохранен"},
     {"ДО"}},
    // A failed write caught inside its own unit still fails that unit.
    {"ACaughtFailureStillFailsItsUnit",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         try {
             db::Transaction unit(c);
             store(c, "СОХРАНЕН");
             try {
                 twin(c);
             } catch (const db::DbError&) {
             }
             unit.commit();
             seen << "сохранен";
         } catch (const db::DbError&) {
             seen << "не сохранен";
         }
         outer.commit();
     },
     {"не сохранен"},
     {"ДО"}},
    // A unit begun after a queued failure and rolled back before it is
    // known undoes nothing of the unit around it that failed.
    {"ANestedUnitsRollbackLeavesItsCallersFailure",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         try {
             db::Transaction caller(c);
             store(c, "СОХРАНЕН");
             {
                 db::Transaction joined(c);
                 twin(c);
                 joined.commitJoined();
             }
             {
                 db::Transaction nested(c);
                 nested.rollback();
             }
             store(c, "ПОСЛЕ");
             caller.commit();
             seen << "сохранен";
         } catch (const db::DbError&) {
             seen << "не сохранен";
         }
         outer.commit();
     },
     {"не сохранен"},
     {"ДО"}},
    // Register rows written many to a statement fail as any other write.
    {"AFailureInABatchOfRowsFailsTheUnitItWasWrittenIn",
     [](db::Connection& c, QStringList& seen) {
         db::BatchedRows& stores = c.batchedRows(QStringLiteral("tSklad"), {QStringLiteral("name")});
         db::BatchedRows& params =
             c.batchedRows(QStringLiteral("tParApl"), {QStringLiteral("ParKod"), QStringLiteral("snachInt")});
         db::Transaction outer(c);
         stores.add({QStringLiteral("ДО")});
         try {
             db::Transaction caller(c);
             stores.add({QStringLiteral("СОХРАНЕН")});
             {
                 db::Transaction joined(c);
                 stores.add({QStringLiteral("В ПАКЕТЕ")});
                 params.add({100, 1});
                 joined.commitJoined();
             }
             cautiousSibling(c);
             stores.add({QStringLiteral("ПОСЛЕ")});
             caller.commit();
             seen << "сохранен";
         } catch (const db::DbError&) {
             seen << "не сохранен";
         }
         outer.commit();
     },
     {"не сохранен"},
     {"ДО"}},
    // A read sent ahead of a write answers for the database after it.
    {"AReadAheadSeesAnAwaitedWriteMadeBeforeItIsTaken",
     [](db::Connection& c, QStringList& seen) {
         db::Read ahead = countAhead(c);
         db::exec(kStore, {{":n", QStringLiteral("НОВЫЙ")}}, c);
         seen << taken(ahead);
     },
     {"1"},
     {"НОВЫЙ"}},
    {"AReadAheadSeesAWriteSentBeforeItIsTaken",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction tr(c);
         db::Read ahead = countAhead(c);
         store(c, "НОВЫЙ");
         seen << taken(ahead);
         tr.commit();
     },
     {"1"},
     {"НОВЫЙ"}},
    // A rollback is a write: what it undoes is not in the answer.
    {"AReadWaitingAtARollbackAnswersForWhatItLeft",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         {
             db::Transaction unit(c);
             store(c, "ОТМЕНЕН");
             db::Read ahead = countAhead(c);
             unit.rollback();
             seen << taken(ahead);
         }
         outer.commit();
     },
     {"1"},
     {"ДО"}},
    {"AReadAheadTakenAfterItsUnitRolledBack",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         db::Read ahead;
         {
             db::Transaction unit(c);
             store(c, "ОТМЕНЕН");
             ahead = countAhead(c);
             db::scalar(QStringLiteral("SELECT 1"), {}, c); // its answer arrives
         }
         seen << taken(ahead);
         outer.commit();
     },
     {"1"},
     {"ДО"}},
    // A read sent ahead inside a unit a failure stands in fails nothing at
    // its sending; its take fails as the read would.
    {"AReadSentAheadInAFailedUnitFailsAtItsTake",
     [](db::Connection& c, QStringList& seen) {
         db::Transaction outer(c);
         store(c, "ДО");
         try {
             db::Transaction unit(c);
             try {
                 twin(c);
                 count(c);
             } catch (const db::DbError&) {
             }
             db::Read ahead = countAhead(c);
             seen << "отправлен";
             taken(ahead);
             unit.commit();
         } catch (const db::DbError&) {
             seen << "не прочитан";
         }
         outer.commit();
     },
     {"отправлен", "не прочитан"},
     {"ДО"}},
    // The connection breaks with writes and a read queued: the unit is lost
    // whole, and after the reconnection the read answers for the database
    // as it is then.
    {"AConnectionLostWithAQueue",
     [](db::Connection& c, QStringList& seen) {
         const int session = db::scalar(QStringLiteral("SELECT pg_backend_pid()"), {}, c).toInt();
         db::Read ahead;
         try {
             db::Transaction tr(c);
             store(c, "ПОТЕРЯН");
             ahead = countAhead(c);
             test::serverAdminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(session));
             tr.commit();
             seen << "сохранен";
         } catch (const db::DbError& e) {
             seen << (e.kind() == db::DbError::Kind::Lost ? "связь прервалась" : e.text());
         }
         EXPECT_EQ(c.transactionDepth(), 0);
         store(c, "ПОСЛЕ");
         seen << taken(ahead);
     },
     {"связь прервалась", "1"},
     {"ПОСЛЕ"},
     true},
};

void PrintTo(const PipelineCase& k, std::ostream* os) {
    *os << k.name;
}

class PipelineTable : public ::testing::TestWithParam<PipelineCase> {};

} // namespace

// Whatever goes ahead or unawaited answers and fails as the same statements
// awaited in order would, on both engines.
TEST_P(PipelineTable, AnswersAsIfAwaitedInOrder) {
    const PipelineCase& k = GetParam();
    if (k.serverOnly)
        LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    auto& c = db::shared();
    QStringList seen;
    k.run(c, seen);
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(seen, k.seen);
    QStringList stored;
    db::Query q(QStringLiteral("SELECT name FROM tSklad ORDER BY ID"), c);
    q.exec();
    while (q.next())
        stored << q.value(0).toString();
    EXPECT_EQ(stored, k.stored);
}

INSTANTIATE_TEST_SUITE_P(DbLayer, PipelineTable, ::testing::ValuesIn(kPipelineCases),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) { return info.param.name; });
