// A till left idle while the server ended every session of its database, as
// a restart does: the next F9 stores and posts the sale at the first try, and
// the cashier reads nothing about the connection.
#include "cashdesk/UnitPrintChek.h"
#include "core/db/Query.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QPushButton>

using namespace lv;
using namespace lv::test;

TEST_F(TillTest, AnF9AfterTheServerEndedTheTillsSessionsStoresTheSaleAtTheFirstTry) {
    LV_SERVER_ONLY();
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    scan(kPaintCode);
    {
        // Each session told why and closed, as by a server that stops; the
        // server is back at once.
        auto admin = db::openSeparate(folder.location(), db::OpenMode::ReadOnly);
        db::Query sessions(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                                          "pid <> pg_backend_pid()"),
                           *admin);
        sessions.exec();
        int ended = 0;
        while (sessions.next())
            ended += db::scalar(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(sessions.value(0).toInt()),
                                {}, *admin)
                         .toBool();
        ASSERT_GE(ended, 2) << "the till's connection and its presence";
    }
    hook.clear();
    double change = -1;
    DialogHook dialogs;
    dialogs.answer([&change](QDialog& d) {
        auto& pay = dynamic_cast<cashdesk::TfrmPrintChek&>(d);
        pay.cashEdit()->setText(QStringLiteral("300"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pay.cashEdit(), &enter);
        change = pay.change();
        pay.BitCancelClick();
        return pay.result();
    });
    w.btnKassaClick();
    w.TimerProvDocTimer();
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join('|').toStdString();
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);
    EXPECT_DOUBLE_EQ(change, 300 - 262.5);
}
