#include "cashdesk/fiscal/VirtualRegister.h"
#include "cashdesk/fiscal/VirtualDrivers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

class VirtualRegisterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QDateTime now{QDate(2026, 12, 12), QTime(10, 30)};

    std::unique_ptr<VirtualRegister> open() {
        auto r = std::make_unique<VirtualRegister>(dir.path());
        r->clock = [this] { return now; };
        return r;
    }
    QString tape() const {
        QFile f(dir.path() + QStringLiteral("/FiscalTape.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // One receipt of `lines` sales at 10,00 paid with `cash`.
    static void sell(VirtualRegister& r, int lines, double cash) {
        ASSERT_EQ(r.beginReceipt(), 0);
        for (int i = 0; i < lines; ++i)
            ASSERT_EQ(r.sale(-1, QStringLiteral("A%1").arg(i), 10.0, 1, 1 + i % 2, 1, QStringLiteral("шт")), 0);
        ASSERT_EQ(r.payment(-1, cash), 0);
        ASSERT_EQ(r.closeReceipt(), 0);
    }
};

TEST_F(VirtualRegisterTest, ShiftOpenXAndZReportsOnTheTape) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    EXPECT_EQ(r->zReport(), VirtualRegister::ShiftClosed) << "a Z report on a closed shift is refused";
    ASSERT_EQ(r->registerCashier(7, QStringLiteral("Иванова А.П.")), 0);
    EXPECT_TRUE(r->shiftOpen());
    EXPECT_EQ(r->shiftNumber(), 1);
    EXPECT_EQ(r->openShift(), VirtualRegister::ShiftOpen) << "an open shift is not opened twice";

    sell(*r, 2, 20.0);
    sell(*r, 1, 50.0);
    EXPECT_EQ(r->receiptsInShift(), 2);
    EXPECT_EQ(r->shiftSalesCents(), 3000);
    ASSERT_EQ(r->xReport(), 0);
    EXPECT_TRUE(r->shiftOpen()) << "the X report leaves the shift open";
    ASSERT_EQ(r->zReport(), 0);
    EXPECT_FALSE(r->shiftOpen());
    EXPECT_EQ(r->grandTotalCents(), 3000);

    const QString t = tape();
    EXPECT_TRUE(t.contains(QStringLiteral("ОТКРЫТИЕ СМЕНЫ")));
    EXPECT_TRUE(t.contains(QStringLiteral("X-ОТЧЕТ")));
    EXPECT_TRUE(t.contains(QStringLiteral("Z-ОТЧЕТ")));
    EXPECT_TRUE(t.contains(QStringLiteral("СМЕНА ЗАКРЫТА")));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ПРОДАЖИ"), QStringLiteral("30,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("  ОТДЕЛ 1"), QStringLiteral("20,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("КАССИР"), QStringLiteral("Иванова А.П."))));
}

TEST_F(VirtualRegisterTest, CountersSurviveARestart) {
    {
        auto r = open();
        ASSERT_EQ(r->connect(), 0);
        sell(*r, 1, 10.0);
        sell(*r, 3, 30.0);
    }
    auto r = open();
    EXPECT_TRUE(r->shiftOpen()) << "the first receipt opened the shift";
    EXPECT_EQ(r->nextReceiptNumber(), 3);
    EXPECT_EQ(r->receiptsInShift(), 2);
    EXPECT_EQ(r->shiftSalesCents(), 4000);
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->zReport(), 0);
    sell(*r, 1, 10.0);
    EXPECT_EQ(r->shiftNumber(), 2);
    EXPECT_EQ(r->receiptsInShift(), 1);
    EXPECT_EQ(r->grandTotalCents(), 5000);
}

TEST_F(VirtualRegisterTest, PaperOutStopsAReceiptThatIsThenCancelled) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 5.0, 2, 1, 0, {}), 0);
    r->setPaperOut(true);
    EXPECT_EQ(r->payment(-1, 10.0), VirtualRegister::PaperOut);
    EXPECT_EQ(r->errorText(), QStringLiteral("Нет бумаги"));
    EXPECT_TRUE(r->receiptOpen());
    EXPECT_EQ(r->cancelReceipt(), 0);
    EXPECT_FALSE(r->receiptOpen());
    EXPECT_EQ(r->receiptsInShift(), 0);
    EXPECT_EQ(r->shiftSalesCents(), 0);
    EXPECT_TRUE(tape().contains(QStringLiteral("ЧЕК АННУЛИРОВАН")));
    r->setPaperOut(false);
    sell(*r, 1, 10.0);
    EXPECT_EQ(r->nextReceiptNumber(), 2) << "a cancelled receipt takes no number";
}

TEST_F(VirtualRegisterTest, NotConnectedAndShortPaymentAreRefused) {
    auto r = open();
    r->setNotConnected(true);
    EXPECT_EQ(r->connect(), VirtualRegister::NotConnected);
    EXPECT_EQ(r->beginReceipt(), VirtualRegister::NotConnected);
    r->setNotConnected(false);
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 10.0, 3, 1, 0, {}), 0);
    ASSERT_EQ(r->discount(-1, 1.5), 0);
    EXPECT_EQ(r->receiptTotalCents(), 2850);
    ASSERT_EQ(r->payment(-1, 28.0), 0);
    EXPECT_EQ(r->closeReceipt(), VirtualRegister::NotEnoughCash);
    EXPECT_EQ(r->discount(-1, 100.0), VirtualRegister::BadArgument) << "a discount above the line";
}

TEST_F(VirtualRegisterTest, TaxTotalIsTheTaxInsideTheGroupsSales) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 120.0, 1, 1, 1, {}), 0); // group 1: 20 %
    ASSERT_EQ(r->sale(-1, QString(), 55.0, 2, 1, 2, {}), 0);  // group 2: 10 %
    ASSERT_EQ(r->payment(-1, 230.0), 0);
    ASSERT_EQ(r->taxTotal(-1, 1), 0);
    ASSERT_EQ(r->taxTotal(-1, 2), 0);
    ASSERT_EQ(r->closeReceipt(), 0);
    const QString t = tape();
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("НДС 20% (НГ 1)"), QStringLiteral("20,00")))) << t.toStdString();
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("НДС 10% (НГ 2)"), QStringLiteral("10,00"))));
}

TEST(TapeMoney, GroupsThousandsAndKeepsKopecks) {
    EXPECT_EQ(tapeMoney(123456789), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(tapeMoney(-5), QStringLiteral("-0,05"));
    EXPECT_EQ(tapeMoney(100000), QStringLiteral("1 000,00"));
}

TEST_F(VirtualRegisterTest, BothSurfacesPrintOneReceiptEach) {
    auto reg = virtualRegisterAt(dir.path());
    reg->clock = [this] { return now; };
    VirtualMercury m(reg);
    m.connectDevice();
    ASSERT_TRUE(m.active());
    m.registerCashier(1, QStringLiteral("Администратор"), m.cashierMode());
    EXPECT_EQ(m.shiftState(), 1);
    m.beginReceipt(1);
    m.storedHeaderLine(1, 0, 0, 0);
    m.receiptNumberField(0, 0, 1);
    m.dateTimeField(0, 26, 1);
    m.textLine(QStringLiteral("Хлеб"), 0, 0, 2);
    m.item({0, 30.0, 1, QStringLiteral("12"), 15, 1, 0, QStringLiteral("шт"), 3});
    m.item({2, -5.0, 1, QStringLiteral("12"), 0, 0, 0, {}, 4});
    m.payment(50.0, 5);
    m.change(6);
    m.endReceipt();
    EXPECT_THROW(m.item({0, 1.0, 1, {}, 1, 0, 0, {}, 0}), FiscalError) << "no receipt is open";

    VirtualAtol a(reg);
    a.setDeviceEnabled(true);
    ASSERT_EQ(a.portError(), 0);
    ASSERT_EQ(a.readDeviceState(), 0);
    EXPECT_EQ(a.serialNumber(), QStringLiteral("VR-000001"));
    a.setMode(1);
    ASSERT_EQ(a.enterMode(), 0);
    a.setCheckType(1);
    ASSERT_EQ(a.openReceipt(), 0);
    EXPECT_EQ(a.receiptOpen(), 1);
    a.setName(QStringLiteral("Молоко"));
    a.setPrice(60.0);
    a.setQuantity(2);
    a.setDepartment(2);
    ASSERT_EQ(a.registerSale(), 0);
    a.setSumm(20.0);
    a.setDestination(1);
    ASSERT_EQ(a.lineDiscount(), 0);
    a.setSumm(100.0);
    a.setTypeClose(0);
    ASSERT_EQ(a.closeReceiptWithChange(), 0);
    EXPECT_EQ(a.checkAfterReceipt(), 0);

    a.setMode(3);
    ASSERT_EQ(a.enterMode(), 0);
    a.setReportType(1);
    ASSERT_EQ(a.printReport(), 0);
    EXPECT_EQ(m.shiftState(), -1);
    EXPECT_THROW(m.zReport(), FiscalError) << "the shift is closed now";

    const QString t = tape();
    EXPECT_TRUE(t.contains(QStringLiteral("ЧЕК № 0001"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("ЧЕК № 0002")));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("СДАЧА"), QStringLiteral("10,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=40,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=100,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ПРОДАЖИ"), QStringLiteral("140,00"))));
}

} // namespace
