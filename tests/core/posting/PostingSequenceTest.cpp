// The engine entered directly never leaves a later movement short: what
// would lower a batch so that it holds less than zero at a later movement of
// its goods is refused. Posting out of the order of dates is for the guarded
// entry, which asks first and marks the later documents to be posted again,
// and for the group posting, which re-posts a period in date order.
#include "tests/fixtures/PostingFixture.h"

#include "core/util/Format.h"

#include <functional>
#include <latch>
#include <thread>

namespace lv::test {
namespace {

class PostingSequenceTest : public PostingTest {
protected:
    double stock(int sklad, int tovar) {
        return db::scalar(QStringLiteral("SELECT COALESCE(SUM(kolvo), 0) FROM tRegDvigTMC WHERE id_sklad=%1 AND "
                                         "id_tovar=%2")
                              .arg(sklad)
                              .arg(tovar),
                          {}, c())
            .toDouble();
    }
    // The least any batch of any goods in any warehouse holds in the end.
    double lowestBatch() {
        return db::scalar(QStringLiteral("SELECT MIN(s) FROM (SELECT SUM(kolvo) AS s FROM tRegDvigTMC "
                                         "GROUP BY num_part, id_sklad, id_tovar) B"),
                          {}, c())
            .toDouble();
    }
};

// Four programs selling at once straight through the engine out of one batch
// of four: each posts a sale of a later day and then one of an earlier day,
// eight units asked for in all. An earlier sale posted after a later one used
// to see the batch as it stood on its own date, before the later sale's take,
// so two sales took one unit and the batch went below zero, whichever program
// posted first. Now every unit is sold once, whatever the order.
TEST_F(PostingSequenceTest, FourProgramsPostingAtOnceNeverTakeOneBatchTwice) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 4, 10}}));
    constexpr int kPrograms = 4;
    struct Program {
        int later = 0, earlier = 0;
        bool laterPosted = false, earlierPosted = false;
    };
    std::vector<Program> programs(kPrograms);
    std::latch start(kPrograms);
    const auto run = [&](int n) {
        auto conn = db::openSeparate(folder.location());
        Builder mine(*conn);
        Program& p = programs[static_cast<size_t>(n)];
        p.later = mine.sale(day(20 + n), w1, buyer, {{goods, 1, 30}});
        p.earlier = mine.sale(day(2 + n), w1, buyer, {{goods, 1, 30}});
        start.arrive_and_wait();
        p.laterPosted = PostDocument(kind::Raschod, p.later, true, *conn);
        p.earlierPosted = PostDocument(kind::Raschod, p.earlier, true, *conn);
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < kPrograms; ++n)
        threads.emplace_back(run, n);
    for (std::thread& t : threads)
        t.join();

    EXPECT_DOUBLE_EQ(lowestBatch(), 0);
    int sold = 0;
    for (const Program& p : programs) {
        for (const auto& [id, ok] : {std::pair{p.later, p.laterPosted}, {p.earlier, p.earlierPosted}}) {
            EXPECT_EQ(isPosted(kind::Raschod, id), ok);
            EXPECT_EQ(written(kind::Raschod, id).empty(), !ok) << "sale " << id;
            sold += ok ? 1 : 0;
        }
    }
    EXPECT_EQ(sold, 4);
    EXPECT_DOUBLE_EQ(stock(w1, goods), 0);
}

// One program straight through the engine, around a sale of the 10th that
// took the last 9 of the 10 received on the 1st into the main warehouse: what
// would lower that batch before the 10th leaves the sale short and is
// refused, changing nothing; whatever leaves no later movement short goes
// through as before, out of the order of dates or not.
TEST_F(PostingSequenceTest, WhatWouldLeaveALaterMovementShortIsRefused) {
    const int other = b.goods(QStringLiteral("Шурупы"));
    const int receipt = b.receipt(day(1), w1, supplier, {{goods, 10, 10}, {other, 10, 5}});
    mustPost(kind::Prichod, receipt);
    const int between = b.sale(day(3), w1, buyer, {{goods, 1, 30}});
    mustPost(kind::Raschod, between);
    mustPost(kind::Raschod, b.sale(day(10), w1, buyer, {{goods, 9, 30}}));
    // In the shop 4 of 10 are sold on the 10th: 6 are left.
    mustPost(kind::Prichod, b.receipt(day(1), w2, supplier, {{goods, 10, 10}}));
    mustPost(kind::Raschod, b.sale(day(10), w2, buyer, {{goods, 4, 30}}));

    const QString refusal = QStringLiteral("Нарушение последовательности документов!\rТовар: Гвозди\rСклад: "
                                           "Основной склад\rНе хватит для движения от %1!\rДокумент не %2!");
    struct Case {
        const char* name;
        std::function<int()> document; // its kind below
        int kind;
        bool mode;
        int shortOn; // the day of the movement it would leave short; 0: goes through
    };
    const auto sale = [&](int d, int sklad, int tovar, double kolvo) {
        return b.sale(day(d), sklad, buyer, {{tovar, kolvo, 30}});
    };
    const Case cases[] = {
        {"a sale before it", [&] { return sale(4, w1, goods, 1); }, kind::Raschod, true, 10},
        {"a transfer out before it",
         [&] {
             return b.transfer(day(5), w1, w2, {{goods, 1}});
         },
         kind::Perem, true, 10},
        {"a write-off before it",
         [&] {
             return b.writeOff(day(5), w1, {{goods, 1}});
         },
         kind::Spisan, true, 10},
        {"the receipt they took from, unposted", [&] { return receipt; }, kind::Prichod, false, 3},
        {"that receipt re-posted with less",
         [&] {
             db::exec(QStringLiteral("UPDATE tTabPrichod SET kolvo=9 WHERE id_doc=%1 AND id_tovar=%2")
                          .arg(receipt)
                          .arg(goods));
             return receipt;
         },
         kind::Prichod, true, 10},
        {"a sale before a later one that leaves it enough", [&] { return sale(5, w2, goods, 6); }, kind::Raschod, true,
         0},
        {"other goods", [&] { return sale(5, w1, other, 1); }, kind::Raschod, true, 0},
        {"a receipt before it",
         [&] {
             return b.receipt(day(5), w1, supplier, {{goods, 1, 10}});
         },
         kind::Prichod, true, 0},
        {"a sale before it re-posted as it was", [&] { return between; }, kind::Raschod, true, 0},
        {"that sale unposted", [&] { return between; }, kind::Raschod, false, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const int id = tc.document();
        const bool wasPosted = isPosted(tc.kind, id);
        const auto rowsBefore = written(tc.kind, id);
        const double stockBefore = stock(w1, goods);
        setLastError(QString());
        const bool ok = PostDocument(tc.kind, id, tc.mode, c());
        EXPECT_EQ(c().transactionDepth(), 0);
        if (tc.shortOn) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(lastError(), refusal.arg(formatDate(day(tc.shortOn)),
                                               tc.mode ? QStringLiteral("проведен") : QStringLiteral("распроведен")));
            EXPECT_EQ(isPosted(tc.kind, id), wasPosted);
            EXPECT_EQ(written(tc.kind, id), rowsBefore);
            EXPECT_DOUBLE_EQ(stock(w1, goods), stockBefore);
        } else {
            EXPECT_TRUE(ok) << lastError().toStdString();
            EXPECT_EQ(isPosted(tc.kind, id), tc.mode);
        }
    }
    EXPECT_DOUBLE_EQ(lowestBatch(), 0);
}

} // namespace
} // namespace lv::test
