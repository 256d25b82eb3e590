// The payment order without a window: the payee and its account, the VAT
// line of the purpose, the budget fields' limits, and what a save stores.
#include "core/documents/PaymentOrderRecord.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/DocCopy.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// The fixture stores one own account and four payees: a supplier with two accounts, one payee with
// an INN but no KPP, one without requisites, and one whose requisites name an account that is not
// there. Each test builds its own record on top of this, so the tests share no record.
class PaymentOrderRecordTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so the folder exists before
    // the builder writes anything and outlives it.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int project = 0, bank = 0, own = 0, supplier = 0, other = 0, plain = 0, broken = 0;
    int supplierMain = 0, supplierSecond = 0;

    PaymentOrderRecordTest() {
        project = b.project(QStringLiteral("Основной"));
        // The bank must come before the first account() call, because the helper reads the member
        // and would pass a bank of 0.
        bank = b.bank(QStringLiteral("ПАО Банк"), QStringLiteral("г. Москва"), QStringLiteral("044525225"),
                      QStringLiteral("30101810400000000225"));
        // A counterparty of 0 leaves the account with no payee, which sets the firm's own account
        // apart from the payees' accounts.
        own = account(QStringLiteral("Свой"), QStringLiteral("40702810900000000001"), QStringLiteral("ООО Ромашка"), 0);
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        supplierMain = account(QStringLiteral("Основной счет"), QStringLiteral("40702810900000000002"),
                               QStringLiteral("ИНН 7709876543 ООО Поставщик"), supplier);
        supplierSecond = account(QStringLiteral("Второй счет"), QStringLiteral("40702810900000000003"),
                                 QStringLiteral("ООО Поставщик, второй"), supplier);
        // The requisites hold the ID of the main account, so both supplier accounts are stored
        // first. Naming the first one lets a test tell it from the second.
        b.requisites(supplier, QStringLiteral("7709876543"), QStringLiteral("770901001"), supplierMain);
        other = b.counterparty(QStringLiteral("Другой"));
        // The KPP is left empty on purpose, so that a KPP remaining from an earlier payee would
        // show up. The account is an argument and is therefore stored before the requisites that
        // refer to it.
        b.requisites(other, QStringLiteral("500100732259"), {},
                     account(QStringLiteral("Счет другого"), QStringLiteral("40802810000000000004"),
                             QStringLiteral("ИП Другой"), other));
        plain = b.counterparty(QStringLiteral("Без счета"));
        broken = b.counterparty(QStringLiteral("Со счетом, которого нет"));
        // Account 999 is created nowhere in this fixture, so the main account is named but cannot
        // be found. This differs from the payee above, which names none.
        b.requisites(broken, {}, {}, 999);
        // The parameters and the user's default project must be set before a test calls
        // startNew(), which takes the own account and the project from them.
        SetParApl(par::OwnBankAccount, own);
        SetParApl(par::OrgINN, QStringLiteral("7701234567"));
        setUserDefault(gUser.ID, defopt::ProectPrichod, project);
    }

    int account(const QString& name, const QString& scet, const QString& rekv, int kontra) {
        // The builder takes the counterparty before the requisites text, the reverse of this
        // helper's own order.
        return b.bankAccount(name, scet, bank, kontra, rekv);
    }
    // Reads one column straight from the table, so a check sees what was stored and not what the
    // record still holds in memory. The column name goes into the SQL text because a name cannot
    // be bound as a value.
    static QVariant stored(int id, const char* column) {
        return db::scalar(QStringLiteral("SELECT %1 FROM tDocPP WHERE ID=%2").arg(QLatin1String(column)).arg(id));
    }
};

TEST_F(PaymentOrderRecordTest, TheVatLineFollowsTheRateUnderThePurposesFirstLine) {
    struct Case {
        const char* purpose;
        const char* rate;
        double amount;
        const char* expected;
    };
    // The tax is taken out of the amount, not added to it: 1180 * 18 / 118 = 180, 1234.56 * 20 /
    // 120 = 205.76 and 110 * 10 / 110 = 10. A word, an empty rate and "0" all give the line
    // without tax, while an amount of 0 with a real rate still gets its tax line.
    const Case cases[] = {
        {"Оплата по счету № 5", "18", 1180, "Оплата по счету № 5\nв т.ч. НДС (18%): 180-00"},
        {"Оплата по счету № 5", "20", 1234.56, "Оплата по счету № 5\nв т.ч. НДС (20%): 205-76"},
        {"Оплата по счету № 5", "10", 110, "Оплата по счету № 5\nв т.ч. НДС (10%): 10-00"},
        {"Оплата по счету № 5", "нет", 1180, "Оплата по счету № 5\nбез налога (НДС)"},
        {"Оплата по счету № 5", "", 1180, "Оплата по счету № 5\nбез налога (НДС)"},
        {"Оплата по счету № 5", "0", 1180, "Оплата по счету № 5\nбез налога (НДС)"},
        // A purpose of three or five lines keeps only its first.
        {"Аренда\nза март\nпо договору 7", "18", 1180, "Аренда\nв т.ч. НДС (18%): 180-00"},
        {"Аренда\r\n2\n3\n4\n5", "нет", 100, "Аренда\nбез налога (НДС)"},
        {"", "18", 0, "\nв т.ч. НДС (18%): 0-00"},
    };
    // EXPECT keeps the loop going after a failure, and the streamed purpose and rate tell which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(PaymentOrderRecord::purposeWithVat(QString::fromUtf8(c.purpose), QString::fromUtf8(c.rate), c.amount),
                  QString::fromUtf8(c.expected))
            << c.purpose << " / " << c.rate;
}

// setPayee() answers with a message for the user, and an empty string means there is nothing to
// tell. The steps build on one another, since each payee is chosen over what the previous one left
// in the record.
TEST_F(PaymentOrderRecordTest, ThePayeeBringsItsMainAccountAndItsRequisites) {
    PaymentOrderRecord r;
    r.startNew();
    EXPECT_EQ(r.ownAccountId(), own);
    // ASSERT stops the test here, because the next line dereferences the account.
    ASSERT_TRUE(r.ownAccount());
    EXPECT_EQ(r.ownAccount()->bankNameAndAddress(), QStringLiteral("ПАО Банк г. Москва"));
    EXPECT_EQ(r.refId("id_proect"), project);
    // The values that startNew() fills in do not count as the user's changes; the first setPayee()
    // below does.
    EXPECT_FALSE(r.isChanged());

    EXPECT_EQ(r.setPayee(supplier, QStringLiteral("Поставщик")), QString());
    EXPECT_EQ(r.payeeAccountId(), supplierMain);
    EXPECT_EQ(r.payeeInn(), QStringLiteral("7709876543"));
    EXPECT_EQ(r.payeeKpp(), QStringLiteral("770901001"));
    EXPECT_TRUE(r.isChanged());

    // Another account of the payee stays while the payee does.
    r.setPayeeAccount(supplierSecond);
    // Choosing the payee already set must not fetch the main account again, or the second account
    // picked by hand would be lost.
    EXPECT_EQ(r.setPayee(supplier, QStringLiteral("Поставщик")), QString());
    EXPECT_EQ(r.payeeAccountId(), supplierSecond);

    // Another payee refills it; one without a main account empties it
    // without a word; one whose main account is gone is told.
    EXPECT_EQ(r.setPayee(other, QStringLiteral("Другой")), QString());
    ASSERT_TRUE(r.payeeAccount());
    EXPECT_EQ(r.payeeAccount()->scet, QStringLiteral("40802810000000000004"));
    // The supplier's KPP was in the record a moment ago, so an empty value shows that the
    // requisites are replaced even by empty ones.
    EXPECT_EQ(r.payeeKpp(), QString());
    EXPECT_EQ(r.setPayee(plain, QStringLiteral("Без счета")), QString());
    EXPECT_EQ(r.payeeAccountId(), 0);
    EXPECT_FALSE(r.payeeAccount());
    // Puts an account back before the next payee is chosen. Without it the account would already
    // be 0, and the last check would pass even if setPayee() cleared nothing.
    r.setPayeeAccount(supplierSecond);
    EXPECT_EQ(r.setPayee(broken, QStringLiteral("Со счетом, которого нет")), PaymentOrderRecord::kNoPayeeAccount);
    EXPECT_EQ(r.payeeAccountId(), 0);
}

TEST_F(PaymentOrderRecordTest, SavedOnceAndThenOverItsOwnRowWithTheFormsTexts) {
    PaymentOrderRecord r;
    r.startNew();
    r.setPayee(supplier, QStringLiteral("Поставщик"));
    // The amount is typed text with a decimal comma. It is read as 1180.50, which the stored words
    // below end with as 50 kopecks.
    ASSERT_EQ(r.setAmountText(QStringLiteral("1180,5")), QString());
    r.setValue(QStringLiteral("naznachenie"), QStringLiteral("Оплата\nбез налога (НДС)"));
    r.setFormField(104, QStringLiteral("18210102010011000110"));
    ASSERT_TRUE(r.save().ok());
    const int id = r.id();
    ASSERT_GT(id, 0);
    // The words, names and banks were never set by the test: the record works them out from the
    // amount and the two accounts, and stores them as text in the row.
    EXPECT_EQ(stored(id, "sumPropis").toString(), QStringLiteral("Одна тысяча сто восемьдесят рублей 50 копеек"));
    EXPECT_EQ(stored(id, "kod_8").toString(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(stored(id, "kod_10").toString(), QStringLiteral("ПАО Банк г. Москва"));
    // Both banks read the same because the fixture opens all its accounts in one bank.
    EXPECT_EQ(stored(id, "kod_13").toString(), QStringLiteral("ПАО Банк г. Москва"));
    EXPECT_EQ(stored(id, "kod_16").toString(), QStringLiteral("ИНН 7709876543 ООО Поставщик"));
    EXPECT_EQ(stored(id, "kod_104").toString(), QStringLiteral("18210102010011000110"));
    // Nothing in the test sets these two fields, so their values come from the record itself.
    EXPECT_EQ(stored(id, "kod_18").toString(), QStringLiteral("01"));
    EXPECT_EQ(stored(id, "kod_21").toString(), QStringLiteral("6"));
    EXPECT_EQ(stored(id, "id_rs_ka").toInt(), supplierMain);
    EXPECT_EQ(stored(id, "id_rs_firma").toInt(), own);

    // A second save writes over the same row, with the words of the new amount.
    r.setAmountText(QStringLiteral("2"));
    ASSERT_TRUE(r.save().ok());
    // The record kept its ID after the first save, so the second one updates that row; a second
    // insert would make the count 2.
    EXPECT_EQ(rowCount("tDocPP"), 1);
    EXPECT_EQ(stored(id, "sumPropis").toString(), QStringLiteral("Два рубля 00 копеек"));
    r.close();

    // Opened again: the payee's requisites as they are now, the accounts read.
    db::exec(QStringLiteral("UPDATE tKontra SET KPP='770902002' WHERE ID=%1").arg(supplier));
    // A separate record has to read everything from the database. The KPP was changed behind the
    // first record's back, so the new value can come only from the counterparty's row and not from
    // the order.
    PaymentOrderRecord again;
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.payeeKpp(), QStringLiteral("770902002"));
    ASSERT_TRUE(again.payeeAccount());
    EXPECT_EQ(again.payeeAccount()->name, QStringLiteral("Основной счет"));
    EXPECT_EQ(again.formField(104), QStringLiteral("18210102010011000110"));
    EXPECT_FALSE(again.isChanged());
    // Each text must be in the action log exactly once. Two saves were made, so a count of 1 for
    // the creation shows that the second save is not logged as another one.
    for (const auto& [code, text] : std::initializer_list<std::pair<int, QString>>{
             {309, QStringLiteral("Документ Платежное поручение №1 от %1 СОЗДАН")},
             {109, QStringLiteral("Документ ПП №1 от %1 открыт")}})
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=:pCode AND "
                                            "ActionStr=:pText"),
                             {{":pCode", code}, {":pText", text.arg(formatDate(QDate::currentDate()))}})
                      .toInt(),
                  1)
            << code;

    // The journal's copy is a new order of the next number.
    const int copy = CopyPaymentOrder(id);
    // A larger ID means that a new row was made: neither 0 nor the source order's ID would pass.
    ASSERT_GT(copy, id);
    EXPECT_EQ(stored(copy, "numdoc").toInt(), 2);
    EXPECT_EQ(stored(copy, "kod_104").toString(), QStringLiteral("18210102010011000110"));
}

TEST_F(PaymentOrderRecordTest, ABudgetFieldLongerThanTheBankTakesIsNeverStored) {
    struct Case {
        int code;
        int limit;
    };
    // Each limit is the longest text that still fits. For field 104, 20 characters pass and 21 do
    // not; the loop tries both sides of every limit.
    const Case cases[] = {{101, 2}, {104, 20}, {105, 11}, {106, 2}, {107, 10}, {108, 15}, {109, 10}, {110, 2}};
    for (const Case& c : cases) {
        EXPECT_FALSE(PaymentOrderRecord::tooLong(c.code, QString(c.limit, QLatin1Char('1')))) << c.code;
        EXPECT_TRUE(PaymentOrderRecord::tooLong(c.code, QString(c.limit + 1, QLatin1Char('1')))) << c.code;
    }
    // Field 62 is not among the limited ones above, and 40 characters pass there.
    EXPECT_FALSE(PaymentOrderRecord::tooLong(62, QString(40, QLatin1Char('1'))));

    PaymentOrderRecord r;
    r.startNew();
    r.setPayee(supplier, QStringLiteral("Поставщик"));
    // The text is one character over the limit of 20. The refusal is expected from save(), so the
    // value is put into the record first.
    r.setFormField(104, QString(21, QLatin1Char('1')));
    const SaveOutcome o = r.save();
    EXPECT_FALSE(o.ok());
    // The message has to name the field, so that the user knows which one to shorten.
    EXPECT_TRUE(o.message.contains(QStringLiteral("104"))) << o.message.toStdString();
    // The order was new, so an empty table shows that the refusal left no partly filled row
    // behind.
    EXPECT_EQ(rowCount("tDocPP"), 0);
}

} // namespace
} // namespace lv::test
