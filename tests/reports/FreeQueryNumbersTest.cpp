// Numbers typed as literals through the query editor: the tables themselves
// refuse what no number may be, on both engines, and the editor says why in
// the programs' words.
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "datakit/Builders.h"
#include "reports/UnitFreeQuery.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::reports;

namespace {

class FreeQueryNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        test::Builder b;
        const int sklad = b.warehouse("Основной");
        const int kontra = b.counterparty("Поставщик");
        const int stol = b.goods("Стол кухонный");
        b.receipt(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), sklad, kontra, {{stol, 2, 1250.5}});
        w = std::make_unique<TfrmFQuery>();
        w->show();
        hook.setDefaultAnswer(MsgResult::Yes);
    }
    void run(const QString& text) {
        w->MemoTXT->setPlainText(text);
        w->mExecQueryClick();
    }

    test::TestProgramFolder folder;
    test::MessageHook hook;
    std::unique_ptr<TfrmFQuery> w;
};

} // namespace

// A user who may change rows types a not-a-number, an infinity or a number
// beyond any sum into a price, a quantity and a document's sum: each is
// refused, said in Russian, and nothing changes; a sane number is stored.
TEST_F(FreeQueryNumbers, ATableRefusesWhatNoNumberMayBe) {
    const QStringList values = test::onServer()
                                   ? QStringList{"'NaN'", "'Infinity'", "'-Infinity'", "1e300", "-2e12"}
                                   : QStringList{"'NaN'", "'Infinity'", "1e999", "-1e999", "1e300", "-2e12", "'abc'"};
    // The registers are written by posting alone; the editor refuses them
    // before any check of the numbers.
    const QStringList targets = {"tTabPrichod SET cena", "tTabPrichod SET kolvo", "tDocPrichod SET summadoc"};
    const auto state = [] {
        return db::scalar("SELECT SUM(cena) + SUM(kolvo) FROM tTabPrichod").toString() + "/" +
               db::scalar("SELECT COUNT(*) FROM tRegDvigToROL").toString();
    };
    const QString before = state();
    for (const QString& target : targets)
        for (const QString& value : values) {
            SCOPED_TRACE((target + " = " + value).toStdString());
            run("UPDATE " + target + " = " + value);
            EXPECT_EQ(w->stStatus->text(), "Ошибка при выполнении запроса!");
            EXPECT_TRUE(w->stStatus->toolTip().startsWith("Число не записано в поле ")) << w->stStatus->toolTip().toStdString();
            EXPECT_TRUE(w->stStatus->toolTip().contains(formatFloat("#,##0", kMaxMoney)))
                << w->stStatus->toolTip().toStdString();
        }
    EXPECT_EQ(state(), before);
    run("UPDATE tTabPrichod SET cena = 1300.25");
    EXPECT_EQ(w->stStatus->text(), "Результат: Ok");
    EXPECT_DOUBLE_EQ(db::scalar("SELECT MAX(cena) FROM tTabPrichod").toDouble(), 1300.25);
}
