// A database of the structure before this build's: the till never changes
// the structure, so it logs nobody in and writes nothing until the back
// office's exclusive start (on a server, the owner's upgrade) brings it up to
// date; from then on the till works.
#include "shell/Login.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/stock/StockQueries.h"
#include "core/services/Sessions.h"
#include "core/upgrade/Upgrade.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

class OlderStructure : public ::testing::Test {
protected:
    void SetUp() override {
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
        // As the build before the programs' lock table left it, with a
        // session a login would purge as stale.
        db::exec(QStringLiteral("INSERT INTO tWorkUser (id_user, HostName, DeviceNUM, date_start) VALUES (1, 'давно', "
                                "'0', :pDate)"),
                 {{":pDate", QDateTime::currentDateTime().addDays(-1)}});
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt = 21 WHERE ParKod = 100"));
        db::exec(QStringLiteral("DROP TABLE tBlockingApl"));
        db::closeShared();
    }
    void TearDown() override {
        gIsKassa = false;
        db::closeShared();
    }

    // The rows a login or a start writes, read beside the programs.
    QString written() const {
        auto c = db::openSeparate(folder.location(), db::OpenMode::ReadOnly);
        return QStringLiteral("%1 sessions, %2 events, version %3")
            .arg(test::rowCount(QStringLiteral("tWorkUser"), {}, *c))
            .arg(test::rowCount(QStringLiteral("tListActionUsers"), {}, *c))
            .arg(GetParApl(par::DbVersion, *c).toInt());
    }

    test::TestProgramFolder folder;
    test::MessageHook hook;
};

TEST_F(OlderStructure, TheTillWaitsForTheBackOfficesExclusiveStart) {
    const QString before = written();
    gIsKassa = true;
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        hook.clear();
        EXPECT_FALSE(CheckPass("Admin", "", exclusive));
        ASSERT_EQ(hook.texts().size(), 1);
        EXPECT_TRUE(hook.last().contains(QStringLiteral("программу Lorvane в монопольном режиме")) &&
                    hook.last().endsWith(QStringLiteral("Касса не работает с базой данных, пока она не обновлена.")))
            << hook.last().toStdString();
        EXPECT_FALSE(db::hasShared());
        EXPECT_EQ(written(), before);
    }

    // The back office opened as usual: the file takes its writes and warns
    // that the upgrade is due; a server, whose writers need the lock table,
    // says so at the login.
    gIsKassa = false;
    hook.clear();
    if (test::onServer()) {
        EXPECT_FALSE(CheckPass("Admin", "", false));
        EXPECT_EQ(hook.texts(), QStringList{db::serverUpgradeText(21)});
        EXPECT_EQ(written(), before);
    } else {
        ASSERT_TRUE(CheckPass("Admin", "", false));
        UpgradeDatabase();
        EXPECT_EQ(hook.texts(), QStringList{upgrade::needExclusiveText()});
        db::closeShared();
    }

    // Its exclusive start brings the structure up to date, and keeps every
    // other program out from the moment the lock table is there.
    hook.clear();
    ASSERT_TRUE(CheckPass("Admin", "", true));
    UpgradeDatabase();
    EXPECT_EQ(GetParApl(par::DbVersion).toInt(), db::schema::kVersion);
    EXPECT_TRUE(db::tableNames().contains(QStringLiteral("tBlockingApl")));
    EXPECT_EQ(test::rowCount(QStringLiteral("tBlockingApl"), QStringLiteral("kind = 0")), 2);
    {
        test::DbHolder till(QStringLiteral("shared"), folder.location().toText());
        EXPECT_TRUE(till.firstLine().startsWith(QStringLiteral("failed:"))) << till.firstLine().toStdString();
    }
    db::closeShared();

    gIsKassa = true;
    hook.clear();
    ASSERT_TRUE(CheckPass("Admin", "", false)) << hook.texts().join('\n').toStdString();
    EXPECT_TRUE(hook.texts().isEmpty());
    EXPECT_GT(RegisterWorkSession(1, db::shared()), 0);
}

} // namespace

// The back office opened shared on a database of the structure before the
// kept balances: it says the exclusive start must upgrade it, and posts no
// sale and reads no stock until then, said in Russian, with nothing written;
// a receipt, which needs nothing newer, still posts. Its exclusive start
// brings the structure up to date, and the sale posts.
TEST(OlderStructureBackOffice, SharedItPostsNothingThatNeedsTheNewerStructure) {
    test::TestProgramFolder folder;
    test::MessageHook hook;
    PathBase = folder.path() + "Base/";
    DBFName = "basesklad.db";
    test::Builder b;
    const int sklad = b.warehouse(QStringLiteral("Основной"));
    const int kontra = b.counterparty(QStringLiteral("Поставщик"));
    const int nails = b.goods(QStringLiteral("Гвозди"));
    const QDateTime at = QDateTime::currentDateTime().addDays(-1);
    const int receipt = b.receipt(at, sklad, kontra, {{nails, 10, 5}});
    const int sale = b.sale(at.addSecs(60), sklad, kontra, {{nails, 2, 8}});
    test::makeStructure22(db::current());
    db::closeShared();

    ASSERT_TRUE(CheckPass("Admin", "", false));
    UpgradeDatabase();
    EXPECT_EQ(hook.texts().size(), 1);
    const QString older = db::olderStructureText(db::shared(), 22);
    EXPECT_TRUE(older.contains(test::onServer() ? QStringLiteral("LorvaneDb upgrade")
                                                : QStringLiteral("запустите\rпрограмму в монопольном режиме")))
        << older.toStdString();
    EXPECT_TRUE(PostDocument(kind::Prichod, receipt, true)) << lastError().toStdString();
    EXPECT_FALSE(PostDocument(kind::Raschod, sale, true));
    EXPECT_TRUE(lastError().contains(older)) << lastError().toStdString();
    EXPECT_EQ(test::rowCount(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc=%1").arg(kind::Raschod)), 0);
    const db::DbError stock = test::dbErrorOf([&] { GetStockQty(nails, sklad, QDateTime::currentDateTime()); });
    EXPECT_EQ(stock.kind(), db::DbError::Kind::Refused);
    EXPECT_EQ(stock.text(), older);
    db::closeShared();

    if (test::onServer())
        return; // the owner's LorvaneDb upgrade does it there (LorvaneDbTest)
    ASSERT_TRUE(CheckPass("Admin", "", true));
    UpgradeDatabase();
    EXPECT_EQ(GetParApl(par::DbVersion).toInt(), db::schema::kVersion);
    EXPECT_TRUE(PostDocument(kind::Raschod, sale, true)) << lastError().toStdString();
    EXPECT_DOUBLE_EQ(GetStockQty(nails, sklad, QDateTime::currentDateTime()), 8);
    db::closeShared();
}
