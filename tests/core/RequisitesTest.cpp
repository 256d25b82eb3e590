/*
 * Checks the loading of the program's currency from tValuta and the lookups that give the texts of
 * counterparties, the own firm, sales and goods groups. The currency cases first choose a code
 * with SetParApl(par::Valuta, ...) and then call LoadCurrency, which fills the shared gValuta;
 * SumToWords is then given the loaded code. The other cases start from the rows that SetUp inserts
 * and compare each answer with a literal, including ids that have no row.
 */
#include "core/services/Requisites.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

using CurrencyTest = test::DbTest;

TEST_F(CurrencyTest, LoadsTheCurrencyOfParameter40) {
    db::exec("INSERT INTO tValuta (Kod, wNameKurc, wSokrKopName, wRod, wIP, wRP, wMC, wKopIP, wKopRP, wKopMC) "
             "VALUES (5, 'грн', 'коп', 1, 'гривна', 'гривны', 'гривен', 'копейка', 'копейки', 'копеек')");
    SetParApl(par::Valuta, 5);
    LoadCurrency();
    EXPECT_EQ(gValuta.Kod, 5);
    EXPECT_EQ(gValuta.wNameKurc, QStringLiteral("грн"));
    EXPECT_EQ(gValuta.wRod, 1);
    // 2.5 splits into 2 whole units and 50 hundredths. 2 takes the wRP form гривны, 1 on the next
    // line takes wIP гривна, and both 50 and 00 take wKopMC копеек. The second argument decides
    // whether the first letter is a capital.
    EXPECT_EQ(SumToWords(gValuta.Kod, true, 2.5), QStringLiteral("Две гривны 50 копеек"));
    EXPECT_EQ(SumToWords(gValuta.Kod, false, 1), QStringLiteral("одна гривна 00 копеек"));

    // A second load must overwrite what the first left in gValuta. The row of code 1 is not
    // inserted here; it comes with the test database.
    SetParApl(par::Valuta, 1);
    LoadCurrency();
    EXPECT_EQ(gValuta.Kod, 1);
    EXPECT_EQ(gValuta.wNameKurc, QStringLiteral("долл"));
    EXPECT_EQ(gValuta.wSokrKopName, QStringLiteral("ц."));
}

TEST_F(CurrencyTest, WithoutItsRowTheRoubleStays) {
    // gValuta holds another currency beforehand, so the rouble seen below must have been written
    // by LoadCurrency and can't be a leftover or a default.
    gValuta.Kod = 1;
    gValuta.wNameKurc = QStringLiteral("долл");
    SetParApl(par::Valuta, 9);
    LoadCurrency();
    EXPECT_EQ(gValuta.Kod, 0);
    EXPECT_EQ(gValuta.wNameKurc, QStringLiteral("руб"));
    EXPECT_EQ(gValuta.wMC, QStringLiteral("рублей"));

    // Without the table the query itself can't work, yet LoadCurrency must not throw. Kod starts
    // at 2, so the 0 shows that this overload fills its argument.
    db::exec("DROP TABLE tValuta");
    TValuta v;
    v.Kod = 2;
    LoadCurrency(v);
    EXPECT_EQ(v.Kod, 0);
    EXPECT_EQ(v.wNameKurc, QStringLiteral("руб"));
}

TEST_F(CurrencyTest, LongWordFormsAreCutTo20) {
    db::exec("INSERT INTO tValuta (Kod, wNameKurc, wIP) VALUES (6, :a, :b)",
             {{":a", QString(30, QLatin1Char('x'))}, {":b", QString(25, QChar(u'ы'))}});
    SetParApl(par::Valuta, 6);
    LoadCurrency();
    // The letter ы takes two bytes in UTF-8, so 20 of them coming back shows that the limit counts
    // characters and not bytes.
    EXPECT_EQ(gValuta.wNameKurc, QString(20, QLatin1Char('x')));
    EXPECT_EQ(gValuta.wIP, QString(20, QChar(u'ы')));
}

class RequisitesTest : public test::DbTest {
protected:
    void SetUp() override {
        db::exec("INSERT INTO tBank (ID, name, bik, kor_scet) VALUES (3, 'Банк Север', '044525225', "
                 "'30101810400000000225')");
        // Account 6 points to bank 77, which has no row; counterparty 3 uses it as the broken
        // link.
        db::exec("INSERT INTO tBankRS (ID, scet, id_bank) VALUES (4, '40702810900000000001', 3), "
                 "(5, '40702810900000000002', 3), (6, '40702810900000000003', 77)");
        // Counterparty 2 has empty texts and counterparty 3 has NULLs, so the step from fulName
        // back to name is tried for both.
        db::exec("INSERT INTO tKontra (ID, kod, name, fulName, INN, KPP, adres, id_rs) VALUES "
                 "(1, 1, 'Ромашка', 'ООО \"Ромашка\"', '7701000001', '770101001', 'Москва, ул. Лесная, 1', 4), "
                 "(2, 2, 'Иванов', '', '', '', '', 0), (3, 3, 'Петров', NULL, NULL, NULL, NULL, 6)");
    }
};

TEST_F(RequisitesTest, CounterpartyFields) {
    EXPECT_EQ(GetKontraFullName(1), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(GetKontraFullName(2), QStringLiteral("Иванов"));
    EXPECT_EQ(GetKontraFullName(3), QStringLiteral("Петров"));
    EXPECT_EQ(GetKontraINN(1), QStringLiteral("7701000001"));
    EXPECT_EQ(GetKontraKPP(1), QStringLiteral("770101001"));
    EXPECT_EQ(GetKontraAddress(1), QStringLiteral("Москва, ул. Лесная, 1"));
    for (int missing : {0, -1, 42}) {
        EXPECT_TRUE(GetKontraFullName(missing).isEmpty());
        EXPECT_TRUE(GetKontraINN(missing).isEmpty());
        EXPECT_TRUE(GetKontraKPP(missing).isEmpty());
        EXPECT_TRUE(GetKontraAddress(missing).isEmpty());
    }
}

TEST_F(RequisitesTest, BankDetailsOfCounterpartyAndOwnFirm) {
    EXPECT_EQ(GetBankDetails(1), QStringLiteral("р/с 40702810900000000001 в Банк Север, БИК 044525225, "
                                                "корр/с 30101810400000000225"));
    EXPECT_TRUE(GetBankDetails(2).isEmpty()); // no account
    EXPECT_TRUE(GetBankDetails(3).isEmpty()); // its bank is gone
    EXPECT_TRUE(GetBankDetails(42).isEmpty());
    EXPECT_TRUE(GetBankDetails(0).isEmpty()); // parameter 30 not set
    // Id 0 means the own firm, whose account comes from this parameter and not from tKontra.
    SetParApl(par::OwnBankAccount, 5);
    EXPECT_EQ(GetBankDetails(0), QStringLiteral("р/с 40702810900000000002 в Банк Север, БИК 044525225, "
                                                "корр/с 30101810400000000225"));
}

TEST_F(RequisitesTest, SaleTitleAndGroupName) {
    db::exec("INSERT INTO tDocRaschod (ID, numdoc, kod_vid_doc) VALUES (9, 125, 4)");
    db::exec("INSERT INTO tGroupTovar (ID, kod, Name) VALUES (2, 1, 'Бакалея')");
    EXPECT_EQ(GetSaleTitle(9), QStringLiteral(" РЕАЛИЗАЦИЯ № 125"));
    EXPECT_TRUE(GetSaleTitle(10).isEmpty());
    EXPECT_EQ(GetGroupTovarName(2), QStringLiteral("Бакалея"));
    EXPECT_TRUE(GetGroupTovarName(3).isEmpty());
}

} // namespace
} // namespace lv
