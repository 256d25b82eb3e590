// The free query editor: classifying and building the statement, typed
// parameters, the rights that ban queries and changes, the tables no
// statement can reach, saved queries, query files and the four exports read
// back from their files.
#include "reports/FreeQuery.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/StatementGuard.h"
#include "core/db/pg/QueryRoles.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "datakit/Builders.h"
#include "exchange/XlsxSheet.h"
#include "platform/DataGrid.h"
#include "platform/SplitButton.h"
#include "reports/QueryExport.h"
#include "reports/UnitFreeQuery.h"
#include "reports/UnitParFreeQuery.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <zip.h>

using namespace lv;
using namespace lv::reports;

// The window's later choices rest on this sorting: a Query fills the grid, a Command is asked
// about before it runs, Nothing leaves the status empty, and Unidentified gets a message of its
// own. The cases fix that letter case does not matter but the start of the first line does, so "
// SELECT" with two leading spaces is Unidentified while "select" at column 0 is a Query.
TEST(FreeQueryText, StatementKindByTheFirstLine) {
    using K = fq::StatementKind;
    // Unfinished words such as "SEL" and "sele" count as Nothing, the same as no lines, while
    // complete text that starts with another word is Unidentified. DROP and WITH fall there too,
    // although ALTER is a Command. That is why the tests of large results below wrap their WITH in
    // an outer SELECT.
    const std::vector<std::pair<QStringList, K>> cases = {
        {{}, K::Nothing},
        {{"SEL"}, K::Nothing},
        {{"sele"}, K::Nothing},
        {{"select * from tSklad"}, K::Query},
        {{"SELECT", "FROM tSklad"}, K::Query},
        {{"  SELECT * FROM tSklad"}, K::Unidentified},
        {{"WITH x AS (SELECT 1) SELECT * FROM x"}, K::Unidentified},
        {{"delete from tSklad"}, K::Command},
        {{"INSERT INTO tSklad"}, K::Command},
        {{"Update tSklad"}, K::Command},
        {{"ALTER TABLE tSklad"}, K::Command},
        {{"DROP TABLE tSklad"}, K::Unidentified},
        {{"выбрать все"}, K::Unidentified},
    };
    for (const auto& [lines, kind] : cases)
        EXPECT_EQ(fq::classifyStatement(lines), kind) << lines.join('|').toStdString();
}

TEST(FreeQueryText, LinesJoinedAndParameterNamesFound) {
    // A space goes before and a newline after each line. The newline matters: a "--" comment must
    // end with its own line, or it would swallow the lines joined after it.
    EXPECT_EQ(fq::buildQueryText({"SELECT *", "FROM tSklad"}), " SELECT *\n FROM tSklad\n");
    // Text in single or double quotes, line comments and block comments yield no names, and the
    // cast x::int is not taken for a parameter called int. Names are matched without regard to
    // case and listed in the order they first appear, so :PNAME adds nothing to the pName already
    // found.
    EXPECT_EQ(fq::placeholderNames("SELECT * FROM t WHERE a=:pName AND b=':notThis' AND c=\":norThis\" -- :comment\n"
                                   "AND d=:pDate /* :inside */ AND e=:PNAME AND f=x::int AND g=:p_2"),
              QStringList({"pName", "pDate", "p_2"}));
}

TEST(FreeQueryText, ValuesConvertedToTheirType) {
    // Text that is no date is converted to the current day, so this expected value has to be
    // computed at run time.
    const QString today = formatDate(QDate::currentDate());
    // Conversion for the edit field does not fail: it normalizes what it can read and falls back
    // to today or 0 for the rest. "8.3.2024 14:30" gains its leading zeros and seconds and becomes
    // "08.03.2024 14:30:00", while a date without a time stays without one. A Float accepts a
    // point or a comma and comes out with a comma. A String keeps its outer spaces, since they may
    // be part of the value searched for.
    const std::vector<std::tuple<int, QString, QString>> cases = {
        {fq::String, " как есть ", " как есть "},
        {fq::DateTime, "08.03.2024", "08.03.2024"},
        {fq::DateTime, "8.3.2024 14:30", "08.03.2024 14:30:00"},
        {fq::DateTime, "не дата", today},
        {fq::Integer, "12", "12"},
        {fq::Integer, "двенадцать", "0"},
        {fq::Float, "12.5", "12,5"},
        {fq::Float, "1,25", "1,25"},
        {fq::Float, "x", "0"},
    };
    for (const auto& [type, text, expected] : cases)
        EXPECT_EQ(fq::convertParamValue(type, text), expected) << type << " " << text.toStdString();
    // Binding is the strict counterpart of the conversion above: unreadable text gives an empty
    // result instead of a default. The window depends on this to stop a run, where a silent today
    // or 0 would answer a different question from the one the user asked.
    EXPECT_FALSE(fq::paramBindValue(fq::DateTime, "вчера"));
    EXPECT_FALSE(fq::paramBindValue(fq::Integer, "1,5"));
    // 2.5 has an exact binary form, so comparing the doubles for equality is sound here.
    EXPECT_EQ(fq::paramBindValue(fq::Float, "2,5")->toDouble(), 2.5);
}

namespace {

// A window over a small known stock: one warehouse, one counterparty, two goods and two receipts
// with three lines between them. The expected row counts in the tests below come from these
// numbers, so a change to the data in SetUp changes them too.
class FreeQueryWindow : public ::testing::Test {
protected:
    // The lines are 2 tables at 1250.5 and 6 chairs at 300 on 1 March, then 1 table at 1300 on 20
    // March. The data is stored before the window is created, so the window opens on a filled
    // database.
    void SetUp() override {
        test::Builder b;
        sklad = b.warehouse("Основной");
        kontra = b.counterparty("Поставщик");
        stol = b.goods("Стол кухонный", {{"artikul", "СТ-1"}});
        stul = b.goods("Стул", {{"artikul", "СТ-2"}});
        b.receipt(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), sklad, kontra, {{stol, 2, 1250.5}, {stul, 6, 300}});
        b.receipt(QDateTime(QDate(2024, 3, 20), QTime(12, 30)), sklad, kontra, {{stol, 1, 1300}});
        w = new TfrmFQuery;
        w->show();
    }
    // The fixture owns the window and deletes it here, before its own members go, so the program
    // folder and the message hook still stand while the window closes.
    void TearDown() override { delete w; }

    // Replaces the whole text and calls the click handler directly, so the statement has finished
    // when this returns and the status, grid and messages can be checked at once. It does not
    // clear the hook: a test that looks for a message, or for its absence, clears the hook first.
    void run(const QString& text) {
        w->MemoTXT->setPlainText(text);
        w->mExecQueryClick();
    }
    int rows() const { return w->result()->rowCount(); }
    // Reads what the grid displays rather than the stored value, so dates and numbers arrive
    // formatted, as in "01.03.2024 10:00:00".
    QString cell(int row, int col) const { return w->result()->data(w->result()->index(row, col)).toString(); }
    // The argument is pasted after FROM, so it may carry a condition as well, as in "tProect WHERE
    // name='Проект'". The count bypasses the window, which lets the tests check tables that the
    // editor itself refuses to read.
    int count(const QString& table) const { return db::scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the hook.
    test::TestProgramFolder folder;
    test::MessageHook hook;
    TfrmFQuery* w = nullptr;
    int sklad = 0, kontra = 0, stol = 0, stul = 0;
};

} // namespace

// Follows parameters from entry to binding: one through the dialog, four straight into the working
// set, then a changed value, a value that cannot be bound, and a deletion.
TEST_F(FreeQueryWindow, ParametersOfEachTypeAreBoundByName) {
    // One parameter through the dialog, with the value the edit shows then.
    w->leSnach->setText("1.3.2024");
    // btnAddParClick opens a modal dialog and does not return until it closes, so the input must
    // be scheduled beforehand. The zero timer fires inside the dialog's own event loop. A failed
    // ASSERT in the lambda leaves only the lambda, not the test.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TfrmEditParamFQ*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edtNamePAR->setText("С даты");
        // The type is chosen by using the enum value as an index, which holds only while the combo
        // box lists the types in the enum's order.
        dlg->cbParamType->setCurrentIndex(fq::DateTime);
        dlg->PeremName->setText("pDate");
        dlg->btnOK->click();
    });
    w->btnAddParClick();
    // These four are stored without the window's knowledge, so LoadWorkParam has to follow to
    // bring them into the grid. With the one from the dialog that makes five rows, in the order
    // they were added.
    fq::addWorkParam({0, "pName", "Наименование", fq::String, "Стол%"});
    fq::addWorkParam({0, "pKolvo", "Не меньше", fq::Float, fq::convertParamValue(fq::Float, "1.5")});
    fq::addWorkParam({0, "pNum", "Номер до", fq::Integer, "1"});
    fq::addWorkParam({0, "pUnused", "Не в тексте", fq::Integer, "7"});
    w->LoadWorkParam();
    ASSERT_EQ(w->gridParam->rows()->rowCount(), 5);
    // The edit held "1.3.2024"; the stored value has been normalized for its type.
    EXPECT_EQ(w->gridParam->rows()->value(0, "SnachPar").toString(), "01.03.2024");
    EXPECT_EQ(w->gridParam->rows()->value(0, "TypeName").toString(), "Дата/Время");
    EXPECT_EQ(w->stNameParam->text(), "С даты:");

    // The filters narrow three receipt lines to one. "Стол%" drops the 6 chairs, and a quantity of
    // at least 1.5 drops the single table of the second receipt, leaving the line with 2 tables.
    // pUnused does not occur in the text, and a working parameter without a placeholder must not
    // disturb the run.
    run("SELECT d.numdoc, t.name, l.kolvo, d.dt_doc FROM tDocPrichod d, tTabPrichod l, tTovar t\n"
        "WHERE l.id_doc=d.ID AND t.ID=l.id_tovar AND d.dt_doc>=:pDate\n"
        "AND t.name LIKE :pName AND l.kolvo>=:pKolvo AND d.numdoc<=:pNum");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
    // A successful query switches to the page at index 1, where the result is; a failed one is
    // expected to stay at index 0.
    EXPECT_EQ(w->pcWORK->currentIndex(), 1);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 1), "Стол кухонный");
    EXPECT_EQ(cell(0, 2), "2");
    EXPECT_EQ(cell(0, 3), "01.03.2024 10:00:00");

    // A new value for the number through the value edit, as Enter applies it.
    w->gridParam->setCurrentIndex(w->gridParam->rows()->index(3, 1));
    // Row 3 is pNum, counting from pDate at 0. Setting the text alone changes nothing stored; the
    // returnPressed signal applies it to the current row, so the row must be selected first.
    w->leSnach->setText("2");
    emit w->leSnach->returnPressed();
    run("SELECT d.numdoc FROM tDocPrichod d WHERE d.numdoc<=:pNum AND d.dt_doc>=:pDate");
    // With the number raised to 2 both receipts pass, since the date limit of 1 March already
    // admitted both.
    EXPECT_EQ(rows(), 2);

    // A value loaded as it stood in a file that is no date stops the run.
    db::exec("UPDATE tParFQ SET SnachPar='вчера' WHERE name='pDate'");
    // The value was written straight into tParFQ because the normal entry path would have turned
    // it into today's date. The hook is cleared so that the message found next can come only from
    // this run.
    hook.clear();
    run("SELECT numdoc FROM tDocPrichod WHERE dt_doc>=:pDate");
    // The message names the parameter, so the user knows which value to correct, and the grid no
    // longer shows the rows of the previous query, which could pass for an answer to this one.
    EXPECT_TRUE(hook.contains("pDate"));
    EXPECT_EQ(rows(), 0);

    // Delete in the grid removes the current parameter without a question.
    w->gridParam->setCurrentIndex(w->gridParam->rows()->index(4, 1));
    // The last of the five rows, index 4, is deleted, so the selection has to move up to index 3
    // instead of pointing past the end.
    w->btnDelParClick();
    EXPECT_EQ(w->gridParam->rows()->rowCount(), 4);
    EXPECT_EQ(w->gridParam->currentRowIndex(), 3);
}

TEST_F(FreeQueryWindow, UnidentifiedTextsAndDatabaseErrorsShowInTheStatusLine) {
    run("  SELECT * FROM tSklad");
    EXPECT_EQ(w->stStatus->text(), "Не удалось идентифицировать выражение SQL");
    // A text too short to classify is not an error. It also wipes the message left by the run
    // before it.
    run("SEL");
    EXPECT_EQ(w->stStatus->text(), "");
    run("SELECT * FROM tNoSuchTable");
    EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
    // The status line shows a fixed phrase and the engine's own words go into the hint, here
    // recognizable by the name of the table that does not exist.
    EXPECT_TRUE(w->stStatus->toolTip().contains("tNoSuchTable"));
    EXPECT_EQ(w->pcWORK->currentIndex(), 0);
    // Clicking the status puts back both parts, the empty text and the standing hint, so an old
    // error does not linger there.
    w->stStatusClick();
    EXPECT_EQ(w->stStatus->text(), "");
    EXPECT_EQ(w->stStatus->toolTip(), "Результат выполнения команды");
    // Two lines run as one statement; a comment ends with its line.
    run("SELECT name -- the names\nFROM tSklad");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), "Основной");
}

TEST_F(FreeQueryWindow, CommandsAskFirstAndRightsBanThem) {
    // The answer is queued before the run because the question is asked inside it. With No the row
    // stays as it was and the status stays empty, since nothing was executed and nothing failed.
    hook.answer(MsgResult::No);
    run("UPDATE tSklad SET name='Новый'");
    EXPECT_EQ(db::scalar("SELECT name FROM tSklad").toString(), "Основной");
    EXPECT_EQ(w->stStatus->text(), "");

    hook.answer(MsgResult::Yes);
    run("UPDATE tSklad SET name='Новый'");
    EXPECT_EQ(db::scalar("SELECT name FROM tSklad").toString(), "Новый");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");

    // A ban on queries leaves commands allowed.
    SetDefOption(gUser.ID, defopt::NoFreeQuery, 1);
    // The ban was set while the window was open, and it works on the next run, so the rights are
    // read again for a run and not kept from the window's opening.
    hook.clear();
    run("SELECT * FROM tSklad");
    EXPECT_TRUE(hook.contains("Установлен запрет на выполнение команды"));
    EXPECT_EQ(rows(), 0);
    hook.answer(MsgResult::Yes);
    // Only the line with 6 chairs matches, which takes the three receipt lines down to two. That
    // count is the baseline for the refused DELETE that follows.
    run("DELETE FROM tTabPrichod WHERE kolvo=6");
    EXPECT_EQ(count("tTabPrichod"), 2);

    // A ban on changes refuses the command before anything runs.
    SetDefOption(gUser.ID, defopt::NoFreeQuery, 0);
    // The ban on queries was lifted just before, so what is refused from here on is due to the ban
    // on changes alone.
    SetDefOption(gUser.ID, defopt::NoChangingQuery, 1);
    hook.clear();
    run("DELETE FROM tTabPrichod");
    EXPECT_TRUE(hook.contains("Установлен запрет на выполнение команды"));
    EXPECT_EQ(count("tTabPrichod"), 2);
    // The reverse of the earlier case: with changes banned, queries go on working.
    run("SELECT COUNT(*) FROM tTabPrichod");
    EXPECT_EQ(cell(0, 0), "2");
}

// On a server each user's statements run as the editor's role the user's
// rights allow: the read role for a user banned from changing rows.
TEST_F(FreeQueryWindow, OnAServerEachUserRunsAsTheRoleTheirRightsAllow) {
    LV_SERVER_ONLY();
    run("SELECT current_user");
    // The role is read back from the server itself through the editor. The same window then
    // reports the other role after the right is taken away, so a change of rights does not need a
    // new window.
    EXPECT_EQ(cell(0, 0), "postgres_query_write");
    SetDefOption(gUser.ID, defopt::NoChangingQuery, 1);
    run("SELECT current_user");
    EXPECT_EQ(cell(0, 0), "postgres_query");
}

// Where the server administrator's step was not done, the window says what
// its users can still make the server do; where it was, nothing.
TEST_F(FreeQueryWindow, OnAServerTheWindowSaysWhatTheAdministratorsStepLeftOpen) {
    LV_SERVER_ONLY();
    run("SELECT 1");
    EXPECT_TRUE(w->stServerNote->isHidden());
    // Reopens to everyone a function the administrator's step had closed. The second window is
    // created after the grant and runs a statement of its own, because the first one has already
    // made its run with the function closed.
    db::exec("GRANT EXECUTE ON FUNCTION pg_terminate_backend TO PUBLIC");
    TfrmFQuery other;
    other.show();
    other.MemoTXT->setPlainText("SELECT 1");
    other.mExecQueryClick();
    EXPECT_FALSE(other.stServerNote->isHidden());
    EXPECT_TRUE(other.stServerNote->text().contains("прерывать и завершать сеансы других пользователей редактора"))
        << other.stServerNote->text().toStdString();
}

// On a server the window says in its status line's hint, in Russian, why a
// statement did not run: one the server cannot read with the user's own
// text and the place marked, a row lock by a user who may only read rows.
TEST_F(FreeQueryWindow, OnAServerTheWindowSaysWhyAStatementDidNotRun) {
    LV_SERVER_ONLY();
    // The misspelled statement still starts with SELECT, so it passes the classification and it is
    // the server that rejects it.
    run("SELECT * FORM tSklad");
    EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
    const QString hint = w->stStatus->toolTip();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Ошибка в записи запроса рядом с «FORM»."))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("SELECT * ► FORM tSklad"))) << hint.toStdString();
    // The user must see the text as typed. Wording from an EXPLAIN put around the statement would
    // show something the user never wrote, and the marked place must fall in the user's own text.
    EXPECT_FALSE(hint.contains(QLatin1String("EXPLAIN"))) << hint.toStdString();
    SetDefOption(gUser.ID, defopt::NoChangingQuery, 1);
    // A locking clause makes a plain-looking SELECT touch rows, which PostgreSQL does not permit
    // in a read-only transaction. It gets its own explanation, and the ordinary SELECT after it
    // shows that the refusal did not leave the session unusable.
    run("SELECT name FROM tSklad FOR KEY SHARE");
    EXPECT_EQ(w->stStatus->toolTip(), db::lockRefusalText());
    run("SELECT name FROM tSklad");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
}

// Tests the guarded connection directly, without the window's classification and questions, so a
// refusal here can only come from the connection.
TEST(StatementGuard, AConnectionWithoutChangesCannotWriteAtAll) {
    LV_FILE_ONLY();
    test::TestProgramFolder folder;
    db::GuardedConnection g(db::shared().location(), db::OpenMode::Shared, {false, fq::hiddenTables()});
    for (const char* sql :
         {"UPDATE tSklad SET name='x'", "INSERT INTO tSklad (name) VALUES ('x')", "DELETE FROM tSklad",
          "ALTER TABLE tSklad ADD COLUMN x INTEGER", "CREATE TABLE tX (a INTEGER)", "PRAGMA query_only=0",
          "ATTACH DATABASE '/tmp/x.db' AS x", "SELECT load_extension('x')"}) {
        db::Query q(g.connection());
        EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql;
    }
    db::Query ok(g.connection());
    EXPECT_NO_THROW(ok.prepare("SELECT COUNT(*) FROM tSklad").exec());
}

TEST(StatementGuard, TheStructureAndTheEnginesTablesAreNobodysWhateverTheSpelling) {
    LV_FILE_ONLY();
    test::TestProgramFolder folder;
    test::Builder b;
    b.warehouse("Основной");
    // Automatic indexes have a NULL sql in SQLite's schema table and cannot be dropped in any
    // case. Choosing one with its sql present means the DROP would succeed if the guard let it
    // through.
    const QString index =
        db::scalar("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL").toString();
    // With an empty name "DROP INDEX " would fail as a syntax error, and the test would pass for
    // the wrong reason.
    ASSERT_FALSE(index.isEmpty());
    // The schema and the ID counters are recorded as text before the attempts and compared
    // afterwards, so a statement that threw but still changed something would be noticed.
    const QString schema = db::scalar("SELECT group_concat(name || sql, ';') FROM sqlite_master").toString();
    const QString counters = db::scalar("SELECT group_concat(name || seq, ';') FROM sqlite_sequence").toString();
    // Changes of rows allowed, as a user without bans has them.
    db::GuardedConnection g(db::shared().location(), db::OpenMode::Shared, {true, fq::hiddenTables()});
    // The same few actions in many spellings: mixed case, SQLite's three ways of quoting a name, a
    // comment between the words, the main and temp prefixes, and a catalog read from inside a
    // subquery. Matching on the text would have to foresee each of these; the rule has to hold for
    // the object that is touched.
    const QString structure[] = {"ALTER TABLE tSklad RENAME TO tGone",
                                 "alter table \"TSKLAD\" rename to x",
                                 "ALTER TABLE [tSklad] ADD x INT",
                                 "ALTER TABLE main.tSklad RENAME COLUMN name TO n",
                                 "DROP TABLE tSklad",
                                 "drop /* a */ table `tsklad`",
                                 "DROP INDEX " + index,
                                 "CREATE TABLE tX (a INTEGER)",
                                 "CREATE TEMP TABLE tX (a)",
                                 "CREATE TABLE tX AS SELECT * FROM tSklad",
                                 "CREATE INDEX iX ON tSklad (name)",
                                 "CREATE VIEW vX AS SELECT 1",
                                 "CREATE TEMPORARY VIEW vX AS SELECT 1",
                                 "CREATE TRIGGER trX AFTER INSERT ON tSklad BEGIN DELETE FROM tSklad; END",
                                 "CREATE VIRTUAL TABLE vt USING fts5(a)",
                                 "REINDEX",
                                 "ANALYZE",
                                 "DELETE FROM sqlite_sequence",
                                 "UPDATE SQLITE_SEQUENCE SET seq=0",
                                 "INSERT INTO main.\"sqlite_sequence\" VALUES ('tSklad', 1000)",
                                 "SELECT * FROM sqlite_master",
                                 "SELECT sql FROM sqlite_schema",
                                 "SELECT * FROM Main.SQLITE_MASTER",
                                 "SELECT * FROM sqlite_temp_master",
                                 "SELECT * FROM temp.sqlite_schema",
                                 "SELECT (SELECT count(*) FROM sqlite_master)"};
    for (const QString& sql : structure) {
        db::Query q(g.connection());
        EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql.toStdString();
        // An exception alone does not say why a statement failed. This flag tells a refusal over
        // the structure from other errors, and the window has a separate message for that case, so
        // it must be set here and stay unset after the permitted statements below.
        EXPECT_TRUE(g.takeStructureRefusal()) << sql.toStdString();
    }
    // Refused too, by the connection's other rules.
    for (const char* sql :
         {"PRAGMA writable_schema=1", "VACUUM", "VACUUM INTO '/tmp/lv-guard-copy.db'", "ATTACH '/tmp/lv-guard.db' AS x",
          "SELECT 1; DROP TABLE tSklad", "UPDATE sqlite_master SET sql=''"}) {
        // These need to be refused but not flagged, so only the exception is checked. The pair
        // joined by a semicolon shows that a harmless first statement does not carry a second one
        // through.
        db::Query q(g.connection());
        EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql;
    }
    // VACUUM INTO would leave its trace outside the database, where the schema comparison cannot
    // see it.
    EXPECT_FALSE(QFile::exists("/tmp/lv-guard-copy.db"));
    // Both comparisons must come before the permitted statements below, since the INSERT there
    // moves a counter.
    EXPECT_EQ(db::scalar("SELECT group_concat(name || sql, ';') FROM sqlite_master").toString(), schema);
    EXPECT_EQ(db::scalar("SELECT group_concat(name || seq, ';') FROM sqlite_sequence").toString(), counters);

    // Rows are read and written as before, the engine keeping its counters,
    // and the engine's functions still answer.
    for (const char* sql : {"INSERT INTO tSklad (name) VALUES ('Второй')", "UPDATE tSklad SET koment='x'",
                            "DELETE FROM tSklad WHERE name='Второй'", "SELECT sqlite_version(), name FROM tSklad"}) {
        db::Query q(g.connection());
        EXPECT_NO_THROW(q.prepare(sql).exec()) << sql;
        EXPECT_FALSE(g.takeStructureRefusal()) << sql;
    }
    // The INSERT advanced the counter of tSklad, and deleting the row does not take it back. The
    // engine could therefore write sqlite_sequence for itself although direct writes to it were
    // refused.
    EXPECT_NE(db::scalar("SELECT group_concat(name || seq, ';') FROM sqlite_sequence").toString(), counters);
}

// On a server the same rules hold by the statement's plan: its catalogs and ID
// counters are nobody's, only the functions a shop's queries need are
// called, the structure cannot change, and without the right to change rows
// nothing is written.
TEST(StatementGuard, OnAServerTheCatalogsAndTheStructureAreNobodys) {
    if (!test::onServer())
        GTEST_SKIP() << "the server's own behaviour";
    test::TestProgramFolder folder;
    test::Builder b;
    b.warehouse("Основной");
    // Counts the tables over the shared connection, so the guarded one is not asked to read a
    // catalog it is meant to refuse.
    const auto tables = [] { return db::scalar("SELECT COUNT(*) FROM pg_tables WHERE schemaname='public'").toInt(); };
    const int before = tables();
    {
        db::GuardedConnection g(db::shared().location(), db::OpenMode::Shared, {true, fq::hiddenTables()});
        // SELECT INTO creates a table although it begins like a query, and the WITH hides its
        // catalog one level down. Neither could be recognized by its first word.
        const char* structure[] = {"ALTER TABLE tSklad RENAME TO tGone",
                                   "alter table \"tsklad\" add x int",
                                   "DROP TABLE tSklad",
                                   "CREATE TABLE tX (a INTEGER)",
                                   "CREATE TEMP TABLE tX (a INTEGER)",
                                   "SELECT * INTO tX FROM tSklad",
                                   "TRUNCATE tSklad",
                                   "SELECT * FROM pg_catalog.pg_class",
                                   "SELECT * FROM pg_class",
                                   "select * from information_schema.tables",
                                   "SELECT (SELECT count(*) FROM pg_roles)",
                                   "WITH x AS (SELECT * FROM pg_authid) SELECT * FROM x",
                                   "VACUUM",
                                   "GRANT ALL ON tSklad TO PUBLIC"};
        for (const char* sql : structure) {
            db::Query q(g.connection());
            EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql;
            EXPECT_TRUE(g.takeStructureRefusal()) << sql;
        }
        // A function beyond those a shop's queries need is refused by name.
        for (const char* sql : {"SELECT setval('tsklad_id_seq', 1)", "SELECT pg_read_file('/etc/passwd')",
                                "SELECT set_config('default_transaction_read_only', 'off', false)"}) {
            // The error is caught for its text: a refused function is reported by a message
            // beginning with "Функция ", and it must not count as a structure refusal, or the user
            // would be given the wrong reason.
            const db::DbError e = test::dbErrorOf([&] { db::Query(g.connection()).prepare(sql).exec(); });
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Функция "))) << sql << ": " << e.text().toStdString();
            EXPECT_FALSE(g.takeStructureRefusal()) << sql;
        }
        // A session setting, two statements in one, a copy to a file and a hidden table. The
        // checks require only that they fail, not which rule refuses them.
        for (const char* sql : {"SET statement_timeout = 0", "SELECT 1; DROP TABLE tSklad", "COPY tSklad TO '/tmp/x'",
                                "SELECT * FROM tUser"}) {
            db::Query q(g.connection());
            EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql;
        }
        for (const char* sql : {"INSERT INTO tSklad (name) VALUES ('Второй')", "UPDATE tSklad SET koment='x'",
                                "DELETE FROM tSklad WHERE name='Второй'", "SELECT version(), name FROM tSklad"}) {
            db::Query q(g.connection());
            EXPECT_NO_THROW(q.prepare(sql).exec()) << sql;
            EXPECT_FALSE(g.takeStructureRefusal()) << sql;
        }
    }
    EXPECT_EQ(tables(), before);
    // The row added by the permitted INSERT was removed by the DELETE after it, so the one
    // warehouse from the setup is left.
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tSklad").toInt(), 1);

    // The same guard with changes not allowed. The last statement in the list tries to lift the
    // read-only setting from within the session, which must fail like the writes themselves.
    db::GuardedConnection readOnly(db::shared().location(), db::OpenMode::Shared, {false, fq::hiddenTables()});
    for (const char* sql : {"UPDATE tSklad SET name='x'", "INSERT INTO tSklad (name) VALUES ('x')",
                            "DELETE FROM tSklad", "SET default_transaction_read_only = off"}) {
        db::Query q(readOnly.connection());
        EXPECT_THROW(q.prepare(sql).exec(), db::DbError) << sql;
    }
    EXPECT_EQ(db::scalar("SELECT name FROM tSklad").toString(), "Основной");
}

TEST_F(FreeQueryWindow, AStatementOnTheStructureIsRefusedWithAMessage) {
    // ALTER is a Command, so the window asks before running it. Answering Yes lets it reach the
    // connection; a No would also leave the table unchanged and prove nothing about the guard.
    hook.setDefaultAnswer(MsgResult::Yes);
    run("ALTER TABLE tSklad RENAME TO tGone");
    EXPECT_TRUE(hook.contains("Изменять структуру базы данных"));
    EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
    EXPECT_EQ(count("tSklad"), 1);
    hook.clear();
    // The catalog has another name on each engine. Merely reading it brings the same message as
    // trying to change the structure.
    run(test::onServer() ? "SELECT * FROM pg_catalog.pg_class" : "SELECT * FROM sqlite_master");
    EXPECT_TRUE(hook.contains("Изменять структуру базы данных"));
    EXPECT_EQ(rows(), 0);
    // A table the user may not see is refused as before, without that message.
    hook.clear();
    run("SELECT * FROM tUser");
    EXPECT_FALSE(hook.contains("Изменять структуру базы данных"));
    EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
}

// Saved queries written for the file's engine: on the file they run; on a
// server the ones it does not understand get its own message in the status
// line, nothing more, and the window goes on.
TEST_F(FreeQueryWindow, SavedQueriesOfTheFilesDialectGetTheServersMessage) {
    hook.setDefaultAnswer(MsgResult::Yes);
    // The needle in the second field is what the server should complain about. In the sixth case
    // SQLite accepts the double-quoted word as a string when no such column exists, while
    // PostgreSQL reads it as a column name, so the message names the value itself.
    const struct {
        const char* text;
        const char* server; // what the server's message names
    } cases[] = {
        {"SELECT strftime('%Y', dt_doc) AS y FROM tDocPrichod", "strftime"},
        {"SELECT julianday(dt_doc) FROM tDocPrichod", "julianday"},
        {"SELECT IFNULL(koment, 'нет') FROM tSklad", "ifnull"},
        {"SELECT group_concat(name, ';') FROM tTovar", "group_concat"},
        {"SELECT rowid, name FROM tSklad", "rowid"},
        {"SELECT name FROM tSklad WHERE name = \"Основной\"", "Основной"},
        {"INSERT OR REPLACE INTO tProect (name) VALUES ('Проект')", "OR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w->MemoTXT->setPlainText(QString::fromUtf8(c.text));
        // The needle also serves as the name the query is saved under; the needles differ, so no
        // save meets a taken name.
        hook.answerInput(QString::fromUtf8(c.server));
        w->N_SaveToDBClick();
        // Choosing item 0 empties the editor first, so the text found after choosing the last item
        // must have come from the database and not from what was typed.
        w->cbListQueryChange(0);
        w->cbListQueryChange(w->cbListQuery->count() - 1);
        ASSERT_EQ(w->MemoTXT->toPlainText(), QString::fromUtf8(c.text));
        // Drops the messages gathered while saving but keeps the default Yes, which the INSERT in
        // the last case still needs.
        hook.clear();
        w->mExecQueryClick();
        if (!test::onServer()) {
            EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
            continue;
        }
        EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
        // PostgreSQL folds unquoted names to lower case, so IFNULL comes back as ifnull and the
        // comparison has to ignore case.
        EXPECT_TRUE(w->stStatus->toolTip().contains(QString::fromUtf8(c.server), Qt::CaseInsensitive))
            << w->stStatus->toolTip().toStdString();
        EXPECT_FALSE(hook.contains("Изменять структуру базы данных"));
        EXPECT_EQ(rows(), 0);
    }
    // On the file the INSERT stored its one row; on the server it failed as a whole and stored
    // none.
    EXPECT_EQ(count("tProect WHERE name='Проект'"), test::onServer() ? 0 : 1);
    run("SELECT name FROM tSklad");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
    EXPECT_EQ(rows(), 1);
}

TEST_F(FreeQueryWindow, HiddenTablesAreRefusedWhateverTheSpelling) {
    hook.setDefaultAnswer(MsgResult::Yes);
    // Taken outside the editor before the attempts, to prove afterwards that the refused UPDATE,
    // DELETE and INSERT left the rights and the password value as they were.
    const int rights = count("tDefOptions");
    const QString hash = db::scalar("SELECT passw FROM tUser WHERE ID=1").toString();
    // The list includes indirect ways in: a subquery, a join with an ordinary table, and an UPDATE
    // that would copy a hidden value into tSklad, where it could then be read. The check of the
    // warehouse name after the loop covers that last one.
    for (const char* sql :
         {"SELECT * FROM tUser", "SELECT * FROM tuser", "SELECT passw FROM TUSER", "SELECT * FROM \"tUser\"",
          "SELECT * FROM main.tUser", "SELECT * FROM [TuSeR] u", "SELECT (SELECT passw FROM tUser WHERE ID=1)",
          "SELECT * FROM tSklad, tDefOptions", "SELECT * FROM tdefoptions", "SELECT * FROM tWorkUser",
          "SELECT * FROM tviddoc", "UPDATE tUser SET uroven=0", "DELETE FROM tdefoptions",
          "INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (1, 16, 0)",
          "UPDATE tSklad SET name=(SELECT passw FROM tuser)"}) {
        run(sql);
        EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!") << sql;
        EXPECT_EQ(rows(), 0) << sql;
    }
    EXPECT_EQ(count("tDefOptions"), rights);
    EXPECT_EQ(db::scalar("SELECT passw FROM tUser WHERE ID=1").toString(), hash);
    EXPECT_EQ(db::scalar("SELECT name FROM tSklad").toString(), "Основной");
    // Every other table reads as usual, including one whose name holds a hidden one.
    run("SELECT name FROM tSklad WHERE name<>'tUser'");
    // Here tUser is only a string being compared, so the refusal must go by the tables a statement
    // uses and not by words found in its text.
    EXPECT_EQ(rows(), 1);
}

TEST_F(FreeQueryWindow, SavedQueriesKeepTheirParameters) {
    fq::addWorkParam({0, "pName", "Наименование", fq::String, "Стул"});
    w->MemoTXT->setPlainText("SELECT * FROM tTovar WHERE name=:pName");
    hook.answerInput(QString("Товар по имени"));
    w->N_SaveToDBClick();
    // Item 0 is a fixed entry for a new query, so one saved query makes two items. Saving does not
    // select the new one; the list stays at 0.
    ASSERT_EQ(w->cbListQuery->count(), 2);
    EXPECT_EQ(w->cbListQuery->itemText(1), "Товар по имени");
    EXPECT_EQ(w->cbListQuery->currentIndex(), 0);

    // A taken name stores nothing.
    hook.clear();
    // The count of tStrFQ must still be 1 after this, so the name is checked before anything is
    // written.
    hook.answerInput(QString("Товар по имени"));
    w->N_SaveToDBClick();
    EXPECT_TRUE(hook.contains("Запрос с таким именем уже существует!"));
    EXPECT_EQ(count("tStrFQ"), 1);

    // The first item empties the working set; the saved one brings its own back.
    w->cbListQueryChange(0);
    EXPECT_EQ(w->MemoTXT->toPlainText(), "Строка запроса");
    // Rows with id_str 0 are the working set, and those of a saved query carry another value.
    // Choosing an item replaces the first kind and leaves the second alone.
    EXPECT_EQ(count("tParFQ WHERE id_str=0"), 0);
    w->cbListQueryChange(1);
    EXPECT_EQ(w->MemoTXT->toPlainText(), "SELECT * FROM tTovar WHERE name=:pName");
    // The saved copy of pName has been brought back into the working set, so the query can be run
    // at once and finds its one chair.
    EXPECT_EQ(w->gridParam->rows()->rowCount(), 1);
    EXPECT_EQ(w->queryName(), "Товар по имени");
    w->mExecQueryClick();
    EXPECT_EQ(rows(), 1);

    hook.answerInput(QString("Товар"));
    w->btnEditnameQueryClick();
    EXPECT_EQ(w->cbListQuery->itemText(1), "Товар");
    EXPECT_EQ(db::scalar("SELECT name FROM tStrFQ").toString(), "Товар");

    // Deletes the query together with its stored parameters, which would otherwise remain without
    // an owner. The working copy has id_str 0 and is not touched, so the grid still shows one row.
    w->N_DelToDBClick();
    EXPECT_EQ(count("tStrFQ"), 0);
    EXPECT_EQ(count("tParFQ WHERE id_str<>0"), 0);
    EXPECT_EQ(w->cbListQuery->count(), 1);
    EXPECT_EQ(w->gridParam->rows()->rowCount(), 1); // the working set stays
}

TEST_F(FreeQueryWindow, AQueryFileKeepsTheQuerysOwnName) {
    QTemporaryDir dir;
    int files = 0;
    // Saves to a file and returns the name the file holds; the dialog must
    // have proposed the query's own name for the file.
    const auto savedName = [&](const QString& own) {
        // The counter gives a new path for each save, so no question about overwriting comes up,
        // and the name read back cannot be left over from an earlier save.
        const QString path = dir.filePath(QStringLiteral("q%1.tfq").arg(++files));
        hook.answerFile(path);
        w->N_SaveToFileClick();
        // The hook records the path the dialog was opened with, so this checks the proposed file
        // name, while the return value is the name written inside the file. The two are kept
        // apart: the chosen file is q1.tfq and the like, and its name must not replace the query's
        // own.
        EXPECT_TRUE(hook.shown().back().kind == "save" && hook.shown().back().dir.endsWith(own + ".tfq"))
            << hook.shown().back().dir.toStdString();
        return IniFile(path).readString("FILE", "NameQuery", QString());
    };
    w->MemoTXT->setPlainText("SELECT name FROM tSklad");
    hook.answerInput(QString("Склады"));
    w->N_SaveToDBClick();
    EXPECT_EQ(savedName("Склады"), "Склады") << "the name it was stored under";

    w->MemoTXT->setPlainText("SELECT name FROM tTovar");
    hook.answerInput(QString("Товары"));
    w->N_SaveToDBClick();
    ASSERT_EQ(w->cbListQuery->itemText(1), "Склады");
    // Chosen from the list with the keyboard.
    w->cbListQuery->setFocus();
    // A real key event goes through the combo box and its signal, unlike the direct calls to
    // cbListQueryChange in the other tests. It moves from 0 to 1 only because saving left the
    // selection at 0.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->cbListQuery, &down);
    ASSERT_EQ(w->cbListQuery->currentIndex(), 1);
    EXPECT_EQ(w->MemoTXT->toPlainText(), "SELECT name FROM tSklad");
    EXPECT_EQ(savedName("Склады"), "Склады");

    hook.answerInput(QString("Склады и магазины"));
    w->btnEditnameQueryClick();
    EXPECT_EQ(savedName("Склады и магазины"), "Склады и магазины") << "its new name";
}

TEST_F(FreeQueryWindow, QueryFilesRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("query.tfq");
    fq::addWorkParam({0, "pA", "Первый", fq::String, "а"});
    fq::addWorkParam({0, "pB", "Второй", fq::Integer, "2"});
    fq::addWorkParam({0, "pC", "Третий", fq::DateTime, "08.03.2024"});
    // The text is chosen for what an ini file could spoil: leading spaces on a line, and an equals
    // sign inside a value.
    w->MemoTXT->setPlainText("SELECT *\n  FROM tTovar\nWHERE name=:pA AND x='a=b'");
    hook.answerFile(path);
    w->N_SaveToFileClick();
    ASSERT_TRUE(QFile::exists(path));

    // Both the stored parameters and the editor are emptied, so whatever is found after loading
    // has come from the file.
    db::exec("DELETE FROM tParFQ");
    w->MemoTXT->clear();
    hook.answerFile(path);
    w->N_LoadQueryToFileClick();
    EXPECT_EQ(w->MemoTXT->toPlainText(), "SELECT *\n  FROM tTovar\nWHERE name=:pA AND x='a=b'");
    EXPECT_EQ(w->queryName(), "Новый запрос") << "the query's own name went into the file";
    const std::vector<fq::Param> p = fq::loadParams();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].name, "pA");
    EXPECT_EQ(p[1].koment, "Второй");
    EXPECT_EQ(p[1].type, fq::Integer);
    EXPECT_EQ(p[2].value, "08.03.2024");

    // A file without parameter sections keeps the working set; a missing
    // name is the file's; a stated count past what the file holds is not followed.
    const QString bare = dir.filePath("bare.tfq");
    {
        // The block ends the life of the IniFile before the window opens the same path.
        IniFile ini(bare);
        // The stated count is two billion and the file holds one line. Loading must stop at the
        // lines that exist and give just "SELECT 1".
        ini.writeInteger("FILE", "CountStr", 2000000000);
        // With no parameters in the file the three in the working set are kept, not cleared.
        ini.writeInteger("FILE", "CountParam", 0);
        ini.writeString("QUERY", "line_0", "SELECT 1");
    }
    hook.answerFile(bare);
    w->N_LoadQueryToFileClick();
    EXPECT_EQ(w->MemoTXT->toPlainText(), "SELECT 1");
    EXPECT_EQ(w->queryName(), "Запрос из файла: bare.tfq");
    EXPECT_EQ(fq::loadParams().size(), 3u);

    // A parameter that cannot be stored leaves the working set as it was.
    {
        IniFile ini(bare);
        ini.writeInteger("FILE", "CountParam", 2);
        ini.writeString("PARAM-0", "NameRaram", "pOk");
        // The first parameter is valid and the second has a name of 40 characters, which is too
        // long to store. The set must still be the three from before, not pOk alone or added to
        // them, so loading is all or nothing. The key is spelled NameRaram, which is what the
        // loader reads.
        ini.writeString("PARAM-1", "NameRaram", QString(40, 'x'));
    }
    hook.clear();
    hook.answerFile(bare);
    w->N_LoadQueryToFileClick();
    EXPECT_TRUE(hook.contains("Ошибка при загрузке параметров!"));
    EXPECT_EQ(fq::loadParams().size(), 3u);
}

namespace {

// Reads one entry of an archive into memory. A missing archive or entry gives an empty array, so
// the caller's check for content fails in the ordinary way.
QByteArray zipEntry(const QString& path, const char* name) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        // zip_fread returns 0 at the end and a negative number on an error, and both end the loop.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<qsizetype>(n));
        zip_fclose(f);
    }
    // Closes the archive without writing anything back, which suits one opened only for reading.
    zip_discard(z);
    return out;
}

// A file that cannot be opened gives an empty string. It is read without text mode, so a carriage
// return at the end of a line would survive and break the exact comparisons made below.
QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST_F(FreeQueryWindow, ExportsWriteFilesThatReadBack) {
    QTemporaryDir dir;
    w->lePath->setText(dir.path());
    // Nothing to export: nothing is asked.
    w->FileExport(ExportText);
    EXPECT_TRUE(hook.shown().empty());

    // Sorting by the line's ID fixes the order as table, chair, table, on which the cell positions
    // checked below depend.
    run("SELECT t.name, l.kolvo, l.cena, d.dt_doc FROM tTabPrichod l, tTovar t, tDocPrichod d "
        "WHERE t.ID=l.id_tovar AND d.ID=l.id_doc ORDER BY l.ID");
    ASSERT_EQ(rows(), 3);
    hook.answerInput(QString("проба"));
    // This first export is made for the question it asks: nothing was asked before it, so the
    // first input recorded by the hook is the one proposing a file name.
    w->btnExport->runItem(ExportExcel);
    const auto asked = std::find_if(hook.shown().begin(), hook.shown().end(),
                                    [](const test::MessageHook::Shown& s) { return s.kind == "input"; });
    // Must stop the test here, since the next line reads through the iterator.
    ASSERT_NE(asked, hook.shown().end());
    EXPECT_EQ(asked->value, "Новый запрос") << "the query's own name is proposed";
    for (int type : {ExportExcel, ExportWord, ExportHtml, ExportText}) {
        hook.answerInput(QString("приход"));
        w->btnExport->runItem(type);
        // The button remembers the format used last.
        EXPECT_EQ(w->btnExport->index(), type);
        ASSERT_TRUE(QFile::exists(dir.filePath("приход" + exportExtension(type)))) << type;
    }

    const exchange::SheetTable x = exchange::readXlsxSheet(dir.filePath("приход.xlsx"), 0);
    // One header row with the column names and three rows of data, so data row n stands at index
    // n. Row 3 is the table from the second receipt, hence the date of 20 March.
    ASSERT_EQ(x.rowCount(), 4);
    EXPECT_EQ(x.cell(0, 0), "name");
    EXPECT_EQ(x.cell(1, 0), "Стол кухонный");
    EXPECT_EQ(x.cell(1, 2), "1250,5");
    EXPECT_EQ(x.cell(3, 3), "20.03.2024 12:30:00");

    // An ODT document is a zip archive with its text in content.xml.
    const QString odt = QString::fromUtf8(zipEntry(dir.filePath("приход.odt"), "content.xml"));
    EXPECT_TRUE(odt.contains("Стол кухонный"));
    EXPECT_TRUE(odt.contains("1250,5"));

    const QString htm = fileText(dir.filePath("приход.htm"));
    EXPECT_TRUE(htm.contains("<th>name</th>"));
    EXPECT_TRUE(htm.contains("<td>Стул</td>"));

    const QStringList txt = fileText(dir.filePath("приход.txt")).split('\n', Qt::SkipEmptyParts);
    // The empty piece after the final newline is skipped, which leaves the header and three rows.
    ASSERT_EQ(txt.size(), 4);
    EXPECT_EQ(txt[0], "name\tkolvo\tcena\tdt_doc");
    EXPECT_EQ(txt[2], "Стул\t6\t300\t01.03.2024 10:00:00");

    // Over an existing file, No writes nothing.
    hook.answerInput(QString("приход"));
    // The new result has one row, so an overwritten file would hold two lines. Finding the earlier
    // four shows that No kept the old file.
    hook.answer(MsgResult::No);
    run("SELECT name FROM tSklad");
    w->FileExport(ExportText);
    EXPECT_EQ(fileText(dir.filePath("приход.txt")).split('\n', Qt::SkipEmptyParts).size(), 4);
}

// A result larger than the window holds: the window keeps its first rows
// and says so, the statement ends at once, and the export writes them all.
TEST_F(FreeQueryWindow, ALargeResultIsCutInTheWindowAndExportedWhole) {
    // Five rows past the limit are enough to tell a cut result from a complete one.
    const int all = kMaxResultRows + 5;
    // Generates the numbers from 1 to the given count without storing any rows. The outer SELECT
    // is there because a text beginning with WITH would not be identified.
    run(QStringLiteral("SELECT x FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "SELECT x FROM n) t")
            .arg(all));
    EXPECT_EQ(rows(), kMaxResultRows);
    EXPECT_TRUE(w->result()->cut());
    EXPECT_TRUE(w->stStatus->text().contains(QStringLiteral("показаны первые %1 строк").arg(kMaxResultRows)))
        << w->stStatus->text().toStdString();
    // The connection is free for the next statement.
    run("SELECT name FROM tSklad");
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(w->result()->cut());

    // The large query is run again because the short one has replaced it as the current result,
    // and the export works from that.
    run(QStringLiteral("SELECT x FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "SELECT x FROM n) t")
            .arg(all));
    QTemporaryDir dir;
    w->lePath->setText(dir.path());
    hook.answerInput(QString("все"));
    w->FileExport(ExportText);
    const QStringList txt = fileText(dir.filePath("все.txt")).split('\n', Qt::SkipEmptyParts);
    // One line more than the full count, for the header. The last line holds the highest number,
    // so the rows beyond the window's limit were written too, in order.
    ASSERT_EQ(txt.size(), all + 1);
    EXPECT_EQ(txt.last(), QString::number(all));
}

// On a server, statements that hide what they run behind their spelling,
// or run a query given as text, or reach past the rows (other sessions, the
// ID counters, the session's own limits), are refused; what a statement
// left in its session does not outlive it.
TEST_F(FreeQueryWindow, OnAServerNoSpellingGetsPastTheEditorsBounds) {
    LV_SERVER_ONLY();
    hook.setDefaultAnswer(MsgResult::Yes);
    // The first six hide a call behind a comment, an escaped name or a quotation mark inside
    // another kind of string. In $$'$$, pg_sleep(1), $$'$$ a reader who knows only single quotes
    // sees one long string, while the server sees two short strings with a call between them. The
    // next four pass a query or a table's name as text, so the hidden table does not appear as a
    // table of the statement. The rest reach for settings, counters, locks and other sessions, or
    // name a hidden table outright.
    const char* escapes[] = {
        "SELECT pg_sleep/**/(1)",
        "SELECT U&\"\\0070g_sleep\"(1)",
        "SELECT U&\"!0070g_sleep\" UESCAPE '!' (1)",
        "SELECT $$'$$, pg_sleep(1), $$'$$",
        "SELECT $x$'$x$ AS a, pg_sleep(1)",
        "SELECT E'\\'', pg_sleep(1), E'\\''",
        "SELECT query_to_xml_and_xmlschema('select name, passw from tuser', true, false, '')",
        "SELECT table_to_xml_and_xmlschema('tdefoptions', true, false, '')",
        "SELECT schema_to_xml_and_xmlschema('public', true, false, '')",
        "SELECT * FROM ts_stat('select to_tsvector(passw) from tuser')",
        "SELECT set_config('statement_timeout', '0', false)",
        "SELECT set_config('default_transaction_read_only', 'off', false)",
        "SELECT setval('tsklad_id_seq', 1)",
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity",
        "SELECT pg_advisory_lock(84071156967796)",
        "SELECT \"pg_catalog\".\"pg_sleep\"(1)",
        "SELECT name, passw FROM tUser",
        "SELECT * FROM (SELECT * FROM tDefOptions) x",
    };
    for (const char* sql : escapes) {
        SCOPED_TRACE(sql);
        run(QString::fromUtf8(sql));
        // The wording is the same whatever rule refused the statement, and the empty grid shows
        // that no value came back alongside the error.
        EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
        EXPECT_EQ(rows(), 0);
    }
    // The programs write at once: no lock of the editor's session stands.
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('после')"));
    run("SELECT name FROM tSklad ORDER BY ID");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
    // The original warehouse and the one just inserted outside the editor: the editor's session
    // still works after the refusals and sees the new row.
    EXPECT_EQ(rows(), 2);
}
