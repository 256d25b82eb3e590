// Several tills on one database: a sale is paid, saved and posted at F9 as
// one unit, dated by the clock every till shares, and the cashier is never
// asked about the order of documents. The
// neighbour works on a connection of its own to the same file, as another
// till program does.
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "core/util/Clock.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QLineEdit>
#include <QScopeGuard>

using namespace lv;
using namespace lv::test;

namespace {

const QString kOrderQuestion = QStringLiteral("Возможно нарушение последовательности");

QDateTime saleDate(int id) {
    return db::fromDbDateTime(db::scalar(QStringLiteral("SELECT dt_doc FROM tDocRaschod WHERE ID=%1").arg(id)));
}

TEST_F(TillTest, ASaleIsDatedAtPaymentAndTheTillNeverAsksAboutTheOrderOfDocuments) {
    enum class Beyond { Nothing, Later, Waiting };
    const struct {
        const char* what;
        Beyond beyond;
        int notCurrent;              // documents left to be posted again afterwards
        bool savedFirst = true;      // F5 before F9, or paid at once
        qint64 neighbourAheadMs = 0; // the neighbour's computer's clock
    } cases[] = {{"another till posted between the save and F9", Beyond::Nothing, 0},
                 // Posted ahead of it: the later document waits to be
                 // posted again, and the log says so.
                 {"a document dated later is posted", Beyond::Later, 1},
                 // Left to the back office: the sale does not post them
                 // again, nor offer to.
                 {"an earlier document waits to be posted again", Beyond::Waiting, 1},
                 // On the file each computer dates by its own clock: a sale
                 // first saved at F9 follows what a neighbour whose clock
                 // runs ahead posted a moment before, not going ahead of it.
                 {"a sale paid at once, the neighbour's clock ahead", Beyond::Nothing, 0, false, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cashdesk::TfrmKassa& w = open();
        fCalcSumSdacha = false; // no change calculator after F9
        w.NewDoc();
        scan(kNailsCode);
        if (c.savedFirst) {
            w.btnNewSaveClick(); // F5: saved, not yet paid
            ASSERT_GT(w.sale().id(), 0);
        }

        // The neighbouring till sells and posts on its own connection.
        auto neighbourDb = db::openSeparate(folder.location());
        int other = 0;
        {
            setComputerClockOffset(c.neighbourAheadMs);
            const auto ownClock = qScopeGuard([] { setComputerClockOffset(0); });
            TillSaleRecord neighbour(*neighbourDb);
            neighbour.startNew();
            ASSERT_EQ(neighbour.addGoods(paint, 1), QString());
            ASSERT_TRUE(neighbour.save().ok());
            ASSERT_TRUE(neighbour.post().ok);
            other = neighbour.id();
            neighbour.close();
        }
        int beyond = 0;
        if (c.beyond != Beyond::Nothing) {
            const QDateTime when = db::clockNow().addDays(c.beyond == Beyond::Later ? 1 : -1);
            beyond = b.sale(when, w1, buyer, {{nails, 1, 12.5}});
            mustPost(kind::Raschod, beyond);
            if (c.beyond == Beyond::Waiting)
                db::exec(QStringLiteral("UPDATE tDocRaschod SET fl_actual=0 WHERE ID=%1").arg(beyond));
        }
        const int logged = rowCount(QStringLiteral("tListActionUsers"), QStringLiteral("kod_action=50"));

        hook.clear();
        w.btnKassaClick();
        w.TimerProvDocTimer();
        // The paid sale stays shown: saved at F5, or at F9 after the
        // neighbour's.
        const int sale = w.sale().id();
        ASSERT_GT(sale, 0);
        const std::string shown = hook.texts().join('|').toStdString();
        EXPECT_TRUE(isPosted(kind::Raschod, sale)) << shown;
        EXPECT_FALSE(hook.contains(kOrderQuestion)) << shown;
        EXPECT_FALSE(hook.contains(QStringLiteral("Провести пакетную обработку"))) << shown;
        EXPECT_GT(saleDate(sale), saleDate(other)) << "dated when it was paid";
        EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("fl_actual=0")), c.notCurrent);
        if (beyond) {
            EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("fl_actual=0 AND ID=%1").arg(beyond)), 1);
        }
        EXPECT_EQ(rowCount(QStringLiteral("tListActionUsers"),
                           QStringLiteral("kod_action=50 AND ActionStr LIKE 'Отмечены для перепроведения%'")),
                  c.beyond == Beyond::Later ? 1 : 0);
        EXPECT_EQ(rowCount(QStringLiteral("tListActionUsers"), QStringLiteral("kod_action=50")) - logged,
                  c.beyond == Beyond::Later ? 1 : 0)
            << "no group posting run by the till";
        if (beyond)
            db::exec(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1").arg(beyond));
        db::exec(QStringLiteral("DELETE FROM tListActionUsers WHERE kod_action=50"));
        till.reset();
    }
}

} // namespace
