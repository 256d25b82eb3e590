// Several tills on one database: a sale is paid, saved and posted at F9 as
// one unit, so the order of documents holds without asking the cashier. The
// neighbour works on a connection of its own to the same file, as another
// till program does.
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QLineEdit>

using namespace lv;
using namespace lv::test;

namespace {

const QString kOrderQuestion = QStringLiteral("Возможно нарушение последовательности");

QDateTime saleDate(int id) {
    return db::fromDbDateTime(db::scalar(QStringLiteral("SELECT dt_doc FROM tDocRaschod WHERE ID=%1").arg(id)));
}

TEST_F(TillTest, ASaleIsDatedAtPaymentSoAnotherTillsPostingAsksNothingWhileALaterDocumentStillAsks) {
    const struct {
        const char* what;
        bool laterDocument; // the back office posted a sale dated tomorrow
    } cases[] = {{"another till posted between the save and F9", false}, {"a document dated later is posted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cashdesk::TfrmKassa& w = open();
        fCalcSumSdacha = false; // no change calculator after F9
        w.NewDoc();
        scan(kNailsCode);
        w.btnNewSaveClick(); // F5: saved, not yet paid
        const int sale = w.sale().id();
        ASSERT_GT(sale, 0);

        // The neighbouring till sells and posts on its own connection.
        auto neighbourDb = db::openSeparate(folder.location());
        int other = 0;
        {
            TillSaleRecord neighbour(*neighbourDb);
            neighbour.startNew();
            ASSERT_EQ(neighbour.addGoods(paint, 1), QString());
            ASSERT_TRUE(neighbour.save().ok());
            ASSERT_TRUE(neighbour.post().ok);
            other = neighbour.id();
            neighbour.close();
        }
        int later = 0;
        if (c.laterDocument) {
            later = b.sale(QDateTime::currentDateTime().addDays(1), w1, buyer, {{nails, 1, 12.5}});
            mustPost(kind::Raschod, later);
            hook.answer(MsgResult::Yes);
        }

        hook.clear();
        w.btnKassaClick();
        w.TimerProvDocTimer();
        EXPECT_TRUE(isPosted(kind::Raschod, sale)) << hook.texts().join('|').toStdString();
        EXPECT_EQ(hook.contains(kOrderQuestion), c.laterDocument) << hook.texts().join('|').toStdString();
        EXPECT_FALSE(hook.contains(QStringLiteral("Провести пакетную обработку")));
        EXPECT_GT(saleDate(sale), saleDate(other)) << "dated when it was paid";
        // Nothing before a later document is left to post again but what
        // really lies before it.
        EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("fl_actual=0")), c.laterDocument ? 1 : 0);
        if (later)
            db::exec(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1").arg(later));
        till.reset();
    }
}

} // namespace
