#include "core/db/RowWriter.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/Transaction.h"
#include "tests/fixtures/DbTest.h"

#include <cmath>

namespace lv {
namespace {

using RowWriterTest = test::DbTest;

TEST_F(RowWriterTest, InsertGivesTheNewRowsIdAndUpdateChangesOnlyThatRow) {
    // Texts that would break a statement pasted together go through bound.
    const QString quoted = QStringLiteral("Склад \"Северный\"; DROP TABLE tSklad; --'");
    const qint64 first = db::insertRow(QStringLiteral("tSklad"), {{"kod", 7}, {"name", quoted}});
    const qint64 second = db::insertRow(QStringLiteral("tSklad"), {{"kod", 8}, {"name", QStringLiteral("Южный")}});
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tSklad WHERE ID=%1").arg(first)).toString(), quoted);

    db::updateRow(QStringLiteral("tSklad"), first, {{"name", QStringLiteral("Главный")}, {"zavsklad", QString()}});
    EXPECT_EQ(test::rowCount("tSklad", QStringLiteral("ID=%1 AND name='Главный' AND kod=7").arg(first)), 1);
    EXPECT_EQ(test::rowCount("tSklad", QStringLiteral("ID=%1 AND name='Южный' AND kod=8").arg(second)), 1);

    // Dates are stored in the one form every comparison relies on.
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 30));
    const qint64 log = db::insertRow(QStringLiteral("tListActionUsers"), {{"dt_action", at}, {"kod_action", 0}});
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT dt_action FROM tListActionUsers WHERE ID=%1").arg(log)).toString(),
              db::toDbDateTime(at));
}

TEST_F(RowWriterTest, NoValuesInsertsDefaultsAndUpdatesNothing) {
    const qint64 id = db::insertRow(QStringLiteral("tProect"), {});
    EXPECT_EQ(test::rowCount("tProect", QStringLiteral("ID=%1").arg(id)), 1);
    db::updateRow(QStringLiteral("tProect"), id, {});
    EXPECT_EQ(test::rowCount("tProect"), 1);
}

TEST_F(RowWriterTest, NamesThatAreNotPlainIdentifiersAreRefusedBeforeAnyWrite) {
    struct Case {
        const char* table;
        const char* column;
    } cases[] = {
        {"tSklad; DELETE FROM tUser", "name"},
        {"tSklad", "name=1, kod"},
        {"tSklad", "name) VALUES (1); --"},
        {"", "name"},
        {"tSklad", ""},
        {"1tSklad", "name"},
        {"tSklad", "na me"},
        {"\"tSklad\"", "name"},
        {"tСклад", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " / " + c.column);
        const QString table = QString::fromUtf8(c.table);
        const db::ColumnValues values{{QString::fromUtf8(c.column), QStringLiteral("x")}};
        EXPECT_THROW(db::insertRow(table, values), db::DbError);
        EXPECT_THROW(db::updateRow(table, 1, values), db::DbError);
    }
    EXPECT_EQ(test::rowCount("tSklad"), 0);
    EXPECT_EQ(test::rowCount("tUser"), 1);
    EXPECT_TRUE(db::isPlainIdentifier(QStringLiteral("id_sklad_Out")));
    EXPECT_TRUE(db::isPlainIdentifier(QStringLiteral("_x1")));
}

TEST_F(RowWriterTest, AFailedWriteThrowsAndTheTransactionLeavesNothing) {
    {
        db::Transaction tr;
        db::insertRow(QStringLiteral("tSklad"), {{"kod", 1}, {"name", QStringLiteral("А")}});
        EXPECT_THROW(db::insertRow(QStringLiteral("tSklad"), {{"no_such_column", 1}}), db::DbError);
        EXPECT_THROW(db::insertRow(QStringLiteral("tNoSuchTable"), {{"name", 1}}), db::DbError);
        EXPECT_THROW(db::updateRow(QStringLiteral("tSklad"), 1, {{"no_such_column", 1}}), db::DbError);
    }
    EXPECT_EQ(test::rowCount("tSklad"), 0);
}

// Many rows written at once (by COPY on a server): every value comes back as
// it went, after the rows added before them, and a refused write leaves
// nothing of the transaction.
TEST_F(RowWriterTest, ManyRowsWrittenAtOnceKeepEveryValueAndAFailureLeavesNothing) {
    const QStringList columns = {QStringLiteral("kod"), QStringLiteral("name"), QStringLiteral("zavsklad")};
    const QString texts[] = {QStringLiteral("tab\there"),       QStringLiteral("line\nbreak\r"),
                             QStringLiteral("back\\slash \\N"), QStringLiteral("Склад «Северный»"),
                             QString(QLatin1String("")),        QStringLiteral("\t\n")};
    const int rows = int(db::BatchedRows::kStreamLeast) + 9;
    std::vector<QVariant> values;
    std::vector<QString> names;
    for (int i = 0; i < rows; ++i) {
        const QString name = texts[size_t(i) % std::size(texts)];
        names.push_back(name);
        values.insert(values.end(),
                      {i + 10, name, i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("Кладовщик %1").arg(i))});
    }
    {
        db::Transaction tr;
        db::BatchedRows& w = db::current().batchedRows(QStringLiteral("tSklad"), columns);
        w.add({1, QStringLiteral("Добавлен первым"), QVariant()});
        w.write(values);
        tr.commit();
    }
    EXPECT_EQ(test::rowCount("tSklad"), rows + 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT kod FROM tSklad WHERE ID=(SELECT MIN(ID) FROM tSklad)")).toInt(), 1);
    db::Query q(QStringLiteral("SELECT kod, name, zavsklad FROM tSklad WHERE kod>=10 ORDER BY kod"));
    q.exec();
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), i + 10);
        EXPECT_EQ(q.value(1).toString(), names[size_t(i)]);
        EXPECT_FALSE(q.value(1).isNull());
        EXPECT_EQ(q.value(2).isNull(), i % 3 == 0);
    }

    // Numbers and dates of the goods register, whatever their digits.
    const double reals[] = {0.1, -3.5, 1e-7, 123456789.123, 1.0 / 3};
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 30, 15, 250));
    values.clear();
    for (int i = 0; i < rows; ++i)
        values.insert(values.end(),
                      {at.addSecs(i), i, 1, 2, 3, 4, reals[size_t(i) % std::size(reals)], 0.0, 0.0, 0.0, 0});
    const QStringList goodsColumns = {
        QStringLiteral("dt_record"), QStringLiteral("num_part"),    QStringLiteral("id_sklad"),
        QStringLiteral("id_tovar"),  QStringLiteral("kod_vid_doc"), QStringLiteral("id_doc"),
        QStringLiteral("kolvo"),     QStringLiteral("cena"),        QStringLiteral("summa"),
        QStringLiteral("NDS_summa"), QStringLiteral("NDSinSumma")};
    {
        db::Transaction tr;
        db::current().batchedRows(QStringLiteral("tRegDvigTMC"), goodsColumns).write(values);
        tr.commit();
    }
    db::Query g(QStringLiteral("SELECT dt_record, kolvo FROM tRegDvigTMC ORDER BY num_part"));
    g.exec();
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(g.next());
        EXPECT_EQ(db::fromDbDateTime(g.value(0)), at.addSecs(i));
        EXPECT_EQ(g.value(1).toDouble(), reals[size_t(i) % std::size(reals)]);
    }

    // A column the table lacks: refused, and nothing of the transaction stays.
    values.clear();
    for (int i = 0; i < rows; ++i)
        values.insert(values.end(), {i + 500, QStringLiteral("Лишний")});
    EXPECT_THROW(
        {
            db::Transaction tr;
            db::insertRow(QStringLiteral("tSklad"), {{"kod", 499}});
            db::current()
                .batchedRows(QStringLiteral("tSklad"), {QStringLiteral("kod"), QStringLiteral("no_such_column")})
                .write(values);
            tr.commit();
        },
        db::DbError);
    EXPECT_EQ(test::rowCount("tSklad"), rows + 1);
}

// Rows added in a transaction, however many: every value comes back as it
// went, in the order added (their IDs follow it), on a server in one
// statement for all of them (its statement triggers run once); a value the
// column refuses fails the transaction whole.
TEST_F(RowWriterTest, RowsAddedInATransactionKeepEveryValueAndTheirOrderWhateverTheirCount) {
    const QStringList columns = {QStringLiteral("kod"), QStringLiteral("name"), QStringLiteral("zavsklad")};
    const QString texts[] = {QStringLiteral("Склад \"Северный\""), QStringLiteral("{a,b}"),
                             QStringLiteral("back\\slash\\"),       QStringLiteral("NULL"),
                             QString(QLatin1String("")),            QStringLiteral("запятая, и \"кавычка")};
    const bool server = db::current().isServer();
    for (const int rows : {1, 2, 17, db::BatchedRows::kMost + 3, 2 * db::BatchedRows::kMost + 1}) {
        SCOPED_TRACE(rows);
        db::exec(QStringLiteral("DELETE FROM tSklad"));
        int statements = 0;
        db::current().setStatementCheck([&](const QString& sql, const QByteArray&, const std::vector<const char*>&) {
            if (sql.contains(QLatin1String("INSERT INTO tSklad")))
                ++statements;
        });
        {
            db::Transaction tr;
            db::BatchedRows& w = db::current().batchedRows(QStringLiteral("tSklad"), columns);
            for (int i = 0; i < rows; ++i)
                w.add({i, texts[size_t(i) % std::size(texts)],
                       i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("Кладовщик %1").arg(i))});
            tr.commit();
        }
        db::current().setStatementCheck({});
        if (server) {
            EXPECT_EQ(statements, 1);
        }
        db::Query q(QStringLiteral("SELECT kod, name, zavsklad FROM tSklad ORDER BY ID"));
        q.exec();
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), i);
            EXPECT_EQ(q.value(1).toString(), texts[size_t(i) % std::size(texts)]);
            EXPECT_FALSE(q.value(1).isNull());
            EXPECT_EQ(q.value(2).isNull(), i % 3 == 0);
        }
        EXPECT_FALSE(q.next());
    }

    // Numbers and dates of the goods register, whatever their digits (down
    // to the smallest normal double: the kept balances' arithmetic on a
    // server refuses a denormal one, which no posting writes).
    const double reals[] = {0.1, -3.5, 1e-7, 123456789.123, 1.0 / 3, -0.0, 2.2250738585072014e-308};
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 30, 15, 250));
    const QStringList goodsColumns = {
        QStringLiteral("dt_record"), QStringLiteral("num_part"),    QStringLiteral("id_sklad"),
        QStringLiteral("id_tovar"),  QStringLiteral("kod_vid_doc"), QStringLiteral("id_doc"),
        QStringLiteral("kolvo"),     QStringLiteral("cena"),        QStringLiteral("summa"),
        QStringLiteral("NDS_summa"), QStringLiteral("NDSinSumma")};
    const int rows = int(std::size(reals)) * 3;
    {
        db::Transaction tr;
        db::BatchedRows& w = db::current().batchedRows(QStringLiteral("tRegDvigTMC"), goodsColumns);
        for (int i = 0; i < rows; ++i)
            w.add({at.addSecs(i), i, 1, 2, 3, 4, reals[size_t(i) % std::size(reals)], 0.0, 0.0, 0.0, 0});
        tr.commit();
    }
    db::Query g(QStringLiteral("SELECT dt_record, kolvo FROM tRegDvigTMC ORDER BY ID"));
    g.exec();
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(g.next());
        EXPECT_EQ(db::fromDbDateTime(g.value(0)), at.addSecs(i));
        EXPECT_EQ(g.value(1).toDouble(), reals[size_t(i) % std::size(reals)]);
    }

    // A number no column keeps is refused before anything is sent, a value
    // the column refuses when its statement runs: neither transaction leaves
    // anything.
    for (const QVariant& bad : {QVariant(std::nan("")), QVariant(QStringLiteral("не число"))}) {
        SCOPED_TRACE(bad.toString().toStdString());
        EXPECT_THROW(
            {
                db::Transaction tr;
                db::BatchedRows& w = db::current().batchedRows(QStringLiteral("tRegDvigTMC"), goodsColumns);
                for (int i = 0; i < 5; ++i)
                    w.add({at, 100 + i, 1, 2, 3, 4, i == 3 ? bad : QVariant(1.0), 0.0, 0.0, 0.0, 0});
                db::insertRow(QStringLiteral("tSklad"), {{"kod", 499}});
                tr.commit();
            },
            db::DbError);
        EXPECT_EQ(test::rowCount("tRegDvigTMC"), rows);
        EXPECT_EQ(test::rowCount("tSklad", QStringLiteral("kod=499")), 0);
    }
}

// A new row whose ID is read ahead from the table's counter: its insert is
// not awaited, the counter stays ahead of every ID given, and a failed insert
// fails its transaction. Where no read goes ahead it is inserted as ever.
TEST_F(RowWriterTest, ARowUnderAnIdTakenAheadKeepsTheCounterAndFailsItsUnit) {
    const bool server = !db::current().dialect().nextIdSql(QStringLiteral("tSklad")).isEmpty();
    EXPECT_THROW(db::NewRow(QStringLiteral("tSklad; DROP TABLE tSklad")), db::DbError);
    qint64 ahead = 0;
    qint64 after = 0;
    {
        db::Transaction tr;
        db::NewRow row(QStringLiteral("tSklad"));
        ASSERT_EQ(row.send(), server);
        ahead = row.insert({{"kod", 1}, {"name", QStringLiteral("А")}});
        after = db::insertRow(QStringLiteral("tSklad"), {{"kod", 2}, {"name", QStringLiteral("Б")}});
        tr.commit();
    }
    EXPECT_GT(after, ahead);
    EXPECT_EQ(test::rowCount("tSklad", QStringLiteral("ID=%1 AND kod=1").arg(ahead)), 1);
    EXPECT_EQ(test::rowCount("tSklad", QStringLiteral("ID=%1 AND kod=2").arg(after)), 1);
    if (!server)
        return;

    // Outside a transaction there is nothing to send it with.
    {
        db::NewRow row(QStringLiteral("tSklad"));
        row.send();
        EXPECT_THROW(row.insert({{"kod", 3}}), db::DbError);
    }
    // A value the column refuses: the failure comes with the next request
    // that waits, and the transaction leaves nothing.
    EXPECT_THROW(
        {
            db::Transaction tr;
            db::NewRow row(QStringLiteral("tSklad"));
            row.send();
            row.insert({{"kod", QStringLiteral("не число")}});
            db::insertRow(QStringLiteral("tSklad"), {{"kod", 4}});
            tr.commit();
        },
        db::DbError);
    EXPECT_EQ(test::rowCount("tSklad"), 2);
}

} // namespace
} // namespace lv
