/*
 * Follows a discount card from the reader or the keyboard to the repriced sale. TillCards cuts the
 * number out of a raw record, looks the card up in the shared database when one is passed and
 * otherwise in the main one, and then changes the sale's discount, buyer and line sums. The
 * fixture supplies a sale with known prices and the user defaults a new sale starts from. Dialogs
 * are replaced by callbacks and messages are hooked, so the tests can also check what was asked
 * and what was told.
 */
#include "cashdesk/fiscal/TillCards.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/documents/SaleRecord.h"
#include "core/serial/ScanPort.h"
#include "core/services/Rights.h"
#include "core/services/SharedDiscounts.h"
#include "core/util/Password.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/PtyPair.h"
#include "tests/fixtures/Users.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::fiscal;

namespace {

class TillCardsTest : public test::DbTest {
protected:
    test::Builder b;
    test::MessageHook hook;
    int buyer = 0, holder = 0, retail = 0, phone = 0, cable = 0;
    // With these values the records "%%%1002007" and "XX1002007" both yield card 100200: the
    // leading signs and the last digit fall away.
    TillCardSettings settings{6, 1, 2, true};
    TillCards cards;

    void SetUp() override {
        buyer = b.counterparty(QStringLiteral("Розничный покупатель"));
        holder = b.counterparty(QStringLiteral("Сидоров П.П."));
        retail = b.priceType(QStringLiteral("Розничная"));
        phone = b.goods(QStringLiteral("Телефон"));
        cable = b.goods(QStringLiteral("Кабель"));
        // Dated a month back so the prices are already in force for a sale started now.
        const QDateTime before = QDateTime::currentDateTime().addDays(-30);
        b.price(phone, retail, before, 99.99);
        b.price(cable, retail, before, 10.00);
        // A new sale takes its buyer, price type and warehouse from these defaults, so they must
        // be stored before startNew().
        test::setUserDefault(gUser.ID, defopt::KontraRaschod, buyer);
        test::setUserDefault(gUser.ID, defopt::TypeCenaRaschod, retail);
        test::setUserDefault(gUser.ID, defopt::SkladRaschod, b.warehouse(QStringLiteral("Магазин")));
        gRightsReal = TRights{true, true, true, true, true, true};
        // Rounds a discounted total to whole units; being a global, it is set again in TearDown().
        gRoundDigitItog = 0;
    }
    void TearDown() override { gRoundDigitItog = 0; }

    std::unique_ptr<SaleRecord> saleWithLines() {
        auto s = std::make_unique<SaleRecord>();
        s->startNew();
        s->addGoods(phone);
        s->addGoods(cable);
        // While a sale is being edited its lines are in the temporary table, found by the sale's
        // target id; editLine() needs the row's ID, not the goods' id.
        db::Query q(QStringLiteral("SELECT ID FROM tTabRaschodTMP WHERE id_doc=%1 AND id_tovar=%2")
                        .arg(s->lineTargetId())
                        .arg(cable));
        q.exec();
        EXPECT_TRUE(q.next());
        // Leaves the phone as the one line of a single unit. The sale comes to 99.99 + 3 × 10.00 =
        // 129.99.
        s->editLine(q.value(0).toInt(), QStringLiteral("kolvo"), 3);
        return s;
    }
    QSqlRecord lineOf(SaleRecord& s, int goods) {
        // The row is dereferenced at once, so the goods must already be in the sale.
        return *db::firstRow(QStringLiteral("SELECT * FROM tTabRaschodTMP WHERE id_doc=%1 AND id_tovar=%2")
                                 .arg(s.lineTargetId())
                                 .arg(goods));
    }
};

TEST_F(TillCardsTest, SevenPercentRoundedToUnitsPutsTheDifferenceOnTheSingleUnitLine) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("100200")}, {"idKA", holder}, {"Procent", 7.0}});
    auto s = saleWithLines();
    ASSERT_TRUE(
        cards.search(*s, TillCards::numberFromRecord(QStringLiteral("%%%1002007"), settings), settings, nullptr));
    // At 7 % off the lines are 92.99 and 27.90, together 120.89, which rounds to 121. The missing
    // 0.11 goes to the phone, making 93.10 with a discount of 99.99 - 93.10 = 6.89. On the cable
    // it would have to be split over three units.
    EXPECT_DOUBLE_EQ(s->totals().summa, 121.0);
    const QSqlRecord p = lineOf(*s, phone);
    EXPECT_NEAR(p.value("summa").toDouble(), 93.10, 1e-9);
    EXPECT_NEAR(p.value("sum_skd").toDouble(), 6.89, 1e-9);
    EXPECT_EQ(s->cardNumber(), QStringLiteral("100200"));
    EXPECT_EQ(s->refId(QStringLiteral("id_kontra")), holder) << "a card of the main database names the buyer";

    // The user's ID is passed because the buyer is restored from that user's defaults. The total
    // returns to 129.99 unrounded, as no discount is left.
    cards.cancel(*s, gUser.ID);
    EXPECT_DOUBLE_EQ(s->discountPercent(), 0);
    EXPECT_EQ(s->cardNumber(), QString());
    EXPECT_DOUBLE_EQ(s->totals().summa, 129.99);
    EXPECT_EQ(s->refId(QStringLiteral("id_kontra")), buyer) << "cancelling brings the default buyer back";
}

TEST_F(TillCardsTest, AnUnknownCardIsToldAndAPriceTypeIsNeeded) {
    auto s = saleWithLines();
    EXPECT_FALSE(cards.search(*s, QStringLiteral("999"), settings, nullptr));
    EXPECT_EQ(hook.last(), QStringLiteral("Дисконтная карта не найдена!"));
    EXPECT_DOUBLE_EQ(s->totals().summa, 129.99);
    // The same unknown number now brings another message, so the price type is checked before the
    // card is looked up.
    s->setRef(QStringLiteral("id_typeCena"), 0, QString());
    EXPECT_FALSE(cards.search(*s, QStringLiteral("999"), settings, nullptr));
    EXPECT_EQ(hook.last(), QStringLiteral("Необходимо указать тип цен!"));
}

TEST_F(TillCardsTest, ATypedNumberNeedsASupervisorWhosePasswordMatchesTheHash) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("42")}, {"idKA", holder}, {"Procent", 5.0}});
    // The last argument is the user's level: 1 may approve a typed number, while 3 may not, even
    // with the right password.
    const int boss = test::addUser(QStringLiteral("Старший"), QStringLiteral("пароль"), 1);
    const int cashier = test::addUser(QStringLiteral("Кассир"), QStringLiteral("касса"), 3);
    ASSERT_GT(boss, 0);
    ASSERT_GT(cashier, 0);
    const struct {
        const char* login;
        const char* password;
        bool applied;
    } cases[] = {{"Старший", "пароль", true}, {"Старший", "не тот", false}, {"Кассир", "касса", false}};
    for (const auto& c : cases) {
        auto s = saleWithLines();
        bool numberAsked = false;
        // An empty number passed to search() starts this dialogue. The callbacks hold references
        // to this pass's variables, so they are set anew for each case.
        cards.askSupervisor = [&] { return std::make_pair(QString::fromUtf8(c.login), QString::fromUtf8(c.password)); };
        cards.askNumber = [&] {
            numberAsked = true;
            return std::optional<QString>(QStringLiteral("42"));
        };
        EXPECT_EQ(cards.search(*s, QString(), settings, nullptr), c.applied) << c.login << " " << c.password;
        // The number is asked for after the supervisor is accepted; a refusal must end the search
        // before that.
        EXPECT_EQ(numberAsked, c.applied);
    }
}

TEST_F(TillCardsTest, NoReminderForACardOfTheSharedDatabase) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/skd.db");
    createSharedDiscountDb(path);
    auto shared = db::openSeparate(path);
    db::exec(QStringLiteral("INSERT INTO tDiskont (NumCard, Procent, KontraName) VALUES ('55', 10, 'Клуб')"), {},
             *shared);
    // The same number stands in both databases with different percents, 10 and 3, so the discount
    // shows which card was used. This one also has the reminder mark.
    b.insert(QStringLiteral("tDiskont"),
             {{"NumCard", QStringLiteral("55")}, {"idKA", holder}, {"Procent", 3.0}, {"napominanie", 1}});
    // A level at a sum of 0 is already reached, so the reminder depends on the card's source and
    // the setting alone.
    b.insert(QStringLiteral("tDiskontParam"), {{"summa", 0.0}, {"skidka", 15.0}});
    auto s = saleWithLines();
    ASSERT_TRUE(cards.search(*s, QStringLiteral("55"), settings, shared.get()));
    EXPECT_DOUBLE_EQ(s->discountPercent(), 10);
    EXPECT_EQ(s->refId(QStringLiteral("id_kontra")), buyer) << "the shared database names no counterparty";
    EXPECT_FALSE(cards.reminderAfterSave(*s, settings));

    // With no shared database passed, the same sale is repriced by the main card, and the reminder
    // that was withheld before now appears.
    ASSERT_TRUE(cards.search(*s, QStringLiteral("55"), settings, nullptr));
    EXPECT_DOUBLE_EQ(s->discountPercent(), 3);
    const auto text = cards.reminderAfterSave(*s, settings);
    ASSERT_TRUE(text) << "a main-database card at a level already reached";
    EXPECT_TRUE(text->endsWith(QStringLiteral("на скидку до 15%!")));
    settings.reminderOn = false;
    EXPECT_FALSE(cards.reminderAfterSave(*s, settings));
}

} // namespace

namespace {

class CardReaderTest : public TillCardsTest {};

TEST_F(CardReaderTest, ACardReadThroughTheReaderPricesTheSale) {
    test::PtyPair pty;
    if (!pty.ready())
        GTEST_SKIP() << "socat is not available";
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("100200")}, {"idKA", holder}, {"Procent", 7.0}});
    auto s = saleWithLines();
    QTimer timer;
    std::optional<QString> record;
    // Connected before anything is sent. The slot stops the timer first, then takes the record out
    // of the shared buffer, so one record is handled once.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timer.stop();
        record = gScanText.take();
    });
    ASSERT_TRUE(TillCards::openCardReader(&timer, pty.port()));
    // The carriage return ends the record; the two leading letters are dropped with the rest when
    // the number is cut out.
    pty.send("XX1002007\r");
    ASSERT_TRUE(test::waitUntil([&] { return record.has_value(); }));
    ASSERT_TRUE(cards.search(*s, TillCards::numberFromRecord(*record, settings), settings, nullptr));
    EXPECT_DOUBLE_EQ(s->totals().summa, 121.0);
    // Closed before the next attempt, so that the open flag checked at the end speaks for the
    // failed port and not for this one.
    CloseScanPort();

    EXPECT_FALSE(TillCards::openCardReader(&timer, QStringLiteral("/dev/no-such-reader")));
    // The path named, and what the system said of it on a second line.
    EXPECT_TRUE(hook.last().startsWith(
        QStringLiteral("Ошибка при открытии порта: /dev/no-such-reader!!!\r/dev/no-such-reader: ")))
        << hook.last().toStdString();
    EXPECT_FALSE(gScanPortOpen);
}

} // namespace
