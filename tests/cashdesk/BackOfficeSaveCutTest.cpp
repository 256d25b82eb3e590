// The back office beside the till: its sale saved while the connection to
// the server is cut right after the commit is stored once, as the till's is.
#include "documents/UnitDocRealTMC.h"
#include "tests/cashdesk/CutAfterCommit.h"
#include "tests/documents/DocWindowTestKit.h"

namespace lv::test {
namespace {

class BackOfficeSaveCutTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        const int buyer = b.counterparty(QStringLiteral("ООО Покупатель"));
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{
                 {defopt::SkladRaschod, sklad}, {defopt::KontraRaschod, buyer}, {defopt::ProectRaschod, project}})
            setUserDefault(gUser.ID, code, value);
        gRightsReal = TRights{true, true, true, true, true, true};
    }
};

// A new sale saved with its connection cut at each request the window sends
// after the commit: the sale is stored once with its line, and saved again
// it is written over, never stored a second time.
TEST_F(BackOfficeSaveCutTest, ASaleCutOffAfterItsCommitIsStoredOnceAndSavedOverAfterwards) {
    LV_SERVER_ONLY();
    hook.setDefaultAnswer(MsgResult::No);
    int tries = 0;
    for (int nth = 1; nth <= 40; ++nth) {
        SCOPED_TRACE(nth);
        auto* w = openDoc<documents::TfrmDocRealTMC>(form::DocRealTMC, -1);
        ASSERT_TRUE(w);
        addByCode(w, 1);
        ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
        const int stored = rowCount(QStringLiteral("tDocRaschod"));
        bool fired = false;
        QString escaped;
        {
            CutAfterCommit cut(nth, false, folder.location());
            escaped = escapedFrom([&] { w->btnSaveClick(); });
            fired = cut.fired();
        }
        if (fired) {
            ++tries;
            ASSERT_EQ(rowCount(QStringLiteral("tDocRaschod")), stored + 1)
                << hook.texts().join('|').toStdString() << escaped.toStdString();
            const int sale = db::scalar(QStringLiteral("SELECT MAX(ID) FROM tDocRaschod")).toInt();
            escapedFrom([&] { w->btnSaveClick(); });
            EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), stored + 1) << "stored a second time";
            EXPECT_EQ(w->record().id(), sale);
            EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 1);
        }
        w->close();
        settle();
        if (!fired)
            break; // the whole save ran before that request
    }
    EXPECT_GE(tries, 3);
}

} // namespace
} // namespace lv::test
