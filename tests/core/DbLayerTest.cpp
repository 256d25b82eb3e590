#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/sqlite/LogCheckpointer.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/db/sqlite/SqliteExtensions.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "core/params/ParApl.h"
#include "core/util/Rounding.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>

using namespace lv;

namespace {

using Holder = test::DbHolder;

} // namespace

TEST(DbLayer, DatesCompareAcrossDaysAndTimes) {
    test::TestProgramFolder folder;
    const QDate d(2026, 3, 9);
    const QDateTime times[] = {QDateTime(d, QTime(0, 0, 5)), QDateTime(d, QTime(9, 30)),
                               QDateTime(d, QTime(23, 59, 59, 999)), QDateTime(d.addDays(1), QTime(0, 0)),
                               QDateTime(QDate(2026, 10, 1), QTime(8, 0))};
    for (const QDateTime& t : times)
        db::exec(QStringLiteral("INSERT INTO tListActionUsers (dt_action, kod_action) VALUES (:pDt, 0)"),
                 {{":pDt", t}});

    // Day bounds pick exactly the rows of the day, whatever their time.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE dt_action BETWEEN :a AND :b"),
                         {{":a", db::dayStart(d)}, {":b", db::dayEnd(d)}})
                  .toInt(),
              3);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE date(dt_action)=date(:a)"),
                         {{":a", QDateTime(d, QTime(15, 0))}})
                  .toInt(),
              3);
    // A QDate binds as the start of its day: "up to this date" excludes the day itself.
    EXPECT_EQ(
        db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE dt_action<:a"), {{":a", d}}).toInt(), 0);
    // October sorts after March (no "1.10" < "9.03" text trap) and reads back as it was written.
    const QVariant max = db::scalar(QStringLiteral("SELECT MAX(dt_action) FROM tListActionUsers"));
    EXPECT_EQ(db::fromDbDateTime(max), times[4]);
    EXPECT_EQ(max.toString(), QStringLiteral("2026-10-01T08:00:00.000"));
}

// Dates come back as they were written, whichever form a file holds them in;
// what is no day reads as no date.
TEST(DbLayer, StoredDatesReadBackInEveryForm) {
    const QDate d(2026, 3, 9);
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2026-03-09T07:08:09.123", QDateTime(d, QTime(7, 8, 9, 123))},
        {"2026-03-09T07:08:09", QDateTime(d, QTime(7, 8, 9))},
        {"2026-03-09 07:08:09", QDateTime(d, QTime(7, 8, 9))},
        {"2026-03-09", QDateTime(d, QTime(0, 0))},
        {"  2026-03-09T23:59:59.999 ", QDateTime(d, QTime(23, 59, 59, 999))},
        {"2026-02-30T00:00:00.000", QDateTime()},
        {"2026-03-09T24:00:00.000", QDateTime(d.addDays(1), QTime(0, 0))},
        {"2026-03-09T07:61:00.000", QDateTime(d, QTime(0, 0))}, // a bad time keeps its day
        {"2026-0A-09T07:08:09.123", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime got = db::fromDbDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(DbLayer, TheDayOfAStoredDateReadsAsText) {
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("INSERT INTO tListActionUsers (dt_action, kod_action) VALUES (:pDt, 0)"),
             {{":pDt", QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59))}});
    const auto day = [](db::DayText form) {
        return db::scalar(QStringLiteral("SELECT ") + db::dayTextSql(QStringLiteral("dt_action"), form) +
                          QStringLiteral(" FROM tListActionUsers"))
            .toString();
    };
    EXPECT_EQ(day(db::DayText::Iso), QStringLiteral("2026-03-09"));
    EXPECT_EQ(day(db::DayText::Short), QStringLiteral("09.03.2026"));
}

// One statement a text, on both engines: what follows it is refused, never
// dropped unseen (a kept statement once ran its first statement alone).
TEST(DbLayer, ATextHoldsOneStatementAndItsRestIsNeverDropped) {
    test::TestProgramFolder folder;
    const QString two = QStringLiteral("INSERT INTO tSklad (name) VALUES ('Первый'); "
                                       "INSERT INTO tSklad (name) VALUES ('Второй')");
    EXPECT_THROW(db::exec(two), db::DbError);
    EXPECT_THROW(db::CachedQuery(two)->exec(), db::DbError);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tSklad WHERE name IN ('Первый', 'Второй')")).toInt(), 0);
    for (const char* fine : {"SELECT 1;", "SELECT 1 -- the one", "SELECT 1; /* a note */ ;"}) {
        db::Query q{QString::fromUtf8(fine)};
        q.exec();
        ASSERT_TRUE(q.next()) << fine;
        EXPECT_EQ(q.value(0).toInt(), 1) << fine;
    }
}

TEST(DbLayer, LikeAndCollationIgnoreCaseInEveryAlphabet) {
    test::TestProgramFolder folder;
    for (const char* n : {"Молоко 3,2%", "МОЛОКО топлёное", "Кефир", "Milk", "Ёжик"})
        db::exec(QStringLiteral("INSERT INTO tTovar (name) VALUES (:n)"), {{":n", QString::fromUtf8(n)}});
    // A search as the windows write it: any case, the user's own % and _ taken
    // as they are.
    auto search = [](const char* text, db::LikeMatch how) {
        return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTovar WHERE ") +
                              db::likeSql(QStringLiteral("name"), QStringLiteral(":p")),
                          {{":p", db::likePattern(QString::fromUtf8(text), how)}})
            .toInt();
    };
    EXPECT_EQ(search("молоко", db::LikeMatch::Contains), 2);
    EXPECT_EQ(search("MILK", db::LikeMatch::Prefix), 1);
    EXPECT_EQ(search("ёж", db::LikeMatch::Prefix), 1);
    EXPECT_EQ(search("3,2%", db::LikeMatch::Contains), 1);
    EXPECT_EQ(search("3_2", db::LikeMatch::Contains), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTovar WHERE ") + db::ci(QStringLiteral("name")) +
                             QStringLiteral(" = ") + db::ci(QStringLiteral(":n")),
                         {{":n", QStringLiteral("кЕФИр")}})
                  .toInt(),
              1);
    db::Query q(QStringLiteral("SELECT name FROM tTovar ORDER BY ") + db::ci(QStringLiteral("name")));
    q.exec();
    QStringList order;
    while (q.next())
        order << q.value(0).toString();
    EXPECT_EQ(order.indexOf(QStringLiteral("Кефир")) < order.indexOf(QStringLiteral("МОЛОКО топлёное")), true);
    if (test::onServer())
        return;
    // The file's own LIKE ignores case too, with or without an escape.
    auto count = [](const char* pattern) {
        return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTovar WHERE name LIKE :p"),
                          {{":p", QString::fromUtf8(pattern)}})
            .toInt();
    };
    EXPECT_EQ(count("%молоко%"), 2);
    EXPECT_EQ(count("milk"), 1);
    EXPECT_EQ(count("ёж%"), 1);
    EXPECT_EQ(count("к_фир"), 1);
    EXPECT_EQ(count("%3,2\\%"), 0); // no ESCAPE clause: backslash is literal
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTovar WHERE name LIKE :p ESCAPE '!'"),
                         {{":p", QStringLiteral("%3,2!%")}})
                  .toInt(),
              1);
}

// The collation folds the texts as it reads them; its order must stay the
// order of the two texts folded whole and compared as UTF-16, which stored
// indexes in that collation were built by.
TEST(DbLayer, CollationOrdersAsTheFoldedTexts) {
    test::TestProgramFolder folder;
    const QStringList names = {QStringLiteral("Ёлка"),
                               QStringLiteral("ёж"),
                               QStringLiteral("Еж"),
                               QStringLiteral("яблоко"),
                               QStringLiteral("Яблоко 2"),
                               QStringLiteral("ЯБЛОКО"),
                               QStringLiteral("apple"),
                               QStringLiteral("Apple pie"),
                               QStringLiteral("APPLE"),
                               QStringLiteral("Zebra"),
                               QStringLiteral("zz"),
                               QStringLiteral(""),
                               QStringLiteral(" "),
                               QStringLiteral("10"),
                               QStringLiteral("9"),
                               QStringLiteral("Straße"),
                               QStringLiteral("STRASSE"),
                               QStringLiteral("ΣΊΣΥΦΟΣ"),
                               QStringLiteral("σίσυφος"),
                               QStringLiteral("Ǆ"),
                               QStringLiteral("ǆa"),
                               QString::fromUcs4(U"\U0001F600 smile"),
                               QString::fromUcs4(U"\uFF21 wide A"),
                               QString::fromUcs4(U"\uE000 private"),
                               QStringLiteral("Ω"),
                               QStringLiteral("ω")};
    for (const QString& n : names)
        db::exec(QStringLiteral("INSERT INTO tTovar (name) VALUES (:n)"), {{":n", n}});
    QStringList expected = names;
    if (test::onServer()) {
        // The server orders the lower-case forms by their characters' numbers
        // (a final sigma stays one of its own there).
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.toLower().toUcs4() < b.toLower().toUcs4();
        });
    } else {
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive) < 0;
        });
    }
    db::Query q(QStringLiteral("SELECT name FROM tTovar ORDER BY ") + db::ci(QStringLiteral("name")) +
                QStringLiteral(", ID"));
    q.exec();
    QStringList order;
    while (q.next())
        order << q.value(0).toString();
    EXPECT_EQ(order, expected);
}

TEST(DbLayer, LikeMatchesCharacterByCharacter) {
    test::TestProgramFolder folder;
    struct Case {
        const char* text;
        const char* pattern;
        const char* escape; // nullptr: no ESCAPE clause
        bool match;
    } cases[] = {
        {"", "", nullptr, true},
        {"", "%", nullptr, true},
        {"", "_", nullptr, false},
        {"abc", "abc", nullptr, true},
        {"abc", "ab", nullptr, false},
        {"abc", "%c", nullptr, true},
        {"abc", "a%", nullptr, true},
        {"abc", "%b%", nullptr, true},
        {"abc", "a%%%c", nullptr, true},
        {"abc", "%%", nullptr, true},
        {"abc", "a_c", nullptr, true},
        {"abc", "a__c", nullptr, false},
        {"abcbc", "%bc", nullptr, true},
        {"abcbd", "%bc", nullptr, false},
        {"mississippi", "m%iss%pi", nullptr, true},
        {"mississippi", "m%iss%ppx", nullptr, false},
        {"aaa", "%a%a%a%", nullptr, true},
        {"aa", "%a%a%a%", nullptr, false},
        {"Сыр «Российский»", "%российск%", nullptr, true},
        {"ПЁС", "пёс", nullptr, true},
        {"Straße", "STRASSE", nullptr, false}, // one character stays one character
        {"😀x", "_x", nullptr, true},           // beyond the basic plane '_' is still one character
        {"😀x", "__x", nullptr, false},
        {"50%", "50!%", "!", true},
        {"500", "50!%", "!", false},
        {"a_b", "a!_b", "!", true},
        {"axb", "a!_b", "!", false},
        {"a!b", "a!!b", "!", true},
        {"ab", "ab!", "!", false},  // a lone escape at the end matches nothing
        {"aXb", "axb", "X", false}, // the escape character escapes in either case
    };
    for (const Case& c : cases) {
        if (test::onServer()) {
            // The windows' searches: the layer's LIKE, its own escape character.
            if (c.escape)
                continue;
            db::Query q(QStringLiteral("SELECT CASE WHEN ") + db::likeSql(QStringLiteral(":s"), QStringLiteral(":p")) +
                        QStringLiteral(" THEN 1 ELSE 0 END"));
            q.exec({{":s", QString::fromUtf8(c.text)}, {":p", QString::fromUtf8(c.pattern)}});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt() == 1, c.match) << c.text << " LIKE " << c.pattern;
            continue;
        }
        db::Query q(c.escape ? QStringLiteral("SELECT :s LIKE :p ESCAPE :e") : QStringLiteral("SELECT :s LIKE :p"));
        q.bind(":s", QString::fromUtf8(c.text)).bind(":p", QString::fromUtf8(c.pattern));
        if (c.escape)
            q.bind(":e", QString::fromUtf8(c.escape));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt() == 1, c.match) << c.text << " LIKE " << c.pattern;
    }
    if (test::onServer())
        return; // the server takes no text that is not well-formed UTF-8
    // Bytes that are no well-formed UTF-8 still count one character each.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT CAST(x'61ff62' AS TEXT) LIKE 'a_b'")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT CAST(x'61d0' AS TEXT) LIKE 'a_'")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT CAST(x'eda080' AS TEXT) LIKE '___'")).toInt(), 1);
}

// A search field takes any pattern: the ones that make a naive matcher
// backtrack without end must come back at once, whatever they match.
TEST(DbLayer, LikeEndsOnHostilePatterns) {
    test::TestProgramFolder folder;
    struct Case {
        int textLength;
        int percents;
        bool endsWithB; // the text ends in "b" and so matches
    } cases[] = {{60, 8, false}, {200, 12, false}, {5000, 40, false}, {5000, 40, true}};
    for (const Case& c : cases) {
        QString text(c.textLength, QLatin1Char('a'));
        if (c.endsWithB)
            text.back() = QLatin1Char('b');
        const QString pattern = QStringLiteral("%a").repeated(c.percents) + QStringLiteral("%b");
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT :s LIKE :p"), {{":s", text}, {":p", pattern}}).toInt() == 1,
                  c.endsWithB)
            << c.textLength << " characters against " << c.percents << " %";
    }
    // Underscores and percents interleaved, and a search over many rows.
    const QString text(3000, QChar(0x0416));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT :s LIKE :p"),
                         {{":s", text}, {":p", QStringLiteral("%_%ж%_%ж%_%ж%_%ж%_%ж%_%ж%_%ж%_%ж%_%я")}})
                  .toInt(),
              0);
}

TEST(DbLayer, RoundTakesHalvesToEven) {
    test::TestProgramFolder folder;
    struct Case {
        const char* number;
        int digits;
        double want;
    } cases[] = {{"2.5", 0, 2},      {"3.5", 0, 4},      {"-2.5", 0, -2},    {"2.4999", 0, 2},
                 {"0.125", 2, 0.12}, {"0.135", 2, 0.14}, {"2.675", 2, 2.68}, {"1234.5678", 4, 1234.5678},
                 {"1250", -2, 1200}, {"7", 0, 7},        {"SUM(2.5)", 0, 2}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            db::scalar(QStringLiteral("SELECT ") + db::roundSql(QString::fromLatin1(c.number), c.digits)).toDouble(),
            c.want)
            << c.number << " " << c.digits;
    EXPECT_TRUE(db::scalar(QStringLiteral("SELECT ") + db::roundSql(QStringLiteral("NULL"), 0)).isNull());
    if (!test::onServer()) {
        // The file's own ROUND is the one the statements call.
        EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT ROUND(2.5)")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT ROUND(0.125, 2)")).toDouble(), 0.12);
    }

    // A statement rounds a bound figure as the code rounds it.
    // Halves of every kind, sums past the tolerance's turn, figures too large
    // to round, and negatives that round to zero (never a negative zero).
    std::vector<std::pair<double, int>> bound = {
        {2.5, 0},    {-2.5, 0},          {0.125, 2},        {2.675, 2}, {1250, -2},   {18.33335, 4},
        {-0.5, 0},   {-0.00001, 2},      {-0.004, 2},       {1e16, 2},  {-1e16, 0},   {4.4e15, 0},
        {4.4e11, 4}, {123456789.125, 2}, {987654.32165, 4}, {1e-12, 4}, {-7.77775, 4}};
    for (int i = -400; i <= 400; ++i)
        for (int digits : {0, 2, 4})
            bound.emplace_back(i * 0.00125 + i * 1013.0, digits);
    for (const auto& [x, digits] : bound) {
        // Figures past what a column keeps are made in the statement (a sum
        // of many rows may be one): the layer binds no such number.
        const bool large = std::fabs(x) > 1e12;
        const double got = db::scalar(QStringLiteral("SELECT ") +
                                          db::roundSql(large ? QStringLiteral("CAST(:x AS double precision) * 1000000")
                                                             : QStringLiteral(":x"),
                                                       digits),
                                      {{":x", large ? x / 1e6 : x}})
                               .toDouble();
        const double want = roundTo(x, digits);
        EXPECT_EQ(got, want) << std::setprecision(17) << x << " " << digits;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << x << " " << digits;
    }
}

TEST(DbLayer, FloatColumnsNeverDivideAsIntegers) {
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("INSERT INTO tTabPrichod (id_doc, kolvo, summa) VALUES (1, :k, :s)"),
             {{":k", 2}, {":s", 5}});
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summa/kolvo FROM tTabPrichod")).toDouble(), 2.5);
}

TEST(DbLayer, TransactionRollsBackUnlessCommittedAndNestsAsSavepoints) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    {
        db::Transaction tr;
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('A')"));
        // A failed statement inside the transaction: nothing of it stays.
        EXPECT_THROW(db::exec(QStringLiteral("INSERT INTO tNoSuchTable (x) VALUES (1)")), db::DbError);
    }
    EXPECT_EQ(test::rowCount("tSklad"), 0);
    EXPECT_EQ(c.transactionDepth(), 0);

    {
        db::Transaction outer;
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('B')"));
        {
            db::Transaction inner;
            db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('C')"));
        } // inner rolled back alone
        {
            db::Transaction inner;
            db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('D')"));
            inner.commit();
        }
        outer.commit();
    }
    db::Query q(QStringLiteral("SELECT name FROM tSklad ORDER BY name"));
    q.exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("B"), QStringLiteral("D")}));

    // An exception thrown through the guards leaves no transaction open.
    try {
        db::Transaction tr;
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('E')"));
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(test::rowCount("tSklad"), 2);
}

TEST(DbLayer, InsertReturnsTheNewRowsId) {
    test::TestProgramFolder folder;
    const qint64 a = db::insertReturningId(QStringLiteral("INSERT INTO tProect (name) VALUES (:n)"),
                                           {{":n", QStringLiteral("Первый")}});
    const qint64 b = db::insertReturningId(QStringLiteral("INSERT INTO tProect (name) VALUES (:n)"),
                                           {{":n", QStringLiteral("Первый")}});
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tProect WHERE ID=%1").arg(b)).toString(),
              QStringLiteral("Первый"));
}

// A result's columns are named as the file names them, on every engine: a
// column of a table as its own table spells it (tables spell a name they
// share each their own way: tPart's id_ka, tRegRealTov's id_KA), whatever the
// statement writes; a name the statement gives (with AS or without) as the
// statement spells it. Read whole, streamed, and prepared once for many runs.
TEST(DbLayer, ResultColumnsAreNamedAsTheirTablesSpellThem) {
    test::TestProgramFolder folder;
    const auto names = [](const QSqlRecord& r) {
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i);
        return out;
    };
    db::exec(QStringLiteral("INSERT INTO tPart (NumPart, id_ka) VALUES (7, 1)"));
    db::exec(QStringLiteral("INSERT INTO tRegRealTov (num_part, id_KA) VALUES (7, 2)"));
    const QString joined =
        QStringLiteral("SELECT p.*, r.ID_ka, r.id_ka AS Ka, p.NumPart + 1 AS NextPart, p.ID PartId, COUNT(*) OVER () "
                       "AS RowCount FROM tPart p JOIN tRegRealTov r ON r.num_part = p.NumPart");
    const QStringList expected = {QStringLiteral("ID"),       QStringLiteral("NumPart"), QStringLiteral("DatePart"),
                                  QStringLiteral("id_ka"),    QStringLiteral("id_KA"),   QStringLiteral("Ka"),
                                  QStringLiteral("NextPart"), QStringLiteral("PartId"),  QStringLiteral("RowCount")};
    // Streamed first: its tables are not met yet when its rows begin.
    for (const bool streamed : {true, false}) {
        db::Query q(joined);
        q.setStreamed(streamed);
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(names(q.record()), expected) << (streamed ? "streamed" : "read whole");
        EXPECT_EQ(q.value(QStringLiteral("ID_KA")).toInt(), 1);
        EXPECT_EQ(q.value(QStringLiteral("Ka")).toInt(), 2);
        q.finish();
    }
    for (int run = 0; run < 2; ++run) {
        db::CachedQuery q(joined);
        q->exec();
        ASSERT_TRUE(q->next());
        QStringList got;
        for (int i = 0; i < q->columnCount(); ++i)
            got << q->columnName(i);
        EXPECT_EQ(got, expected) << "prepared, run " << run;
    }
    // Every table whole, and as the layer lists a table's columns.
    for (const db::schema::Table& t : db::schema::tables()) {
        if (t.createdAt > db::schema::kVersion || (t.droppedAt != 0 && t.droppedAt <= db::schema::kVersion))
            continue;
        QStringList declared;
        for (const db::schema::Column& c : t.columnsAt(db::schema::kVersion))
            declared << c.name;
        db::Query q(QStringLiteral("SELECT * FROM ") + t.name);
        q.exec();
        QStringList got = names(q.record());
        declared.sort();
        got.sort();
        EXPECT_EQ(got, declared) << t.name.toStdString();
        QStringList listed = db::columnNames(t.name);
        listed.sort();
        EXPECT_EQ(listed, declared) << t.name.toStdString();
    }
}

TEST(DbLayer, ErrorsCarryTheDatabasesText) {
    test::TestProgramFolder folder;
    try {
        db::exec(QStringLiteral("SELECT nosuchcolumn FROM tSklad"));
        FAIL() << "no exception";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("nosuchcolumn"))) << e.text().toStdString();
        EXPECT_EQ(e.kind(), db::DbError::Kind::Statement);
    }
}

TEST(DbLayer, WorkerThreadsGetConnectionsOfTheirOwn) {
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('UI')"));
    QString seenName;
    bool sameConnection = true;
    QThread* t = QThread::create([&] {
        auto& mine = db::current();
        sameConnection = &mine == &db::shared();
        seenName = db::scalar(QStringLiteral("SELECT name FROM tSklad")).toString();
        db::Transaction tr;
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('worker')"));
        tr.commit();
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_FALSE(sameConnection);
    EXPECT_EQ(seenName, QStringLiteral("UI"));
    EXPECT_EQ(test::rowCount("tSklad"), 2);
}

TEST(DbLayer, OpenSettingsAreApplied) {
    LV_FILE_ONLY();
    test::TestProgramFolder folder;
    EXPECT_EQ(db::scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(db::scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    // A new database has pages of 2 KB; the log is checkpointed once it holds
    // about 40 MB of pages.
    EXPECT_EQ(db::scalar(QStringLiteral("PRAGMA page_size")).toInt(), 2048);
    ASSERT_NE(db::fileOf(db::current())->checkpointer(), nullptr);
    EXPECT_EQ(db::fileOf(db::current())->checkpointer()->intervalFrames(), 20480);
}

// A commit a user was told about survives a power cut: the log reaches the
// disk at every commit, not only when it is copied into the file.
TEST(DbLayer, EveryCommitSyncsTheLog) {
    LV_FILE_ONLY();
    test::TestProgramFolder folder;
    const long long before = db::logSyncCount();
    for (int i = 0; i < 5; ++i) {
        db::Transaction tr;
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('synced')"));
        tr.commit();
    }
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('on its own')"));
    EXPECT_GE(db::logSyncCount() - before, 6);
}

// A database made with other pages keeps them, and its log is checkpointed at
// the same size in bytes.
TEST(DbLayer, AnExistingDatabaseKeepsItsPages) {
    LV_FILE_ONLY();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/old.db");
    content::createDeliveredDatabase(path);
    test::rewriteWithPageSize(path, 4096);
    auto c = db::openSeparate(path);
    EXPECT_EQ(db::scalar(QStringLiteral("PRAGMA page_size"), {}, *c).toInt(), 4096);
    ASSERT_NE(db::fileOf(*c)->checkpointer(), nullptr);
    EXPECT_EQ(db::fileOf(*c)->checkpointer()->intervalFrames(), 10240);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tUser WHERE ID=1"), {}, *c).toString(),
              QStringLiteral("Admin"));
}

TEST(DbLayer, KeptStatementsBindReadAndFailAsQueriesDo) {
    test::TestProgramFolder folder;
    const QDateTime at(QDate(2026, 3, 9), QTime(10, 15, 30, 250));
    const QString insert = QStringLiteral("INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, "
                                          "kod_INT, kod_STR) VALUES (:pDt, :pUser, :pKind, :pText, :pInt, :pStr)");
    {
        db::CachedQuery q(insert);
        q->exec({{":pDt", at},
                 {":pUser", 7},
                 {":pKind", true},
                 {":pText", QStringLiteral("Документ № 1")},
                 {":pInt", qint64(1) << 40},
                 {":pStr", QString()}});
        EXPECT_EQ(q->numRowsAffected(), 1);
        // Values stay bound: a second run writes the same row again.
        q->exec();
        // A value bound by a name the statement does not hold is ignored.
        q->bind(QStringLiteral("pNoSuchName"), 1).exec();
    }
    db::CachedQuery read(QStringLiteral("SELECT dt_action, id_user, kod_action, ActionStr, kod_INT, kod_STR, 2.5 "
                                        "FROM tListActionUsers WHERE id_user=:pUser ORDER BY ID"));
    read->exec({{":pUser", 7}});
    int rows = 0;
    while (read->next()) {
        ++rows;
        EXPECT_EQ(read->value(0).toString(), QStringLiteral("2026-03-09T10:15:30.250"));
        EXPECT_EQ(read->value(1).metaType().id(), QMetaType::LongLong);
        EXPECT_EQ(read->value(2).toInt(), 1);
        EXPECT_EQ(read->value(QStringLiteral("actionstr")).toString(), QStringLiteral("Документ № 1"));
        EXPECT_EQ(read->intAt(4), qint64(1) << 40);
        EXPECT_TRUE(read->value(5).isNull()) << "a null text is stored as NULL";
        EXPECT_EQ(read->value(6).metaType().id(), QMetaType::Double);
        EXPECT_EQ(read->doubleAt(6), 2.5);
    }
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(read->next());
    EXPECT_FALSE(read->value(0).isValid()) << "no row, no value";

    struct Case {
        const char* what;
        QString sql;
    };
    const Case failures[] = {
        {"a parameter never bound", QStringLiteral("SELECT ID FROM tSklad WHERE name=:pName")},
        {"a statement the engine refuses", QStringLiteral("SELECT nosuchcolumn FROM tSklad")},
        {"a write a trigger refuses", QStringLiteral("INSERT INTO tSklad (name) VALUES ('x')")},
    };
    test::refuseWrites("tNoSklad", "tSklad", "INSERT", QStringLiteral("запрещено"));
    for (const Case& fc : failures) {
        SCOPED_TRACE(fc.what);
        EXPECT_THROW(db::CachedQuery(fc.sql)->exec(), db::DbError);
    }
    try {
        db::CachedQuery(failures[2].sql)->exec();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("запрещено"))) << e.text().toStdString();
    }
    // A statement that failed runs again once the cause is gone.
    test::allowWrites("tNoSklad", "tSklad");
    EXPECT_NO_THROW(db::CachedQuery(failures[2].sql)->exec());
    EXPECT_EQ(test::rowCount("tSklad"), 1);
}

TEST(DbLayer, BadFilesGiveClearErrors) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        db::DbError::Kind kind;
    } cases[] = {{"missing.db", db::DbError::Kind::Missing},   {"text.db", db::DbError::Kind::NotDatabase},
                 {"empty.db", db::DbError::Kind::NotDatabase}, {"other.db", db::DbError::Kind::NotDatabase},
                 {"newer.db", db::DbError::Kind::Newer},       {"readonly.db", db::DbError::Kind::ReadOnly}};
    {
        QFile f(dir.filePath(QStringLiteral("text.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("This is a spreadsheet, not a database. It is long enough to have a header of its own........");
    }
    db::createEmptyFile(dir.filePath(QStringLiteral("empty.db")));
    {
        // A database of some other program: sound, but none of ours.
        db::createEmptyFile(dir.filePath(QStringLiteral("other.db")));
        auto c = db::openSeparate(dir.filePath(QStringLiteral("other.db")));
        db::exec(QStringLiteral("CREATE TABLE tUser (ID INTEGER PRIMARY KEY)"), {}, *c);
        db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *c);
    }
    test::copyDeliveredDatabase(dir.filePath(QStringLiteral("newer.db")));
    {
        auto c = db::openSeparate(dir.filePath(QStringLiteral("newer.db")));
        SetParApl(par::DbVersion, db::schema::kVersion + 2, *c);
        db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *c);
    }
    const auto contents = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    std::map<std::string, QByteArray> before;
    for (const Case& c : cases)
        before[c.name] = contents(c.name);
    test::copyDeliveredDatabase(dir.filePath(QStringLiteral("readonly.db")));
    QFile::setPermissions(dir.filePath(QStringLiteral("readonly.db")), QFile::ReadOwner | QFile::ReadGroup);
    const bool root = QFileInfo(dir.filePath(QStringLiteral("readonly.db"))).isWritable();
    for (const Case& c : cases) {
        if (c.kind == db::DbError::Kind::ReadOnly && root)
            continue; // root writes anywhere
        SCOPED_TRACE(c.name);
        try {
            db::openShared(dir.filePath(QString::fromLatin1(c.name)));
            FAIL() << "opened";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.text().toStdString();
            EXPECT_FALSE(e.text().isEmpty());
        }
        EXPECT_FALSE(db::hasShared());
        // A refused file is left exactly as it was, and gets no journal.
        EXPECT_EQ(contents(c.name), before[c.name]);
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(c.name)) + QStringLiteral("-wal")));
    }
    // Nothing was created where a database was missing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db"))));
}

TEST(DbLayer, ExclusiveOpenFailsWhileAnotherProgramHasTheDatabase) {
    const test::FreshDatabase fresh;
    const db::Location& where = fresh.location();
    {
        Holder other(QStringLiteral("shared"), where.toText());
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        try {
            db::openShared(where, db::OpenMode::Exclusive);
            FAIL() << "exclusive open succeeded while another program had the database";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::Locked);
            // Said as it is: other programs have it open (a server counts them).
            EXPECT_EQ(e.text(), db::othersConnectedText(test::onServer() ? 1 : 0));
        }
        // Shared opens live side by side.
        EXPECT_NO_THROW(db::openShared(where));
        db::closeShared();
    }
    // Once the other program is gone the exclusive open succeeds, and then
    // shuts every other program out.
    db::openShared(where, db::OpenMode::Exclusive);
    {
        Holder other(QStringLiteral("shared"), where.toText());
        EXPECT_TRUE(other.firstLine().startsWith(QStringLiteral("failed:"))) << other.firstLine().toStdString();
    }
    {
        Holder other(QStringLiteral("exclusive"), where.toText());
        EXPECT_TRUE(other.firstLine().startsWith(QStringLiteral("failed:")));
    }
    // This program's worker threads still reach it.
    int n = -1;
    QThread* t = QThread::create([&] { n = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tVidDoc")).toInt(); });
    t->start();
    t->wait();
    delete t;
    EXPECT_EQ(n, 14);
    db::closeShared();
}

TEST(DbLayer, BuilderMakesDatabasesAtOlderStructures) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v9.db"));
    db::createEmptyFile(path);
    auto c = db::openSeparate(path);
    db::createSchema(*c, 9);
    const QStringList tables = db::tableNames(*c);
    EXPECT_TRUE(tables.contains(QStringLiteral("tDocSchet")));
    EXPECT_FALSE(tables.contains(QStringLiteral("tPRMDocSakaz")));
    EXPECT_TRUE(tables.contains(QStringLiteral("tRegOstSkl")) == false); // dropped at 7
    EXPECT_TRUE(db::columnNames(QStringLiteral("tDocSchet"), *c).contains(QStringLiteral("id_DocReal")));
    EXPECT_FALSE(db::columnNames(QStringLiteral("tDocRaschod"), *c).contains(QStringLiteral("id_sklad_gp")));
    EXPECT_TRUE(db::columnNames(QStringLiteral("tWorkUser"), *c).contains(QStringLiteral("info")));
}
