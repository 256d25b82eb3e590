/*
 * Pins down the exact calls a receipt makes on each of the two drivers, using recorders that note
 * a call and can be told to fail at a given one. One sale of bread and cheese feeds
 * PrintChekMercury(), which lays out numbered lines, and PrintChekAtol(), which sets properties
 * and then runs operations. The golden lists serve twice: as the expected full receipt and as the
 * source of the failure tests, which break the receipt at one step after another. The remaining
 * tests cover the rules beneath: quantity scaling, tax groups, departments, line pricing and
 * loading a sale from the database.
 */
#include "cashdesk/fiscal/FiscalReceipt.h"
#include "cashdesk/fiscal/RecordingDrivers.h"
#include "cashdesk/fiscal/VirtualRegister.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

// Bread: 3 at 90,00 after a discount of 30,00, department 2. Cheese: 0,25 kg
// at 400,00, department 3. A sale at 10 %, total 370,00.
SaleForReceipt breadAndCheese(double percent = 10) {
    SaleForReceipt s;
    s.saleId = 5;
    s.total = 370;
    s.discountPercent = percent;
    // The sum is what is left after the discount: 90 × 3 = 270, with the 30 kept beside it. The
    // undiscounted price is (270 + 30) / 3 = 100, the figure the golden lists expect.
    s.lines.push_back({1, QStringLiteral("K1"), QStringLiteral("Хлеб"), 90, 3, 270, 30, QStringLiteral("шт"), 2, 10});
    s.lines.push_back({2, QStringLiteral("K2"), QStringLiteral("Сыр"), 400, 0.25, 100, 0, QStringLiteral("кг"), 3, 20});
    return s;
}

ReceiptSettings groupTwoForDepartmentTwo(bool taxTotals, int otdel = 0) {
    ReceiptSettings s;
    // Slot 1 holds department 2, and groups count from 1, so bread falls into group 2. Cheese, of
    // department 3, matches no slot and gets group 0.
    s.nalGroups = {0, 2, 0, 0};
    s.printTaxTotals = taxTotals;
    // 0 leaves each line in its goods' department; another value sends the lines to that
    // department.
    s.otdelIndex = otdel;
    return s;
}

const QStringList kHeader{"storedSetting(16)",
                          "storedSetting(17)",
                          "storedSetting(18)",
                          "storedSetting(19)",
                          "storedHeaderLine(1, 0, 0, 0)",
                          "storedHeaderLine(2, 0, 0, 1)",
                          "storedHeaderLine(3, 0, 0, 2)",
                          "storedHeaderLine(4, 0, 0, 3)",
                          "receiptNumberField(0, 0, 4)",
                          "dateTimeField(0, 31, 4)",
                          "cashierField(0, 0, 5)",
                          "serialNumberField(0, 0, 6)",
                          "taxpayerField(0, 31, 6)",
                          "operationField(2, 0, 0, 7)"};

QStringList mercuryGolden() {
    // Bread goes out at its full price of 100 and its discount as a second item of kind 2 for -30.
    // The cheese's 0.25 is sent as 25 with 2 decimals. Cash of 400 against 370 brings the change
    // line, and the tax total is printed for group 2 alone, the one mapped group in the sale.
    return QStringList{"beginReceipt(1)"} + kHeader +
           QStringList{"textLine(\"Хлеб\", 0, 0, 8)",
                       "item(0, 100, 2, \"K1\", 3, 0, 2, \"шт\", 9)",
                       "item(2, -30, 2, \"K1\", 0, 0, 2, \"\", 10)",
                       "textLine(\"Сыр\", 0, 0, 11)",
                       "item(0, 400, 3, \"K2\", 25, 2, 0, \"кг\", 12)",
                       "subtotal(13)",
                       "payment(400, 14)",
                       "change(15)",
                       "taxTotal(2, 16)",
                       "endReceipt()",
                       "openDrawer()"};
}

TEST(MercuryReceipt, GoldenReceiptWithDiscountChangeAndTaxTotals) {
    RecordingMercury d;
    // Without this the receipt is refused before its first call.
    d.isActive = true;
    const ReceiptOutcome out = PrintChekMercury(d, breadAndCheese(), 400, groupTwoForDepartmentTwo(true), true);
    EXPECT_TRUE(out.printed);
    EXPECT_EQ(d.calls, mercuryGolden());
}

TEST(MercuryReceipt, ExactCashNoTaxTotalsAndAForcedDepartment) {
    RecordingMercury d;
    d.isActive = true;
    // Cash equal to the total leaves out the change line, and the two flags leave out the tax
    // total and the drawer.
    ASSERT_TRUE(PrintChekMercury(d, breadAndCheese(), 370, groupTwoForDepartmentTwo(false, 3), false).printed);
    // Every line goes to department 3; the tax group still follows the goods' own department.
    EXPECT_EQ(d.calls, (QStringList{"beginReceipt(1)"} + kHeader +
                        QStringList{"textLine(\"Хлеб\", 0, 0, 8)", "item(0, 100, 3, \"K1\", 3, 0, 2, \"шт\", 9)",
                                    "item(2, -30, 3, \"K1\", 0, 0, 2, \"\", 10)", "textLine(\"Сыр\", 0, 0, 11)",
                                    "item(0, 400, 3, \"K2\", 25, 2, 0, \"кг\", 12)", "subtotal(13)", "payment(370, 14)",
                                    "endReceipt()"}));
}

TEST(MercuryReceipt, ALineDiscountOfASaleAtNoPercentGoesAtItsOwnPrice) {
    RecordingMercury d;
    d.isActive = true;
    ASSERT_TRUE(PrintChekMercury(d, breadAndCheese(0), 370, {}, false).printed);
    // At 0 percent the line goes at 90, its price after the discount, with no item of kind 2; at
    // 10 percent the same line went at 100 with -30.
    EXPECT_TRUE(d.calls.contains("item(0, 90, 2, \"K1\", 3, 0, 0, \"шт\", 9)")) << d.calls.join('\n').toStdString();
    EXPECT_FALSE(d.calls.join('\n').contains("item(2,"));
}

TEST(MercuryReceipt, TheRegistersOwnHeaderReplacesTheFourLines) {
    RecordingMercury d;
    d.isActive = true;
    // With setting 17 on, a second round of reads follows and printStoredHeader() takes the place
    // of the four header lines.
    d.settings = {{17, true}, {22, false}};
    ASSERT_TRUE(PrintChekMercury(d, breadAndCheese(), 370, {}, false).printed);
    // Counting starts at 1 to skip beginReceipt(1).
    EXPECT_EQ(d.calls.mid(1, 8),
              (QStringList{"storedSetting(16)", "storedSetting(17)", "storedSetting(18)", "storedSetting(19)",
                           "storedSetting(16)", "storedSetting(17)", "storedSetting(21)", "printStoredHeader()"}));
    EXPECT_EQ(d.calls.at(9), "receiptNumberField(0, 0, 0)") << "the register's header takes no line of ours";

    RecordingMercury old;
    old.isActive = true;
    old.firmware = 700;
    ASSERT_TRUE(PrintChekMercury(old, breadAndCheese(), 370, {}, false).printed);
    EXPECT_EQ(old.calls.at(1), "storedHeaderLine(1, 0, 0, 0)") << "older firmware: the four lines, no settings read";
}

TEST(MercuryReceipt, ARefusalAtAnyStepAbortsTheReceiptAndKeepsTheDrawerShut) {
    // Takes the printed receipt as a script: for each step the driver fails there, and the calls
    // must be the script up to and including that step, then abortReceipt(). The bounds leave out
    // the first entry, checked separately below, and the last, openDrawer(), which comes after the
    // receipt has ended.
    const QStringList golden = mercuryGolden();
    // Every printing call after the receipt was begun, by name and occurrence.
    for (int i = 1; i < golden.size() - 1; ++i) {
        const QString op = golden[i].left(golden[i].indexOf('('));
        int nth = 0;
        // The recorder fails a call by name and occurrence, so repeats are counted up to this
        // step. The bread's discount is the second item call, which gives "item" and 2.
        for (int k = 0; k <= i; ++k)
            nth += golden[k].startsWith(op + '(') ? 1 : 0;
        RecordingMercury d;
        d.isActive = true;
        d.failAt(op, nth, QStringLiteral("Нет бумаги"));
        const ReceiptOutcome out = PrintChekMercury(d, breadAndCheese(), 400, groupTwoForDepartmentTwo(true), true);
        EXPECT_FALSE(out.printed) << golden[i].toStdString();
        EXPECT_EQ(out.error, QStringLiteral("Нет бумаги"));
        EXPECT_EQ(d.calls, golden.mid(0, i + 1) + QStringList{"abortReceipt()"}) << golden[i].toStdString();
    }
    RecordingMercury d;
    d.isActive = true;
    d.failAt("beginReceipt");
    EXPECT_FALSE(PrintChekMercury(d, breadAndCheese(), 400, {}, true).printed);
    EXPECT_EQ(d.calls, QStringList{"beginReceipt(1)"}) << "nothing begun, nothing to abort";
}

TEST(MercuryReceipt, NothingIsSentWhenNotConnectedOrWithoutLines) {
    RecordingMercury d;
    EXPECT_FALSE(PrintChekMercury(d, breadAndCheese(), 400, {}, true).printed);
    // The same recorder is used again, so the final check covers both refusals: not connected, and
    // connected with no lines.
    d.isActive = true;
    EXPECT_FALSE(PrintChekMercury(d, SaleForReceipt{}, 400, {}, true).printed);
    EXPECT_TRUE(d.calls.isEmpty());
}

QStringList atolGolden(bool change) {
    // A property shows as Name=value and an operation ends in "()". The order matters because an
    // operation works on the properties set before it: the bread's discount needs Summ and
    // Destination in place before lineDiscount().
    QStringList c{"Password=\"pw\"",
                  "Mode=1",
                  "enterMode()",
                  "CheckType=1",
                  "openReceipt()",
                  "Name=\"Хлеб\"",
                  "Price=100",
                  "Quantity=3",
                  "Department=2",
                  "AdvancedRegistration=true",
                  "registerSale()",
                  "Summ=30",
                  "Destination=1",
                  "lineDiscount()",
                  "Name=\"Сыр\"",
                  "Price=400",
                  "Quantity=0.25",
                  "Department=3",
                  "AdvancedRegistration=true",
                  "registerSale()"};
    // More cash than the total closes with one operation that is given the 400. An exact sum is
    // paid by exactPayment() and closed by a separate closeReceipt().
    if (change)
        c << "Summ=400"
          << "TypeClose=0"
          << "closeReceiptWithChange()";
    else
        c << "Summ=370"
          << "TypeClose=0"
          << "exactPayment()"
          << "closeReceipt()";
    return c << "checkAfterReceipt()"
             << "openDrawer()";
}

TEST(AtolReceipt, GoldenReceiptsWithAndWithoutChange) {
    for (const bool change : {true, false}) {
        RecordingAtol d;
        // Tax totals are asked for here as well, yet the golden list has no call for them on this
        // driver.
        const ReceiptOutcome out = PrintChekAtol(d, breadAndCheese(), change ? 400 : 370, QStringLiteral("pw"),
                                                 groupTwoForDepartmentTwo(true), true);
        EXPECT_TRUE(out.printed);
        EXPECT_EQ(d.calls, atolGolden(change)) << "change " << change;
    }
}

TEST(AtolReceipt, AReceiptLeftOpenIsCancelledFirstAndAFailureThereStopsAll) {
    RecordingAtol d;
    d.openReceiptFlag = 1;
    // Only the first cancel is made to fail, with code 3. The second one is the cleanup after the
    // failure, and neither the password nor the mode is sent in between.
    d.resultAt("cancelReceipt", 3, 1);
    const ReceiptOutcome out = PrintChekAtol(d, breadAndCheese(), 370, {}, {}, false);
    EXPECT_FALSE(out.printed);
    EXPECT_EQ(out.error, QStringLiteral("Ошибка при формировании чека!"));
    EXPECT_EQ(d.calls, (QStringList{"cancelReceipt()", "cancelReceipt()", "checkAfterReceipt()"}));
}

TEST(AtolReceipt, AFailedStepCancelsTheReceiptOnce) {
    const QStringList golden = atolGolden(true);
    // The last two entries, checkAfterReceipt() and openDrawer(), are left out because they run
    // after a failure too.
    for (int i = 0; i < golden.size() - 2; ++i) {
        // Setting a property returns no code, so just the operations can be made to fail.
        if (!golden[i].endsWith("()"))
            continue;
        const QString op = golden[i].chopped(2);
        int nth = 0;
        // Operations carry no arguments, so equal entries are repeats of one operation: the
        // cheese's registerSale() is counted as the second.
        for (int k = 0; k <= i; ++k)
            nth += golden[k] == golden[i] ? 1 : 0;
        RecordingAtol d;
        d.resultAt(op, 7, nth);
        const ReceiptOutcome out =
            PrintChekAtol(d, breadAndCheese(), 400, QStringLiteral("pw"), groupTwoForDepartmentTwo(true), true);
        EXPECT_FALSE(out.printed) << op.toStdString();
        // Unlike the other driver, the drawer still opens after a failed receipt, as the cash may
        // already be in hand.
        EXPECT_EQ(d.calls,
                  (golden.mid(0, i + 1) + QStringList{"cancelReceipt()", "checkAfterReceipt()", "openDrawer()"}))
            << golden[i].toStdString();
    }
}

TEST(ReceiptRules, QuantitiesScaleToAWholeNumberAndItsDecimals) {
    // The value is the quantity times ten to the number of decimals, with as few decimals as it
    // needs and no more than 3. So 1.5 becomes 15 and 1, while 1.2345 comes to 1234 and 3, the
    // rest being dropped.
    const struct {
        double q;
        qint64 value;
        int decimals;
    } cases[] = {{2, 2, 0}, {1.5, 15, 1}, {0.25, 25, 2}, {0.3333, 333, 3}, {1.2345, 1234, 3}, {0.1, 1, 1}};
    for (const auto& c : cases) {
        const ScaledQuantity s = ScaleQuantity(c.q);
        EXPECT_EQ(s.value, c.value) << c.q;
        EXPECT_EQ(s.decimals, c.decimals) << c.q;
    }
}

TEST(ReceiptRules, TaxGroupsFollowTheMappedDepartments) {
    ReceiptSettings s;
    // Department 5 stands in slots 1 and 2, so the lower group, 2, is taken; department 2 in slot
    // 3 gives group 4.
    s.nalGroups = {0, 5, 5, 2};
    EXPECT_EQ(GetNalGroupIndex(5, s), 2) << "the first group mapped";
    EXPECT_EQ(GetNalGroupIndex(2, s), 4);
    EXPECT_EQ(GetNalGroupIndex(0, s), 0) << "an unmapped group (0) never matches a department of 0";
    EXPECT_EQ(GetNalGroupIndex(7, s), 0);
    // A line that names no department is printed in department 1, not 0.
    ReceiptLine noDepartment;
    EXPECT_EQ(receiptDepartment(noDepartment, s), 1);
}

TEST(ReceiptRules, EveryLineComesToItsSumOnTheRegister) {
    // A 7 % card: 99,99 × 1 carries the rounding (93,10, discount 6,89);
    // 3 units whose discount does not split evenly into kopecks per unit.
    const ReceiptLine lines[] = {
        {1, {}, {}, 93.10, 1, 93.10, 6.89, {}, 1, 0},
        {2, {}, {}, 9.30, 3, 27.90, 2.10, {}, 1, 0},
        {3, {}, {}, 9.6667, 3, 29.00, 1.00, {}, 1, 0},
        {4, {}, {}, 90, 3, 270, 30, {}, 1, 0},
    };
    for (const ReceiptLine& l : lines) {
        const LinePricing p = receiptPricing(l, 7);
        EXPECT_EQ(toCents(p.price * l.quantity) - toCents(p.discount), toCents(l.sum)) << l.lineId;
    }
    EXPECT_DOUBLE_EQ(receiptPricing(lines[0], 7).price, 99.99);
    EXPECT_DOUBLE_EQ(receiptPricing(lines[0], 7).discount, 6.89);
}

class SaleLines : public lv::test::DbTest {};

TEST_F(SaleLines, GoodsAndProducedItemsInLineOrder) {
    lv::test::Builder b;
    const int kg = b.unit(QStringLiteral("кг"));
    const int cheese = b.goods(QStringLiteral("Сыр"), {{"kasOtdel", 3}, {"id_bas_ei", kg}, {"ndsStavka", 10}});
    const int cake = b.goods(QStringLiteral("Торт"), {{"kasOtdel", 4}});
    const int order = b.productionOrder(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), 1, 1);
    const int item = b.orderItem(order, cake, QStringLiteral("Торт «Наполеон»"), 1);
    // The final 1 in the second line marks it as a produced item, so its id is that of the order
    // item and not of the goods.
    const int sale = b.sale(QDateTime(QDate(2026, 12, 12), QTime(10, 0)), 1, 1,
                            {{cheese, 0.5, 380}, {item, 1, 700, 0, 1}}, {{"ProcentSk", 5}});
    // Sets the line discount directly, for the goods line alone. The total stays 0.5 × 380 + 700 =
    // 890, as the line sums are not touched.
    lv::db::exec(QStringLiteral("UPDATE tTabRaschod SET sum_skd=10 WHERE id_doc=%1 AND vid_tov=0").arg(sale));

    const SaleForReceipt s = loadSaleForReceipt(sale);
    EXPECT_DOUBLE_EQ(s.total, 890);
    EXPECT_DOUBLE_EQ(s.discountPercent, 5);
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].name, QStringLiteral("Сыр"));
    EXPECT_EQ(s.lines[0].unit, QStringLiteral("кг"));
    EXPECT_EQ(s.lines[0].department, 3);
    EXPECT_DOUBLE_EQ(s.lines[0].discount, 10);
    // The name comes from the order item, while the department below comes from the cake it was
    // made from.
    EXPECT_EQ(s.lines[1].name, QStringLiteral("Торт «Наполеон»"));
    EXPECT_EQ(s.lines[1].department, 4) << "a produced item is taxed and placed as its base goods";
    EXPECT_DOUBLE_EQ(s.lines[1].quantity, 1);
}

} // namespace
