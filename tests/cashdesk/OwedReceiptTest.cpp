// A receipt is printed once, never zero times: a posted sale whose receipt
// did not finish stays owed on its till, marked in the list, told at start
// and offered once when the register confirms it was not closed.
#include "cashdesk/UnitPrintChek.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/OwedReceipts.h"
#include "cashdesk/fiscal/RecordingDrivers.h"
#include "cashdesk/fiscal/TillSettings.h"
#include "cashdesk/fiscal/VirtualDrivers.h"
#include "cashdesk/fiscal/VirtualRegister.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "core/util/IniFile.h"
#include "platform/DataGrid.h"
#include "tests/cashdesk/CutAfterCommit.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace lv;
using namespace lv::test;

namespace {

const QString kOffer = QStringLiteral("Напечатать чек?");
const QString kOwedAtStart = QStringLiteral("Не напечатаны кассовые чеки");

// A till that prints its receipts, on the virtual register of its program
// folder unless a test gives it a desk of its own.
class OwedReceiptTest : public TillTest {
protected:
    DialogHook dialogs;

    void SetUp() override {
        TillTest::SetUp();
        // The settings the till reads when it opens.
        IniFile ini(PathApl + QStringLiteral("AplConfK.ini"));
        ini.writeInteger(QStringLiteral("ParamKassa"), QStringLiteral("gAutoKassa"), 1);
        ini.writeInteger(QStringLiteral("ParamKassa"), QStringLiteral("gTypeDrvFR"), 0);
        ini.writeBool(QStringLiteral("ParamWork"), QStringLiteral("gQueryPRNChek"), false);
        ASSERT_TRUE(ini.save());
        cashierAnswers(20);
    }
    // The cashier pays what is due and gives the register a password, `n`
    // dialogs long.
    void cashierAnswers(int n) {
        for (int i = 0; i < n; ++i)
            dialogs.answer([](QDialog& d) {
                if (auto* pay = dynamic_cast<cashdesk::TfrmPrintChek*>(&d)) {
                    pay->btnPrintClick();
                    return pay->result();
                }
                if (auto* login = dynamic_cast<fiscal::PasswordDialog*>(&d)) {
                    // The register's password; the cashier's own is empty.
                    if (d.windowTitle() != QStringLiteral("Ввод пароля кассира"))
                        login->passwordEdit()->setText(QStringLiteral("1"));
                    return int(QDialog::Accepted);
                }
                return int(QDialog::Rejected);
            });
    }
    void TearDown() override {
        till.reset();
        cashdesk::installFiscalPrinting(nullptr);
        fiscal::installFiscalDesk(std::shared_ptr<fiscal::FiscalDesk>());
        TillTest::TearDown();
    }

    void onVirtualRegister() {
        cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(fiscal::installFiscalDesk()));
    }
    // A desk over a recording driver; the driver lives as long as the desk.
    fiscal::RecordingMercury* onRecordingRegister() {
        auto* made = new fiscal::RecordingMercury;
        auto desk = std::make_shared<fiscal::FiscalDesk>(
            &fiscal::tillDeskSettings, [made] { return std::unique_ptr<fiscal::MercuryDriver>(made); },
            [] { return std::unique_ptr<fiscal::AtolDriver>(); });
        fiscal::installFiscalDesk(desk);
        cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(desk));
        return made;
    }
    std::shared_ptr<fiscal::VirtualRegister> reg() { return fiscal::virtualRegisterAt(PathApl); }
    QString tape() {
        QFile f(PathApl + QStringLiteral("FiscalTape.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QList<int> owed() { return cashdesk::fiscalPrinting().owedSales(); }

    // A scanned sale paid at F9 on the open till.
    int sell(const QString& code) {
        scan(code);
        till->btnKassaClick();
        till->TimerProvDocTimer();
        till->TimerPrintChekTimer();
        return till->sale().id();
    }
    // A sale posted as another run of the till left it.
    int postedSale(int goods) {
        TillSaleRecord s;
        s.startNew();
        EXPECT_EQ(s.addGoods(goods, 1), QString());
        EXPECT_TRUE(s.save().ok());
        EXPECT_TRUE(s.post().ok);
        const int id = s.id();
        s.close();
        return id;
    }
    int listState(int sale) {
        const ui::QueryRowsModel* rows = till->docList()->rows();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->value(r, QStringLiteral("ID")).toInt() == sale)
                return rows->value(r, QStringLiteral("state")).toInt();
        return -1;
    }
};

// Paper out: the sale stays posted and owed, marked in the list, "КАССА"
// offered for it; the next receipt printed shows the register ready again
// and the owed one is offered and printed. Each sale has one receipt.
TEST_F(OwedReceiptTest, PaperOutLeavesTheReceiptOwedUntilTheRegisterIsReadyAgain) {
    onVirtualRegister();
    open();
    reg()->setPaperOut(true);
    const int first = sell(kPaintCode);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(hook.contains(QStringLiteral("Нет бумаги"))) << hook.texts().join('|').toStdString();
    EXPECT_EQ(owed(), QList<int>{first});
    EXPECT_TRUE(isPosted(kind::Raschod, first));
    EXPECT_EQ(listState(first), 3) << "marked in the list";
    EXPECT_TRUE(till->kassaButton()->isEnabled()) << "КАССА prints the owed receipt";
    EXPECT_TRUE(till->searchResult()->text().contains(QStringLiteral("не напечатан")));

    reg()->setPaperOut(false);
    hook.answer(MsgResult::Yes); // the owed receipt offered once the next one printed
    const int second = sell(kNailsCode);
    ASSERT_NE(second, first);
    EXPECT_TRUE(hook.contains(kOffer)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(owed().isEmpty());
    EXPECT_EQ(reg()->lastReceiptNumber(), 2);
    EXPECT_EQ(reg()->shiftSalesCents(), 25000 + 1250);
    EXPECT_EQ(tape().count(QStringLiteral("Краска белая")), 1) << tape().toStdString();
    EXPECT_EQ(tape().count(QStringLiteral("Гвозди 100")), 1);
    EXPECT_EQ(listState(first), 0);
}

// Paper still out at the next start: the owed receipt is offered, and "Да"
// fails on the register. That offer is not spent: once paper is in, "Смена"
// (the register ready again) offers it again, and it is printed once.
TEST_F(OwedReceiptTest, AnOfferTheRegisterCouldNotPrintIsMadeAgainWhenItIsReady) {
    onVirtualRegister();
    open();
    reg()->setPaperOut(true);
    const int sale = sell(kPaintCode);
    ASSERT_EQ(owed(), QList<int>{sale});
    till.reset();

    onVirtualRegister();
    hook.clear();
    hook.answer(MsgResult::Yes);
    open();
    EXPECT_TRUE(hook.contains(kOffer)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(hook.contains(QStringLiteral("Нет бумаги")));
    EXPECT_EQ(owed(), QList<int>{sale});
    const auto left = fiscal::OwedReceipts(PathApl + QStringLiteral("OwedReceipts.ini")).find(sale);
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->offered) << "the offer did not reach the paper";

    reg()->setPaperOut(false);
    hook.clear();
    hook.answer(MsgResult::Yes);
    till->shiftButton()->click();
    EXPECT_TRUE(hook.contains(kOffer)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(owed().isEmpty());
    EXPECT_EQ(reg()->lastReceiptNumber(), 1);
    EXPECT_EQ(tape().count(QStringLiteral("Краска белая")), 1) << tape().toStdString();
    EXPECT_EQ(listState(sale), 0);
}

// A register error in the middle of the receipt: the receipt is aborted and
// owed; "КАССА" on the sale asks the register, which confirms the receipt was
// not closed, and prints it. One receipt closed in all.
TEST_F(OwedReceiptTest, ARegisterErrorLeavesTheReceiptOwedAndKassaPrintsItOnce) {
    fiscal::RecordingMercury* fake = onRecordingRegister();
    fake->failAt(QStringLiteral("endReceipt"), 1, QStringLiteral("Ошибка ФР 103"));
    open();
    const int sale = sell(kPaintCode);
    ASSERT_GT(sale, 0);
    EXPECT_TRUE(hook.contains(QStringLiteral("Ошибка ФР 103")));
    EXPECT_EQ(fake->calls.count(QStringLiteral("abortReceipt()")), 1);
    EXPECT_EQ(owed(), QList<int>{sale});
    ASSERT_TRUE(till->kassaButton()->isEnabled());

    hook.answer(MsgResult::Yes);
    till->btnKassaClick();
    EXPECT_TRUE(hook.contains(QStringLiteral("Напечатать кассовый чек?"))) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(owed().isEmpty());
    EXPECT_EQ(fake->last->number, 1) << "one receipt closed";
    EXPECT_DOUBLE_EQ(fake->last->total, 250);
    EXPECT_FALSE(till->kassaButton()->isEnabled()) << "nothing more to print";
    till->btnKassaClick();
    EXPECT_EQ(fake->last->number, 1);
}

// The till killed between the posting and the receipt, in each of the
// places it can be killed: what it left behind is told at the next start, and
// the receipt ends printed once.
TEST_F(OwedReceiptTest, AKillBetweenPostingAndReceiptEndsWithTheReceiptPrintedOnce) {
    enum Left { WhilePosting, NotBegun, ClosedBeforeTheKill, RegisterKilledMidClose };
    const struct {
        const char* what;
        Left left;
        bool offered;
    } cases[] = {{"killed while posting, before the sale's mark", WhilePosting, true},
                 {"killed before the receipt began", NotBegun, true},
                 {"killed after the register closed it", ClosedBeforeTheKill, false},
                 {"killed while the register closed it", RegisterKilledMidClose, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(PathApl + QStringLiteral("FiscalTape.txt"));
        QFile::remove(PathApl + QStringLiteral("FiscalMemory.ini"));
        QFile::remove(PathApl + QStringLiteral("OwedReceipts.ini"));
        fiscal::OwedReceipts file(PathApl + QStringLiteral("OwedReceipts.ini"));
        // A sale of the run before, its receipt printed: owed by nobody.
        const int earlier = postedSale(nails);
        const QDateTime posting = QDateTime::currentDateTime();
        const int sale = postedSale(paint);
        if (c.left == WhilePosting) {
            ASSERT_TRUE(file.setPosting(posting));
        } else {
            const fiscal::OwedReceipt left{sale, 1, QDateTime::currentDateTime(), 250, c.left != NotBegun, 0, false};
            ASSERT_TRUE(file.put(left));
        }
        if (c.left == ClosedBeforeTheKill || c.left == RegisterKilledMidClose) {
            fiscal::VirtualRegister r(PathApl);
            ASSERT_EQ(r.connect(), 0);
            ASSERT_EQ(r.beginReceipt(), 0);
            ASSERT_EQ(r.sale(-1, QStringLiteral("2"), 250, 1, 1, 0, {}), 0);
            ASSERT_EQ(r.payment(-1, 250), 0);
            if (c.left == RegisterKilledMidClose) {
                r.afterTapeWritten = [] { throw std::runtime_error("killed"); };
                EXPECT_THROW(r.closeReceipt(), std::runtime_error);
            } else {
                ASSERT_EQ(r.closeReceipt(), 0);
            }
        }

        onVirtualRegister();
        hook.clear();
        if (c.offered)
            hook.answer(MsgResult::Yes);
        open();
        EXPECT_TRUE(hook.contains(kOwedAtStart)) << hook.texts().join('|').toStdString();
        EXPECT_EQ(hook.contains(kOffer), c.offered) << hook.texts().join('|').toStdString();
        EXPECT_TRUE(owed().isEmpty());
        EXPECT_EQ(reg()->lastReceiptNumber(), 1) << "one receipt, closed once";
        EXPECT_EQ(reg()->receiptsInShift(), 1);
        EXPECT_EQ(listState(sale), 0);
        EXPECT_EQ(listState(earlier), 0);
        EXPECT_FALSE(file.postingSince().isValid());
        till.reset();
        cashdesk::installFiscalPrinting(nullptr);
    }
}

// A register that cannot tell its last receipt: the till says to look at the
// tape and offers nothing by itself; the cashier who finds the receipt
// missing prints it with "КАССА".
TEST_F(OwedReceiptTest, ARegisterThatCannotTellGetsNothingPrintedByItself) {
    fiscal::RecordingMercury* fake = onRecordingRegister();
    fake->last.reset();
    const int sale = postedSale(paint);
    fiscal::OwedReceipt left{sale, 1, QDateTime::currentDateTime(), 250, true, -1, false};
    ASSERT_TRUE(fiscal::OwedReceipts(PathApl + QStringLiteral("OwedReceipts.ini")).put(left));
    open();
    EXPECT_TRUE(hook.contains(QStringLiteral("Проверьте контрольную ленту"))) << hook.texts().join('|').toStdString();
    EXPECT_FALSE(hook.contains(kOffer));
    EXPECT_EQ(fake->calls.count(QStringLiteral("beginReceipt(1)")), 0);
    EXPECT_EQ(owed(), QList<int>{sale});

    ASSERT_EQ(till->sale().id(), sale);
    hook.answer(MsgResult::No); // "the receipt is on the tape?": it is not
    till->btnKassaClick();
    EXPECT_EQ(fake->calls.count(QStringLiteral("endReceipt()")), 1);
    EXPECT_TRUE(owed().isEmpty());
}

// The till's connection cut right after its F9 committed, at each request it
// sends from then on to the end of the receipt: the sale is stored once and
// posted, its receipt printed or owed and the next F9 prints it, nothing is
// said in the engine's words, and the next scan starts the next sale. Then
// once with the server unreachable until the till is started again, which
// offers the receipt.
TEST_F(OwedReceiptTest, AnF9CutOffAfterItsCommitKeepsItsReceiptAndTheTillSellsOn) {
    LV_SERVER_ONLY();
    // Paint enough for every sale of the test.
    openingStock(10, w1, paint, 100, 180, 0, QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0)));
    fiscal::RecordingMercury* fake = onRecordingRegister();
    cashierAnswers(200);
    hook.setDefaultAnswer(MsgResult::Yes);
    open();
    QTimer* printTimer = till->findChild<QTimer*>(QStringLiteral("TimerPrintChek"));
    ASSERT_TRUE(printTimer);
    const auto printIfAsked = [&] {
        return printTimer->isActive() ? escapedFrom([&] { till->TimerPrintChekTimer(); }) : QString();
    };
    // The program closed and started again (its register's driver freed and
    // made anew: the register keeps its receipts).
    const auto restart = [&] {
        const std::optional<fiscal::ClosedReceipt> kept = fake->last;
        till.reset();
        fake = onRecordingRegister();
        fake->last = kept;
        open();
        printTimer = till->findChild<QTimer*>(QStringLiteral("TimerPrintChek"));
    };
    // A new sale the cashier scans; a till stuck on its last sale is started again.
    int stuck = 0;
    const auto scanNewSale = [&] {
        scan(kPaintCode);
        if (till->sale().isNew() && till->linesGrid()->rows()->rowCount() == 1)
            return;
        ++stuck;
        ADD_FAILURE() << "the scan started no new sale: " << till->searchResult()->text().toStdString();
        restart();
        scan(kPaintCode);
    };

    int tries = 0, lost = 0;
    for (int nth = 1; nth <= 80; ++nth) {
        SCOPED_TRACE(nth);
        scanNewSale();
        ASSERT_TRUE(till->sale().isNew());
        const int stored = rowCount(QStringLiteral("tDocRaschod"));
        const int receipts = fake->last->number;
        hook.clear();
        QStringList escaped;
        till->btnKassaClick();
        bool fired = false;
        {
            CutAfterCommit cut(nth, false, folder.location());
            escaped << escapedFrom([&] { till->TimerProvDocTimer(); }) << printIfAsked();
            fired = cut.fired();
        }
        if (!fired)
            break; // the whole F9 ran before that request
        ++tries;
        ASSERT_EQ(rowCount(QStringLiteral("tDocRaschod")), stored + 1) << "stored once";
        const int sale = db::scalar(QStringLiteral("SELECT MAX(ID) FROM tDocRaschod")).toInt();
        EXPECT_TRUE(isPosted(kind::Raschod, sale));
        EXPECT_EQ(till->sale().id(), sale);
        EXPECT_TRUE(till->isReadOnly());
        const bool printedAtOnce = fake->last->number == receipts + 1;
        EXPECT_EQ(till->kassaButton()->isEnabled(), !printedAtOnce) << "КАССА prints the receipt owed";

        // The cashier's next F9.
        escaped << escapedFrom([&] { till->btnKassaClick(); }) << printIfAsked();
        const bool printed = fake->last->number == receipts + 1;
        if (!printed && !owed().contains(sale))
            ++lost;
        EXPECT_TRUE(printed) << "the receipt printed by the next F9";
        EXPECT_DOUBLE_EQ(fake->last->total, 250);
        EXPECT_TRUE(owed().isEmpty());
        escaped.removeAll(QString());
        EXPECT_TRUE(escaped.isEmpty()) << escaped.join('|').toStdString();
        for (const QString& t : hook.texts())
            EXPECT_FALSE(engineWords(t)) << t.toStdString();
    }
    EXPECT_GE(tries, 5);
    EXPECT_EQ(lost, 0) << "receipts lost in " << lost << " of " << tries << " cut F9s";
    EXPECT_EQ(stuck, 0) << "stuck after " << stuck << " of " << tries;

    // The server unreachable from the first request after the commit until
    // the till is started again.
    scanNewSale();
    const int receipts = fake->last->number;
    hook.clear();
    till->btnKassaClick();
    QStringList escaped;
    {
        CutAfterCommit cut(1, true, folder.location());
        escaped << escapedFrom([&] { till->TimerProvDocTimer(); }) << printIfAsked();
        ASSERT_TRUE(cut.fired());
        EXPECT_TRUE(hook.contains(QStringLiteral("сохранена и проведена"))) << hook.texts().join('|').toStdString();
        EXPECT_TRUE(till->isReadOnly());
        EXPECT_TRUE(till->kassaButton()->isEnabled());
        EXPECT_TRUE(till->searchResult()->text().contains(QStringLiteral("не напечатан")));
    }
    escaped.removeAll(QString());
    EXPECT_TRUE(escaped.isEmpty()) << escaped.join('|').toStdString();
    for (const QString& t : hook.texts())
        EXPECT_FALSE(engineWords(t)) << t.toStdString();
    const int sale = db::scalar(QStringLiteral("SELECT MAX(ID) FROM tDocRaschod")).toInt();
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_EQ(owed(), QList<int>{sale});
    EXPECT_EQ(fake->last->number, receipts);
    hook.clear();
    restart();
    EXPECT_TRUE(hook.contains(kOwedAtStart)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(hook.contains(kOffer));
    EXPECT_EQ(fake->last->number, receipts + 1);
    EXPECT_TRUE(owed().isEmpty());
}

} // namespace
