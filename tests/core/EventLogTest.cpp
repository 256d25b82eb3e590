/*
 * Checks what the action log, the reminders, the last goods movement and the editing ban date
 * store in the database or read from it. Rows written by a function are read back with a plain
 * query, so cut texts and dropped times show as they are stored. The user's ID is taken from the
 * global gUser, which has to be set before the call.
 */
#include "core/services/EventLog.h"
#include "core/app/Globals.h"
#include "core/params/ParApl.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

using EventLogTest = test::DbTest;

TEST_F(EventLogTest, LogActionStoresTheLineCutTo250) {
    gUser.ID = 4;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Both texts are over the limit, at 300 and 260 characters. A Cyrillic letter takes two bytes
    // in UTF-8, so getting 250 of them back means the cut counts characters, not bytes.
    LogAction(304, 17, QString(300, QChar(u'д')), QString(260, QLatin1Char('k')));
    LogAction(0, 0, QStringLiteral("Запуск программы"));

    db::Query q(QStringLiteral("SELECT * FROM tListActionUsers ORDER BY ID"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toString("ActionStr"), QString(250, QChar(u'д')));
    EXPECT_EQ(q.toString("kod_STR"), QString(250, QLatin1Char('k')));
    EXPECT_EQ(q.toInt("kod_action"), 304);
    EXPECT_EQ(q.toInt("kod_INT"), 17);
    EXPECT_EQ(q.toInt("id_user"), 4);
    EXPECT_GE(q.toDateTime("dt_action"), before);
    EXPECT_LE(q.toDateTime("dt_action"), QDateTime::currentDateTime());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toString("ActionStr"), QStringLiteral("Запуск программы"));
    EXPECT_TRUE(q.toString("kod_STR").isEmpty());
}

TEST_F(EventLogTest, ReminderKeepsTheWorkDayAndCutsItsTexts) {
    gUser.ID = 2;
    MessageFont font;
    font.name = QStringLiteral("Arial");
    font.size = 12;
    font.color = 0x0000FF;
    font.bold = true;
    font.strikeOut = true;
    // The short text is cut from 60 characters to 50 and the long one from 270 to 250; the work
    // day loses its 15:45:30 and is kept as midnight.
    const int id = AddMyMessage(3, QString(60, QChar(u'к')), QString(270, QChar(u'т')), font,
                                QDateTime(QDate(2024, 5, 20), QTime(15, 45, 30)));
    db::Query q(QStringLiteral("SELECT * FROM tMyMessage WHERE ID=%1").arg(id));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toDateTime("date_work"), QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
    EXPECT_EQ(q.toString("mini_txt"), QString(50, QChar(u'к')));
    EXPECT_EQ(q.toString("data_txt"), QString(250, QChar(u'т')));
    EXPECT_EQ(q.toInt("count_day"), 3);
    EXPECT_EQ(q.toInt("user_create"), 2);
    EXPECT_EQ(q.toString("font_name"), QStringLiteral("Arial"));
    EXPECT_EQ(q.toInt("font_size"), 12);
    EXPECT_EQ(q.toInt("font_color"), 0x0000FF);
    EXPECT_EQ(q.toInt("font_bold"), 1);
    EXPECT_EQ(q.toInt("font_ital"), 0);
    EXPECT_EQ(q.toInt("font_undr"), 0);
    EXPECT_EQ(q.toInt("font_sout"), 1);
    EXPECT_EQ(q.toDateTime("date_create").date(), QDate::currentDate());
}

TEST_F(EventLogTest, LastMoveDateIsTheLatestGoodsMovement) {
    EXPECT_EQ(GetLastMoveDate(), zeroDateTime()); // nothing is older than no movement
    EXPECT_LT(GetLastMoveDate(), QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    const QDateTime a(QDate(2024, 3, 1), QTime(10, 0));
    const QDateTime b(QDate(2024, 3, 5), QTime(23, 59, 5));
    // The later date goes in first, so an answer taken from the last inserted row would be a, not
    // b.
    for (const QDateTime& t : {b, a})
        db::exec("INSERT INTO tRegDvigTMC (dt_record, kolvo) VALUES (:d, 1)", {{":d", t}});
    EXPECT_EQ(GetLastMoveDate(), b);
}

TEST_F(EventLogTest, EditingBanDateIsStoredWhenMissing) {
    ASSERT_EQ(test::rowCount("tParApl", "ParKod=4"), 0);
    const QDateTime start(QDate(1980, 1, 1), QTime(0, 0));
    // Reading a missing date also writes the default, 1 January 1980, to tParApl; the second read
    // below finds it there.
    EXPECT_EQ(GetDateZapret(), start);
    EXPECT_EQ(test::rowCount("tParApl", "ParKod=4"), 1);
    EXPECT_EQ(GetParApl(par::DateZapret).toDateTime(), start);
    EXPECT_EQ(GetDateZapret(), start);

    const QDateTime closed(QDate(2024, 6, 30), QTime(0, 0));
    // A new date replaces the stored one in the same row, so the count stays 1.
    SetParApl(par::DateZapret, closed);
    EXPECT_EQ(GetDateZapret(), closed);
    EXPECT_EQ(test::rowCount("tParApl", "ParKod=4"), 1);
}

} // namespace
} // namespace lv
