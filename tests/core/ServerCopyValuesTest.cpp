// A value of the file that no column sanely holds, or a text the server
// cannot keep, stops `LorvaneDb copy` whole: its message, whole, names the
// table, the row's ID and the field, and nothing stays on the server.
#include "core/db/Query.h"
#include "tests/core/LorvaneDbTool.h"
#include "tests/fixtures/TestDb.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

TEST(ServerCopyValues, LorvaneDbCopyNamesAValueItRefusesWhole) {
    LV_SERVER_ONLY();
    QTemporaryDir dir;
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    test::copyDeliveredDatabase(pristine);
    {
        auto c = db::openSeparate(pristine);
        db::exec(QStringLiteral("INSERT INTO tTovar (ID, typefields, ParentID, kod, name) VALUES (500, 1, 0, 7, "
                                "'Гвозди')"),
                 {}, *c);
        db::exec(QStringLiteral("INSERT INTO tCena (ID, Id_Tovar, Id_TypeCen, DateSet, Cena) VALUES (600, 500, 1, "
                                ":pDate, 10)"),
                 {{":pDate", QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6))}}, *c);
        db::copyLogIntoFile(*c);
    }
    // Written as another program would, past the layer's checks: SQLite
    // reads 9e999 as an infinity.
    const struct {
        const char* sql;
        const char* names;
        const char* why;
    } cases[] = {
        {"UPDATE tCena SET Cena = 9e999 WHERE ID = 600", "таблица tCena, строка с ID 600, поле Cena",
         "— бесконечность, а в базе данных хранятся только конечные числа не больше "
         "1\u00A0000\u00A0000\u00A0000\u00A0000 по "
         "модулю."},
        {"UPDATE tCena SET Cena = -9e999 WHERE ID = 600", "таблица tCena, строка с ID 600, поле Cena",
         "— минус бесконечность"},
        {"UPDATE tCena SET Cena = 1e308 WHERE ID = 600", "таблица tCena, строка с ID 600, поле Cena", "— 1e+308"},
        {"UPDATE tTovar SET koef_ei = 1000000000000000 WHERE ID = 500", "таблица tTovar, строка с ID 500, поле koef_ei",
         "— 1e+15"},
        {"UPDATE tTovar SET name = CAST(X'D0A100D0A2' AS TEXT) WHERE ID = 500",
         "таблица tTovar, строка с ID 500, поле name: «С\\x00Т»", "— текст с нулевым символом."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString file = dir.filePath(QStringLiteral("basesklad.db"));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(pristine, file));
        {
            // As an older program left the file: before its tables checked numbers.
            auto f = db::openSeparate(file);
            const QString sql = QString::fromUtf8(c.sql);
            test::pastNumberChecks(*f, sql.section(QLatin1Char(' '), 1, 1), [&] { db::exec(sql, {}, *f); });
            db::copyLogIntoFile(*f);
        }
        const test::EmptyServerDatabase server;
        const db::Location& to = server.location();
        // As its owner, for a programs' role of its own (never a superuser).
        const QStringList args = QStringList{QStringLiteral("copy"), file} + test::toolOptions(to);
        QProcess tool;
        tool.start(QStringLiteral(LV_LORVANEDB), args);
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.names))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.why))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("и повторите перенос."))) << said.toStdString();
        auto check = db::openSeparate(to, db::OpenMode::ReadOnly);
        EXPECT_TRUE(db::tableNames(*check).isEmpty());
    }
}
