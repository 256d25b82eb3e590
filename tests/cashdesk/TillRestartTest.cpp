// The first action after the server went away and came back while the
// programs sat idle: a till's F9 and the back office's save store at the
// first try, and nobody reads anything about the connection.
#include "cashdesk/UnitPrintChek.h"
#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/posting/PostDocument.h"
#include "documents/UnitDocPstTMC.h"
#include "tests/cashdesk/CutAfterCommit.h"
#include "tests/cashdesk/TillProgram.h"
#include "tests/cashdesk/TillTestKit.h"
#include "tests/documents/DocWindowTestKit.h"

#include <QPushButton>

using namespace lv;
using namespace lv::test;

namespace {

// The payment window answered as the cashier does: 300 in cash typed and
// Enter; the change it showed is kept, the window closed.
void payCashOf300(DialogHook& dialogs, double& change) {
    dialogs.answer([&change](QDialog& d) {
        auto& pay = dynamic_cast<cashdesk::TfrmPrintChek&>(d);
        pay.cashEdit()->setText(QStringLiteral("300"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pay.cashEdit(), &enter);
        change = pay.change();
        pay.BitCancelClick();
        return pay.result();
    });
}

} // namespace

// A till left idle while the server ended every session of its database, as
// a restart does: the next F9 stores and posts the sale at the first try, and
// the cashier reads nothing about the connection.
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
    payCashOf300(dialogs, change);
    w.btnKassaClick();
    w.TimerProvDocTimer();
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join('|').toStdString();
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);
    EXPECT_DOUBLE_EQ(change, 300 - 262.5);
}

namespace {

// The back office (this program) and a till program on a server of the
// test's own, which listens on its socket and on TCP; goods in stock for the
// till to sell.
class IdleRestartTest : public PrivateServerHost, public DocumentWindowTest {
protected:
    IdleRestartTest() : PrivateServerHost(true) {}
    void SetUp() override {
        LV_SERVER_ONLY();
        DocumentWindowTest::SetUp();
        const int buyer = b.counterparty(QStringLiteral("ООО Покупатель"));
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{
                 {defopt::SkladRaschod, sklad}, {defopt::KontraRaschod, buyer}, {defopt::ProectRaschod, project}})
            setUserDefault(gUser.ID, code, value);
        const int stock = b.receipt(QDateTime::currentDateTime().addDays(-1), sklad, supplier,
                                    {{goods[0], 100, 10}, {goods[1], 100, 20}});
        ASSERT_TRUE(PostDocument(kind::Prichod, stock, true)) << lastError().toStdString();
    }
};

// Both programs idle, a sale scanned at the till and a receipt's line typed
// in the back office, while the server is stopped and started again, each
// way it goes down, over its socket and over TCP: the till's one F9 posts
// the sale and the back office's one save stores the receipt, with no
// message in either.
TEST_F(IdleRestartTest, TheTillsF9AndTheBackOfficesSaveStoreAtTheFirstTry) {
    const db::Location socket = folder.location();
    const struct {
        const char* transport;
        db::Location where;
    } transports[] = {{"socket", socket}, {"TCP", server().overTcp(socket)}};
    const struct {
        const char* name;
        std::function<void(PrivateServer&)> stop;
    } stops[] = {
        {"stopped by its administrator", [](PrivateServer& s) { s.stopFast(); }},
        {"its main process killed", [](PrivateServer& s) { s.killPostmaster(); }},
    };
    hook.setDefaultAnswer(MsgResult::No);
    for (const auto& t : transports) {
        SCOPED_TRACE(t.transport);
        db::closeShared();
        db::openShared(t.where);
        TillProgram till(QStringLiteral("idle"), t.where.toText(),
                         {QStringLiteral("4600000000001"), QStringLiteral("4600000000002")});
        ASSERT_EQ(till.next(), QStringLiteral("ready")) << till.boxes().toStdString();
        for (const auto& s : stops) {
            SCOPED_TRACE(s.name);
            till.go();
            ASSERT_EQ(till.next(), QStringLiteral("scanned")) << till.boxes().toStdString();
            auto* w = openDoc<documents::TfrmDocPostTMC>(form::DocPostTMC, -1);
            ASSERT_TRUE(w);
            addByCode(w, 1);
            ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
            till.clearBoxes();
            hook.clear();

            s.stop(server());
            server().restart();

            // One F9 at the till, one save in the back office: the first
            // action of each on its connection.
            till.go();
            const QString f9 = till.next();
            bool saved = false;
            const QString escaped = escapedFrom([&] { saved = w->btnSaveClick(); });

            EXPECT_TRUE(f9.startsWith(QLatin1String("posted "))) << f9.toStdString();
            EXPECT_TRUE(till.boxes().isEmpty()) << till.boxes().toStdString();
            const int sale = f9.section(QLatin1Char(' '), 1).toInt();
            EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("ID=%1 AND fl_proved=1").arg(sale)), 1);
            EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);

            EXPECT_TRUE(saved);
            EXPECT_TRUE(escaped.isEmpty()) << escaped.toStdString();
            EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join('|').toStdString();
            const int receipt = w->record().id();
            EXPECT_GT(receipt, 0);
            EXPECT_EQ(rowCount(QStringLiteral("tTabPrichod"), QStringLiteral("id_doc=%1").arg(receipt)), 1);
            w->close();
            settle();
        }
    }
}

// The server down at the till's F9: the till program says what the till
// shows (the sale not stored, in the programs' words) and goes on, as the
// till goes on; once the server is back the next F9 posts the sale.
TEST_F(IdleRestartTest, ATillProgramWhoseServerIsDownAtF9SaysWhatTheTillShows) {
    TillProgram till(QStringLiteral("idle"), folder.location().toText(), {QStringLiteral("4600000000001")});
    ASSERT_EQ(till.next(), QStringLiteral("ready")) << till.boxes().toStdString();
    till.go();
    ASSERT_EQ(till.next(), QStringLiteral("scanned")) << till.boxes().toStdString();
    till.clearBoxes();
    server().stopFast();
    till.go();
    const QString f9 = till.next();
    EXPECT_TRUE(f9.startsWith(QLatin1String("unposted "))) << f9.toStdString() << till.boxes().toStdString();
    EXPECT_TRUE(till.boxes().contains(QStringLiteral("said Связь с сервером")) ||
                till.boxes().contains(QStringLiteral("said Нет связи с сервером")))
        << till.boxes().toStdString();
    server().restart();
    till.go();
    ASSERT_EQ(till.next(), QStringLiteral("scanned")) << till.boxes().toStdString();
    till.go();
    const QString again = till.next();
    EXPECT_TRUE(again.startsWith(QLatin1String("posted "))) << again.toStdString() << till.boxes().toStdString();
}

} // namespace

namespace {

// The till and the back office (this program) on a server of the test's own,
// which it crashes under a commit.
class CommitCrashTest : public PrivateServerHost, public TillTest {};

} // namespace

// The server crashed after an F9's commit was sent and before it reached its
// disk, and gave its transaction's number to the next one: the cashier hears
// the sale is not stored, the till keeps it open and owes no receipt, and the
// next F9 stores and posts it once.
TEST_F(CommitCrashTest, AnF9TheCrashLostIsNotStoredAndTheNextStoresItOnce) {
    LV_SERVER_ONLY();
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    scan(kPaintCode);
    hook.clear();
    server().loseNextCommit(folder.location());
    w.btnKassaClick();
    w.TimerProvDocTimer();
    EXPECT_EQ(hook.texts(), QStringList{QStringLiteral("Связь с сервером базы данных прервалась при сохранении продажи: "
                                                       "продажа не сохранена.\rСохраните ее снова (F9).")});
    EXPECT_FALSE(w.saleInDoubt());
    EXPECT_FALSE(w.receiptOwed());
    EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), 0);

    double change = -1;
    DialogHook dialogs;
    payCashOf300(dialogs, change);
    w.btnKassaClick();
    w.TimerProvDocTimer();
    ASSERT_EQ(rowCount(QStringLiteral("tDocRaschod")), 1);
    const int sale = w.sale().id();
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);
    EXPECT_DOUBLE_EQ(change, 300 - 262.5);
}

// The same crash under a back-office posting: not posted, said so, nothing of
// it in the registers; posted again, its rows are there once.
TEST_F(CommitCrashTest, APostingTheCrashLostIsNotPostedAndPostsOnceWhenRepeated) {
    LV_SERVER_ONLY();
    const int receipt = b.receipt(QDateTime::currentDateTime().addSecs(-60), w1, supplier, {{goods, 5, 10}});
    server().loseNextCommit(folder.location());
    EXPECT_FALSE(post(kind::Prichod, receipt));
    EXPECT_TRUE(lastError().contains(QStringLiteral("Действие не сохранено: повторите его."))) << lastError().toStdString();
    EXPECT_FALSE(isPosted(kind::Prichod, receipt));
    EXPECT_TRUE(written(kind::Prichod, receipt).empty());
    mustPost(kind::Prichod, receipt);
    EXPECT_EQ(rowCount(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc=%1 AND id_doc=%2")
                                                          .arg(kind::Prichod)
                                                          .arg(receipt)),
              1);
}
