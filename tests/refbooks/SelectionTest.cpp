// The selection convention: what pickers write into the asking window's
// control, and the multiple choice of goods through tTmpSELECT.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "refbooks/SelectionBuilder.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::refbooks;

namespace {

// Follows a choice from the picker back to the window that asked for it. A single choice goes
// through deliverSelection, which sets the control's tag and text and then runs the handler given
// to onSelection. For a multiple choice SelectionBuilder gathers rows in tTmpSELECT under one
// code; that code is delivered with the text kMultySelect, and the handler calls takeOverSelection
// to move the rows into its own table. The asking window's wishes travel in the global
// gSelContext, which the tests fill before making a builder and SetUp clears.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override { gSelContext = TSelContext{}; }
    // Declared first, so the folder is set up before the builder and the hook and outlives them
    // both.
    test::TestProgramFolder folder;
    test::Builder b;
    test::MessageHook hook;
};

TEST_F(SelectionTest, DeliveringWritesTagAndTextAndRunsTheHandlerOnce) {
    QLineEdit edit;
    QLabel label;
    int calls = 0;
    int seenTag = 0;
    QString seenText;
    onSelection(&edit, [&](int tag, const QString& text) {
        ++calls;
        // The handler sees the choice in place.
        seenTag = shell::tagOf(&edit);
        // Tag and text are read from the control and not from the arguments, which shows that both
        // were written before the handler ran.
        seenText = edit.text();
        EXPECT_EQ(tag, seenTag);
        EXPECT_EQ(text, seenText);
    });
    // A single element, a group (minus its ID), and "all".
    struct Case {
        int tag;
        QString text;
    };
    for (const Case& c : {Case{12, "Склад 1"}, Case{-7, "Молочные"}, Case{0, "По всем"}}) {
        calls = 0;
        ASSERT_TRUE(deliverSelection(&edit, c.tag, c.text));
        // Exactly one call: writing the tag and the text are two steps, and neither may run the
        // handler on its own.
        EXPECT_EQ(calls, 1) << c.tag;
        EXPECT_EQ(seenTag, c.tag);
        EXPECT_EQ(seenText, c.text);
    }
    // The same text again (two elements of one name): the handler still
    // runs once and sees the new ID, and those who watch the text hear of it.
    calls = 0;
    int textChanges = 0;
    // The edit already holds "По всем" from the last case. QLineEdit does not emit textChanged
    // when the same text is set again, so the delivery has to see to the signal itself, and just
    // once.
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++textChanges; });
    ASSERT_TRUE(deliverSelection(&edit, 13, "По всем"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenTag, 13);
    EXPECT_EQ(textChanges, 1);

    // A static text works the same; other controls get nothing.
    ASSERT_TRUE(deliverSelection(&label, 5, "Проект"));
    EXPECT_EQ(shell::tagOf(&label), 5);
    EXPECT_EQ(label.text(), "Проект");
    QPushButton button;
    EXPECT_FALSE(deliverSelection(&button, 5, "x"));
    // A refused control must not be left half written, so its tag has to stay 0.
    EXPECT_EQ(shell::tagOf(&button), 0);
    EXPECT_FALSE(deliverSelection(nullptr, 5, "x"));
}

// A control has one handler at a time: a later onSelection replaces the earlier one. Detaching
// stops the calls, but a delivery still writes the tag and the text.
TEST_F(SelectionTest, TheHandlerIsReplacedAndDetached) {
    QLineEdit edit;
    int first = 0, second = 0;
    onSelection(&edit, [&](int, const QString&) { ++first; });
    onSelection(&edit, [&](int, const QString&) { ++second; });
    deliverSelection(&edit, 1, "a");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    detachSelection(&edit);
    EXPECT_FALSE(hasSelectionHandler(&edit));
    deliverSelection(&edit, 2, "b");
    EXPECT_EQ(second, 1);
    EXPECT_EQ(edit.text(), "b");
}

// The code can be read before any row exists, but it is not reserved yet. It may change when the
// first row is added.
TEST_F(SelectionTest, FirstCodeOfAnEmptyBufferIsOne) {
    SelectionBuilder s(gSelContext, 0);
    EXPECT_EQ(s.code(), 1);
}

// Each row: what the asking window set in the context, and what the picker
// must write for goods of a purchase price (sale type 150 for the receipt's
// extra value).
struct PriceCase {
    // Also becomes part of the test's name, for which GoogleTest does not accept spaces or
    // punctuation.
    const char* name;
    double price;
    int typeCena; // 0: no price type
    double procent;
    // When 0, the row gets a VAT rate of 0 even though the goods carry 20 %.
    int useNds;
    // Decides how the tax is worked out of a sum of 120 at 20 %: inside it, 120 x 20 / 120 = 20;
    // on top of it, 120 x 20 / 100 = 24. The sum in the row stays 120 both ways.
    int ndsInSumma;
    int modeDop;
    bool noDiscount;
    // Any value but 1 also makes the test ask for the quantity; with 1 the question is skipped.
    double kolvo;
    // An empty value means that the column must be NULL, which is not the same as a price of 0.
    QVariant cena, summa;
    double ndsSumma;
    QVariant dop;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of PriceCase. A
// failure then shows the case's name instead of raw bytes.
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectionPricing : public SelectionTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(SelectionPricing, RowIsPricedFromTheContext) {
    const PriceCase& p = GetParam();
    const int buy = b.priceType("Закупочная");
    const int sale = b.priceType("Розничная");
    const int goods = b.goods("Молоко", {{"ndsStavka", 20.0}, {"no_skidka", p.noDiscount ? 1 : 0}});
    const QDateTime day(QDate(2024, 3, 15), QTime(10, 0));
    // Both prices start a day before the date in the context, so they are in force on it.
    b.price(goods, buy, day.addDays(-1), p.price);
    b.price(goods, sale, day.addDays(-1), 150);
    // The receipt case takes its planned price of 150 from this default sale type of the user.
    test::setUserDefault(gUser.ID, defopt::TypeCenaRaschod, sale);

    // The values are given by position. Several are plain numbers, so two of them swapped would
    // still compile.
    gSelContext = {0, p.typeCena ? buy : 0, p.procent, p.useNds, p.ndsInSumma, day, p.modeDop};
    SelectionBuilder s(gSelContext, sale);
    // Queued under the same condition that makes add ask, so an answer is there exactly when it is
    // needed.
    if (p.kolvo != 1)
        hook.answerInput(QString::number(p.kolvo).replace('.', ','));
    ASSERT_EQ(s.add(goods, p.kolvo != 1), SelectionBuilder::AddResult::Added);
    const auto rows = readSelection(s.code());
    ASSERT_EQ(rows.size(), 1u);
    const SelectedRow& r = rows.front();
    EXPECT_EQ(r.id_element, goods);
    EXPECT_DOUBLE_EQ(r.kolvo, p.kolvo);
    if (p.cena.isNull()) {
        EXPECT_TRUE(r.cena.isNull());
        EXPECT_TRUE(r.summa.isNull());
    } else {
        // The price is kept unrounded: 99.99 less 10 % is 89.991. The sum is rounded after
        // multiplying, so three pieces make 269.973 and the row holds 269.97.
        EXPECT_NEAR(r.cena.toDouble(), p.cena.toDouble(), 1e-9);
        EXPECT_DOUBLE_EQ(r.summa.toDouble(), p.summa.toDouble());
    }
    // The rate depends on useNds alone. In the case without a price it is still 20, while the tax
    // is 0.
    EXPECT_DOUBLE_EQ(r.ndsStavka, p.useNds ? 20 : 0);
    EXPECT_DOUBLE_EQ(r.ndsSumma, p.ndsSumma);
    if (p.dop.isNull())
        EXPECT_TRUE(r.DopFields.isNull());
    else
        EXPECT_DOUBLE_EQ(r.DopFields.toDouble(), p.dop.toDouble());
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionPricing,
                         ::testing::Values(
                             // A transfer: no price at all.
                             PriceCase{"Transfer", 99.99, 0, 0, 0, 0, 2, false, 1, {}, {}, 0, {}},
                             // A receipt: its price, and the user's sale price as the planned one.
                             PriceCase{"Receipt", 99.99, 1, 0, 0, 0, 1, false, 2, 99.99, 199.98, 0, 150.0},
                             // A sale with 10 %: 99.99 x 0.9 unrounded, the sum of 3 rounded.
                             PriceCase{"SaleDiscount", 99.99, 1, 10, 0, 0, 4, false, 3, 89.991, 269.97, 0, {}},
                             // Goods that may not be discounted keep their price.
                             PriceCase{"NoDiscountGoods", 99.99, 1, 10, 0, 0, 4, true, 1, 99.99, 99.99, 0, {}},
                             // VAT 20 % inside the sum of 120 and on top of it.
                             PriceCase{"VatInside", 120, 1, 0, 1, 1, 4, false, 1, 120.0, 120.0, 20.0, {}},
                             PriceCase{"VatOnTop", 120, 1, 0, 1, 0, 4, false, 1, 120.0, 120.0, 24.0, {}},
                             // VAT asked for but no price: nothing to tax.
                             PriceCase{"VatWithoutPrice", 120, 0, 0, 1, 0, 4, false, 1, {}, {}, 0, {}}),
                         [](const ::testing::TestParamInfo<PriceCase>& i) { return std::string(i.param.name); });

TEST_F(SelectionTest, ProductCompositionNumbersTheRowsInChoosingOrder) {
    const int a = b.goods("А"), c = b.goods("Б"), d = b.goods("В");
    gSelContext.ModeDop = seldop::ProductComposition;
    SelectionBuilder s(gSelContext, 0);
    // Chosen in another order than they were created, so numbering by goods ID would give a
    // different result.
    for (int g : {d, a, c})
        ASSERT_EQ(s.add(g, false), SelectionBuilder::AddResult::Added);
    const auto rows = readSelection(s.code());
    ASSERT_EQ(rows.size(), 3u);
    const int order[] = {d, a, c};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].id_element, order[i]);
        EXPECT_DOUBLE_EQ(rows[i].DopFields.toDouble(), i + 1);
    }
}

// VidTov 0 lets goods and services in and refuses products; 1 wants products and refuses goods. A
// refusal adds no row, so the count of 1 is the service alone.
TEST_F(SelectionTest, ProductsAndGoodsAreRefusedWhereTheOtherIsAsked) {
    const int goods = b.goods("Доска");
    const int product = b.goods("Стол", {{"vid_nom", 2}});
    const int service = b.service("Доставка");
    gSelContext.VidTov = 0;
    SelectionBuilder s(gSelContext, 0);
    EXPECT_EQ(s.add(product, false), SelectionBuilder::AddResult::Refused);
    EXPECT_EQ(hook.last(), "Недопустимое значение выбора!!");
    EXPECT_EQ(s.add(service, false), SelectionBuilder::AddResult::Added);
    EXPECT_EQ(s.rowCount(), 1);

    gSelContext.VidTov = 1;
    SelectionBuilder p(gSelContext, 0);
    EXPECT_EQ(p.add(goods, false), SelectionBuilder::AddResult::Refused);
    EXPECT_EQ(p.add(product, false), SelectionBuilder::AddResult::Added);
    EXPECT_EQ(readSelection(p.code()).front().vid_tov, 1);
}

TEST_F(SelectionTest, QuantityAnswerAcceptsEitherSeparatorAndCancelAddsNothing) {
    EXPECT_DOUBLE_EQ(SelectionBuilder::parseQuantity("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(SelectionBuilder::parseQuantity("2,5"), 2.5);
    // Text that is no number, or no text at all, counts as a quantity of 1 and not as an error.
    EXPECT_DOUBLE_EQ(SelectionBuilder::parseQuantity("много"), 1);
    EXPECT_DOUBLE_EQ(SelectionBuilder::parseQuantity(""), 1);

    const int goods = b.goods("Гвозди");
    SelectionBuilder s(gSelContext, 0);
    // An answer without a value stands for Cancel. It differs from an empty text, which would add
    // the goods with a quantity of 1.
    hook.answerInput(std::nullopt);
    EXPECT_EQ(s.add(goods, true), SelectionBuilder::AddResult::Cancelled);
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_EQ(hook.shown().back().kind, "input");
}

TEST_F(SelectionTest, TakeOverMovesTheRowsInOrderAndClearsTheControl) {
    const int a = b.goods("А"), c = b.goods("Б");
    SelectionBuilder s(gSelContext, 0);
    s.add(c, false);
    s.add(a, false);
    // Rows of another selection stay where they are.
    SelectionBuilder other(gSelContext, 0);
    // This second selection is started once the first has rows, so it gets a code of its own. Its
    // row has to survive the takeover.
    other.add(a, false);

    QLineEdit target;
    int taken = -1;
    onSelection(&target, [&](int code, const QString& text) {
        EXPECT_EQ(text, kMultySelect);
        // The two lists pair up by position: id_doc takes the bound -55, id_tovar takes
        // T1.id_element and kolvo takes T1.kolvo. T1 stands for the selection's rows.
        taken = takeOverSelection(&target, "tTabPeremTMP", {"id_doc", "id_tovar", "kolvo"},
                                  {":pDoc", "T1.id_element", "T1.kolvo"}, {{":pDoc", -55}});
    });
    deliverSelection(&target, s.code(), kMultySelect);
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(target.text().isEmpty());
    // takeOverSelection detaches the handler while that handler is still running, so
    // deliverSelection has to cope with its going away during the call.
    EXPECT_FALSE(hasSelectionHandler(&target));
    EXPECT_EQ(test::rowCount("tTmpSELECT", QString("kod=%1").arg(s.code())), 0);
    EXPECT_EQ(test::rowCount("tTmpSELECT", QString("kod=%1").arg(other.code())), 1);

    // Sorted by the target table's own ID, which follows the order of insertion. The goods were
    // chosen as c, a but created as a, c, so the check would notice a move sorted by goods.
    db::Query q("SELECT id_tovar FROM tTabPeremTMP WHERE id_doc=-55 ORDER BY ID");
    q.exec();
    QList<int> order;
    while (q.next())
        order << q.toInt("id_tovar");
    EXPECT_EQ(order, (QList<int>{c, a}));
}

TEST_F(SelectionTest, ASelectionCodeIsDrawnAgainWhenItsFirstRowIsAdded) {
    const int goods = b.goods("А");
    SelectionBuilder s(gSelContext, 0);
    const int drawn = s.code();
    // Another workstation takes the same code meanwhile.
    db::exec(QString("INSERT INTO tTmpSELECT (kod, id_element, kolvo) VALUES (%1, 1, 1)").arg(drawn));
    // The drawn code is found to be taken, so the first add draws a new one before writing its
    // row. Whoever passes the code on should therefore read code() after adding and not keep an
    // earlier value.
    s.add(goods, false);
    EXPECT_NE(s.code(), drawn);
    EXPECT_EQ(s.rowCount(), 1);
    // The other workstation's row must remain alone under the old code, otherwise the two
    // selections would be mixed.
    EXPECT_EQ(test::rowCount("tTmpSELECT", QString("kod=%1").arg(drawn)), 1);
    // Removing a row touches only this selection.
    s.removeRow(readSelection(s.code()).front().ID);
    EXPECT_EQ(s.rowCount(), 0);
}

} // namespace
