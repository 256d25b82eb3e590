/*
 * Checks the program parameters kept in tParApl, one row per ParKod with the value in a column for
 * numbers, texts or moments. Tests write through SetParApl and read through GetParApl, looking
 * into the table itself where the column or the number of rows matters. gParAplMissing is shared
 * state that reads overwrite, so it is checked right after the read it belongs to. The last test
 * covers ParAplHeld, which keeps one set of values for the length of an action.
 */
#include "core/params/ParApl.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;

TEST(ParApl, MissingCodeReadsZeroAndSetsTheFlag) {
    test::TestProgramFolder folder;
    // A missing row reads as 0 both as a number and as text, so the value alone cannot be told
    // from a stored zero. Only the flag makes the difference.
    const QVariant text = GetParApl(par::OrgName);
    EXPECT_EQ(gParAplMissing.load(), 1);
    EXPECT_EQ(text.toInt(), 0);
    EXPECT_EQ(text.toString(), QStringLiteral("0"));
    EXPECT_EQ(GetParApl(par::BanDeleteDocs).toInt(), 0);
    EXPECT_EQ(gParAplMissing.load(), 1);
    // The flag stays until the next read finds a row.
    EXPECT_EQ(GetParApl(par::DbVersion).toInt(), db::schema::kVersion);
    EXPECT_EQ(gParAplMissing.load(), 0);
}

TEST(ParApl, EachColumnClassRoundTrips) {
    test::TestProgramFolder folder;
    struct Case {
        int code;
        QVariant value;
        // What a read gives back may differ in type from what was written: true returns as 1.0,
        // and the text "2" written to a numeric code returns as 2.0.
        QVariant expected;
        // The column that must be filled. Reading the value back would not show that it was stored
        // in the column of its class, so the test also asks the table.
        const char* column;
    } cases[] = {
        {par::TotalRoundDigit, -2, -2.0, "snachInt"},
        {par::F2Col1Round, QStringLiteral("2"), 2.0, "snachInt"}, // a text for an integer code
        {par::UseNds, true, 1.0, "snachInt"},
        {par::OrgName, QStringLiteral("ООО \"Ромашка\"; 'кавычки'"), QStringLiteral("ООО \"Ромашка\"; 'кавычки'"),
         "snachStr"},
        {par::WriteOffOrder, QStringLiteral("1"), QStringLiteral("1"), "snachStr"},
        {par::DateZapret, QDateTime(QDate(2026, 1, 31), QTime(0, 0)), QDateTime(QDate(2026, 1, 31), QTime(0, 0)),
         "snachDT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The organisation's name carries double quotes, apostrophes and a semicolon, which must
        // reach the row unchanged and not be taken for part of the statement.
        SetParApl(c.code, c.value);
        EXPECT_EQ(GetParApl(c.code), c.expected);
        EXPECT_EQ(gParAplMissing.load(), 0);
        EXPECT_FALSE(
            db::scalar(
                QStringLiteral("SELECT %1 FROM tParApl WHERE ParKod=%2").arg(QString::fromLatin1(c.column)).arg(c.code))
                .isNull());
    }
}

TEST(ParApl, WritingTwiceUpdatesTheOneRow) {
    test::TestProgramFolder folder;
    SetParApl(par::DateZapret, QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    SetParApl(par::DateZapret, QDateTime(QDate(2026, 6, 30), QTime(0, 0)));
    // Code 4 is DateZapret. The count shows that the second write replaced the first and did not
    // put a second row beside it.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tParApl WHERE ParKod=4")).toInt(), 1);
    EXPECT_EQ(GetParApl(par::DateZapret).toDateTime(), QDateTime(QDate(2026, 6, 30), QTime(0, 0)));
}

TEST(ParApl, ValueThatDoesNotConvertWritesNothing) {
    test::TestProgramFolder folder;
    // The conversion fails before anything is stored: "два" is no number and February has no 31st
    // day. Neither code has a row afterwards, and no transaction stays open.
    EXPECT_THROW(SetParApl(par::TotalRoundDigit, QStringLiteral("два")), db::DbError);
    EXPECT_THROW(SetParApl(par::DateZapret, QStringLiteral("31.02.2026")), db::DbError);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tParApl WHERE ParKod IN (4, 71)")).toInt(), 0);
    EXPECT_EQ(db::shared().transactionDepth(), 0);
}

// Only a text that is exactly "0" counts as not set; "0 0" is printed as it stands. A form
// therefore should use parAplText, since GetParApl would give it the "0" of a missing row.
TEST(ParApl, AFormPrintsNothingForATextThatIsNotSet) {
    test::TestProgramFolder folder;
    struct Case {
        QVariant stored; // invalid: no row
        QString printed;
    } cases[] = {
        {QVariant(), QString()},
        {QStringLiteral("0"), QString()}, // what the parameters window stores for an empty row
        {QStringLiteral("Иванов И.И."), QStringLiteral("Иванов И.И.")},
        {QStringLiteral("0 0"), QStringLiteral("0 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Each case starts without a row, otherwise the first one could read a value left in the
        // table and later ones the value of the case before.
        db::exec(QStringLiteral("DELETE FROM tParApl WHERE ParKod=%1").arg(par::Director));
        if (c.stored.isValid())
            SetParApl(par::Director, c.stored);
        EXPECT_EQ(parAplText(par::Director), c.printed);
    }
}

// Held for one action, the parameters are read once, all of them: another
// program's change is seen by the next action, this program's own at once.
TEST(ParApl, HeldForAnActionTheyAreReadOnceAndOwnChangesAreSeen) {
    test::TestProgramFolder folder;
    SetParApl(par::CardDigits, 8);
    SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
    const auto changeElsewhere = [](int digits) {
        // Written past the program's own parameter routine, as another
        // workstation writes it.
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt=%1 WHERE ParKod=%2").arg(digits).arg(par::CardDigits));
    };
    {
        // From here reads come from the held set: the table already says 10, yet the action goes
        // on with 8.
        const ParAplHeld held;
        EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 8);
        changeElsewhere(10);
        EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 8) << "one action sees one set";
        EXPECT_EQ(GetParApl(par::OrgName).toString(), QStringLiteral("ООО Ромашка"));
        EXPECT_EQ(gParAplMissing.load(), 0);
        EXPECT_EQ(GetParApl(par::Director).toInt(), 0);
        EXPECT_EQ(gParAplMissing.load(), 1) << "a code without a row reads as when not held";
        {
            // A hold inside another one joins it. The 12 written here is seen at once and is still
            // read after the inner hold has ended.
            const ParAplHeld nested;
            SetParApl(par::CardDigits, 12);
            EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 12) << "the program's own change";
        }
        EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 12);
        // Written while the outer hold is still alive, so the 13 shows up only in the read after
        // the block.
        changeElsewhere(13);
    }
    EXPECT_EQ(GetParApl(par::CardDigits).toInt(), 13) << "the next action reads again";
}
