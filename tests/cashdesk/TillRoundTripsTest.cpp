// What one F9 costs the database: the round trips a server is waited for,
// the syncs of the file's log.
#include "core/db/Query.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QElapsedTimer>

using namespace lv;
using namespace lv::test;

namespace {

class TillCostTest : public TillTest {
protected:
    // Thirty goods of their own, each with a barcode, a price and stock.
    QStringList thirtyGoods() {
        QStringList codes;
        const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
        for (int i = 0; i < 30; ++i) {
            const QString code = QStringLiteral("47%1").arg(i, 11, 10, QLatin1Char('0'));
            const int g = b.goods(QStringLiteral("Товар %1").arg(i), {{"shtrich", code}});
            b.price(g, retail, since, 10 + i);
            openingStock(100 + i, w1, g, 50, 5, 0, since);
            codes << code;
        }
        return codes;
    }
    void enter(cashdesk::TfrmKassa& w, const QStringList& codes) {
        w.btnNewSaveClick();
        for (const QString& c : codes)
            scan(c);
    }
    void pay(cashdesk::TfrmKassa& w) {
        w.btnKassaClick();
        w.TimerProvDocTimer();
        ASSERT_TRUE(w.isReadOnly()) << hook.texts().join('|').toStdString();
    }
};

// A cashier's F9 of a 30-line sale, from the payment to the posted sale shown
// again. On a server each wait for an answer costs the network's latency, so
// the sale's writes go without waiting for each answer, the parameters and
// names are read once, and the round trips stay few whatever the lines; on the
// file the commit syncs the log once.
TEST_F(TillCostTest, AThirtyLineF9WaitsForTheServerFewTimesAndSyncsTheFileOnce) {
    const QStringList codes = thirtyGoods();
    cashdesk::TfrmKassa& w = open();
    gAutoKassa = 0;
    fCalcSumSdacha = false;
    // The first sale prepares the statements every later one uses.
    enter(w, codes.mid(0, 3));
    pay(w);
    enter(w, codes);

    db::PgConnection* server = db::serverOf(db::current());
    QStringList log;
    QElapsedTimer clock;
    clock.start();
    if (server)
        server->setRequestLog([&](const QString& sql) {
            // Each request with the microseconds since the payment began.
            if (!sql.startsWith(QLatin1String("(queued)")))
                log << QString::number(clock.nsecsElapsed() / 1000) + QLatin1Char(' ') + sql.left(100);
        });
    const quint64 trips = server ? server->roundTrips() : 0;
    const long long syncs = db::logSyncCount();
    pay(w);
    if (server) {
        server->setRequestLog({});
        // 136 before the writes went without awaiting each answer and the
        // reads known in advance went ahead together: 7 now (the totals, the
        // transaction with the parameters, the checks with the number, the
        // header's ID and the totals, the look for later documents with the
        // posting's first reads and its batches, its savepoint's end, the
        // commit, and the list with the sale's header, lines and totals).
        EXPECT_LE(server->roundTrips() - trips, 7u) << log.join('\n').toStdString();
    } else {
        EXPECT_EQ(db::logSyncCount() - syncs, 1);
    }
    const int sale = w.sale().id();
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(rowCount(QStringLiteral("tRegDvigTMC"), QStringLiteral("kod_vid_doc=4 AND id_doc=%1").arg(sale)), 30);
    EXPECT_EQ(rowCount(QStringLiteral("tRegRealTov"), QStringLiteral("kod_vid_doc=4 AND id_doc=%1").arg(sale)), 30);
}

} // namespace
