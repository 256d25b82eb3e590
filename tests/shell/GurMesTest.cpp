// The event-log viewer.
#include "shell/UnitGurMes.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/EventLog.h"
#include "platform/PagedGrid.h"
#include "tests/fixtures/TestDb.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

class GurMesTest : public ::testing::Test {
protected:
    TestProgramFolder folder;

    // Writes the row directly instead of through LogAction, so a test can choose the time and use
    // a user id that does not exist, such as 55.
    static void logAt(const QDateTime& when, int user, int code, const QString& text) {
        db::exec(QStringLiteral("INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, kod_INT, "
                                "kod_STR) VALUES (:d, %1, %2, :t, 7, 'x')")
                     .arg(user)
                     .arg(code),
                 {{":d", when}, {":t", text}});
    }
    // Looks the column up by field name, so the order of columns does not matter. An unknown field
    // gives a text that differs from the empty one expected for a missing user.
    static QString cell(const shell::TfrmGurMes& w, int row, const char* field) {
        const ui::PagedRowsModel* m = w.grid()->rows();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->columns()[c].field == QLatin1String(field))
                return m->data(m->index(row, c)).toString();
        return QStringLiteral("<none>");
    }
};

TEST_F(GurMesTest, ShowsEveryEventOldestFirstWithItsUserAndReadsOnlyAfterRefresh) {
    const int clerk = static_cast<int>(
        db::insertReturningId(QStringLiteral("INSERT INTO tUser (name, uroven) VALUES ('Кладовщик', 2)")));
    // Written as 5, 1 and 7 March but expected as 1, 5 and 7, so the order must come from the
    // dates and not from the ids.
    logAt(QDateTime(QDate(2024, 3, 5), QTime(9, 30)), clerk, 304, QStringLiteral("сохранен"));
    logAt(QDateTime(QDate(2024, 3, 1), QTime(8, 0)), 1, 0, QStringLiteral("Запуск программы"));
    // A user since deleted: his events stay, without a name.
    logAt(QDateTime(QDate(2024, 3, 7), QTime(12, 0)), 55, 401, QStringLiteral("удален"));

    shell::TfrmGurMes w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Журнал событий"));
    ASSERT_EQ(w.grid()->rows()->rowCount(), 3);
    EXPECT_EQ(cell(w, 0, "dt_action"), QStringLiteral("01.03.2024 08:00:00"));
    EXPECT_EQ(cell(w, 0, "name"), QStringLiteral("Admin"));
    EXPECT_EQ(cell(w, 1, "name"), QStringLiteral("Кладовщик"));
    EXPECT_EQ(cell(w, 1, "kod_action"), QStringLiteral("304"));
    EXPECT_EQ(cell(w, 2, "ActionStr"), QStringLiteral("удален"));
    // The row must survive though its user is not found; a join that needs a match would drop it
    // and leave two rows.
    EXPECT_EQ(cell(w, 2, "name"), QString());
    EXPECT_TRUE(w.grid()->isColumnHidden(0)) << "ID";

    // Selects the event of 5 March before the refresh. The refreshed grid must still stand on it,
    // not jump back to the first row.
    w.grid()->selectRowAt(1);
    LogAction(0, 0, QStringLiteral("новое"));
    EXPECT_EQ(w.grid()->rows()->rowCount(), 3) << "new events wait for the refresh";
    w.findChild<QToolButton*>(QStringLiteral("btnRefresh"))->click();
    EXPECT_EQ(w.grid()->rows()->rowCount(), 4);
    EXPECT_EQ(cell(w, w.grid()->currentRowIndex(), "ActionStr"), QStringLiteral("сохранен"));

    db::exec(QStringLiteral("DELETE FROM tListActionUsers"));
    // The selected row no longer exists, so the refresh must cope with having nothing to go back
    // to.
    w.btnRefreshClick();
    EXPECT_TRUE(w.grid()->isEmpty());
}

TEST_F(GurMesTest, ALongActionIsShownWhole) {
    const QString longText = QStringLiteral("СОЗДАНА дисконтная карта №000000012345 (Иванова-Петрова Мария Ивановна), "
                                            "Скидка - 15%");
    logAt(QDateTime(QDate(2024, 3, 1), QTime(8, 0)), 1, 614, longText);
    shell::TfrmGurMes w;
    w.resize(900, 480);
    w.show();
    const ui::PagedRowsModel* m = w.grid()->rows();
    // Stays -1 if the column is missing, and the assertion then stops the test before the width is
    // asked for.
    int action = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->columns()[c].field == QLatin1String("ActionStr"))
            action = c;
    ASSERT_GE(action, 0);
    // Measured in the grid's own font, so the column must be at least as wide as the text when
    // drawn.
    EXPECT_GE(w.grid()->columnWidth(action), w.grid()->fontMetrics().horizontalAdvance(longText));
}

TEST_F(GurMesTest, ALongLogIsReadAPageAtATime) {
    // One statement makes e1 to e1000, all with the same time, so the dates cannot decide their
    // order.
    db::exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                            "INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr) "
                            "SELECT :d, 1, 0, 'e' || i FROM n"),
             {{":d", QDateTime(QDate(2024, 3, 1), QTime(8, 0))}});
    shell::TfrmGurMes w;
    ui::PagedRowsModel* m = w.grid()->rows();
    // Opening reads just a first part of the log; fetchUntil then loads on to the row count asked
    // for.
    EXPECT_LT(m->rowCount(), 1000);
    m->fetchUntil(1000);
    ASSERT_EQ(m->rowCount(), 1000);
    // One moment for all: the order is the order they were written in.
    EXPECT_EQ(m->value(0, QStringLiteral("ActionStr")).toString(), QStringLiteral("e1"));
    // Sorting equal times by text would end with e999, so this shows that the order of writing
    // decides.
    EXPECT_EQ(m->value(999, QStringLiteral("ActionStr")).toString(), QStringLiteral("e1000"));
}

} // namespace
} // namespace lv::test
