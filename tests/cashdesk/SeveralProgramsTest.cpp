// Tills in programs of their own selling the same goods while the back office
// posts receipts of them, all on one database: every number given once, no
// batch below zero, no sale lost or posted twice.
#include "bench/TillSellers.h"
#include "core/posting/PostDocument.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QDateTime>

using namespace lv;
using namespace lv::test;

namespace {

class SeveralPrograms : public TillTest, public ::testing::WithParamInterface<int> {};

TEST_P(SeveralPrograms, SellAndReceiveTheSameGoodsWithNothingLost) {
    const int tills = GetParam();
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    std::vector<std::unique_ptr<bench::TillRun>> runs;
    for (int i = 0; i < tills; ++i) {
        const QString login = QStringLiteral("kassir%1").arg(i + 1);
        const int user = addUser(login, QString(), 2, QStringLiteral("Кассир %1").arg(i + 1));
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{{defopt::SkladRaschod, w1},
                                                                                    {defopt::KontraRaschod, buyer},
                                                                                    {defopt::ProectRaschod, project},
                                                                                    {defopt::TypeCenaRaschod, retail}})
            setUserDefault(user, code, value);
        auto r = std::make_unique<bench::TillRun>();
        r->login = login;
        r->process = bench::startSeller(folder.location().toText(), login, 2.0, 4, 1, 100 + i);
        runs.push_back(std::move(r));
    }
    // The back office meanwhile: receipts of the goods the tills sell, each
    // saved and posted as a window does.
    int received = 0;
    while (std::any_of(runs.begin(), runs.end(),
                       [](const auto& r) { return r->process->state() != QProcess::NotRunning; })) {
        const int receipt = b.receipt(QDateTime::currentDateTime(), w1, supplier, {{nails, 40, 8}, {paint, 20, 180}});
        ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true)) << lastError().toStdString();
        ++received;
        for (auto& r : runs)
            r->process->waitForFinished(20);
    }
    std::vector<const bench::TillRun*> checked;
    int sold = 0;
    for (auto& r : runs) {
        bench::collect(*r);
        EXPECT_EQ(r->process->exitCode(), 0) << r->login.toStdString();
        EXPECT_EQ(r->questions, 0) << r->boxes.join(QLatin1Char('\n')).toStdString();
        sold += int(r->sold.size());
        checked.push_back(r.get());
    }
    EXPECT_GT(sold, 0);
    EXPECT_GT(received, 0);
    const bench::SalesChecked s = bench::checkSales(checked);
    EXPECT_TRUE(s.clean()) << "lost " << s.lost << ", twice " << s.twice << ", unposted " << s.unposted
                           << ", below zero " << s.negative << ", numbers twice " << s.duplicateNumbers;
    // Every receipt the back office posted is posted.
    EXPECT_EQ(rowCount(QStringLiteral("tDocPrichod"), QStringLiteral("fl_proved=1")), received);
}

INSTANTIATE_TEST_SUITE_P(Tills, SeveralPrograms, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Tills"; });

} // namespace
