// Deleting reference elements: every table that holds an element's ID keeps
// it, locks held elsewhere keep it, and what belongs to it goes with it.
#include "refbooks/ElementRefs.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Locks.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::refbooks;
using spr::Kind;

namespace {

// A row that refers to the element; "$ID" stands for the element's ID.
struct RefCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    int kind;
    const char* table;
    // Holds "$ID" where the element's ID belongs, because the cases are listed before any element
    // exists; withId() fills it in just before the insert.
    test::ColumnValues fields;
    int expected; // references counted (0: the row is no reference)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const RefCase& c, std::ostream* os) {
    *os << c.name;
}

// Creates one element of the kind and returns its ID. Kinds without a case get a bare row with
// only a name in the table elementTable() gives; a kind whose row needs more columns than that
// wants a case of its own.
int makeElement(int kind, test::Builder& b) {
    switch (kind) {
    case spr::Tovar:
        return b.goods("Элемент");
    case spr::Kontra:
        return b.counterparty("Элемент");
    case spr::Sklad:
        return b.warehouse("Элемент");
    case spr::User:
        return test::addUser("elem", "x", 2);
    default:
        return b.insert(elementTable(kind), {{"name", "Элемент"}});
    }
}

// Takes the fields by value, so the shared test parameter keeps its "$ID". The comparison is by
// text, so numbers such as 99 pass through. With ID 5, the fields {Id_user 99, Kod_Element 2,
// Id_def_Element "$ID"} become 99, 2 and 5.
test::ColumnValues withId(test::ColumnValues f, int id) {
    for (auto& [n, v] : f)
        if (v.toString() == "$ID")
            v = id;
    return f;
}

class ElementRefsTest : public ::testing::TestWithParam<RefCase> {
protected:
    // Declared before the builder, so it is set up first and torn down last; keep this order.
    test::TestProgramFolder folder;
    test::Builder b;
};

// Each case makes one element and one row that mentions it, then asks twice: countReferences()
// counts without changing anything, and deleteElement() must come to the same verdict. A counted
// row keeps the element; a row that is no reference lets it go.
TEST_P(ElementRefsTest, AReferenceKeepsTheElementAndIsCounted) {
    const RefCase& c = GetParam();
    const int id = makeElement(c.kind, b);
    b.insert(c.table, withId(c.fields, id));
    const QString where = QString("ID=%1").arg(id);
    // Has to come before the deletion, since in the cases expecting 0 the element is gone
    // afterwards.
    EXPECT_EQ(countReferences(c.kind, id), c.expected);
    const ElementDeletion d = deleteElement(c.kind, id);
    if (c.expected > 0) {
        EXPECT_EQ(d.outcome, ElementDeletion::Referenced);
        EXPECT_EQ(d.references, c.expected);
        // The refusal alone is not enough: the element's row must still be there.
        EXPECT_EQ(test::rowCount(elementTable(c.kind), where), 1);
        EXPECT_EQ(deletionMessage(d),
                  QString("Имеются ссылки на элемент!\rУдаление запрещено!\rСсылок на элемент: %1").arg(c.expected));
    } else {
        EXPECT_EQ(d.outcome, ElementDeletion::Deleted);
        EXPECT_EQ(test::rowCount(elementTable(c.kind), where), 0);
    }
}

// The cases expecting 0 mark the border of what a reference is: event log entries, working copies
// and rows that belong to the element itself. Some differ from a counted neighbour in one value
// only: in tDefOptions Kod_Element 2 counts for a warehouse and 9 does not, and in tTabRaschod
// vid_tov 0 counts for goods and 1 does not. So the ID column alone does not decide; a new place
// with such a condition needs a case on either side.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ElementRefsTest,
    ::testing::Values(
        RefCase{"WarehouseReceivingTransfer", Kind::Sklad, "tDocPerem", {{"id_sklad_In", "$ID"}}, 1},
        RefCase{"WarehouseReturnToSupplier", Kind::Sklad, "tDocVzrPost", {{"id_sklad", "$ID"}}, 1},
        RefCase{"WarehouseFinishedGoods", Kind::Sklad, "tPRMDocSakaz", {{"id_sklad_gp", "$ID"}}, 1},
        RefCase{"WarehouseRegister", Kind::Sklad, "tRegDvigTMC", {{"id_sklad", "$ID"}}, 1},
        RefCase{"WarehouseUserDefault",
                Kind::Sklad,
                "tDefOptions",
                {{"Id_user", 99}, {"Kod_Element", 2}, {"Id_def_Element", "$ID"}},
                1},
        RefCase{"WarehouseOtherDefault",
                Kind::Sklad,
                "tDefOptions",
                {{"Id_user", 99}, {"Kod_Element", 9}, {"Id_def_Element", "$ID"}},
                0},
        RefCase{"UnitOfGoods", Kind::OKEI, "tTovar", {{"name", "Т"}, {"id_osn_ei", "$ID"}}, 1},
        RefCase{"UnitOfPurchaseOrderLine", Kind::OKEI, "tTabSakPost", {{"id_okei", "$ID"}}, 1},
        RefCase{"ProjectOfInvoice", Kind::Proect, "tDocSchet", {{"id_proect", "$ID"}}, 1},
        RefCase{"ProjectOfMoneyRegister", Kind::Proect, "tRegDvigBabos", {{"id_proj_doc", "$ID"}}, 1},
        RefCase{"UserOfCashOrder", Kind::User, "tDocKasOrder", {{"id_user", "$ID"}}, 1},
        RefCase{"UserOfReminder", Kind::User, "tMyMessage", {{"user_close", "$ID"}}, 1},
        RefCase{"UserInEventLogOnly", Kind::User, "tListActionUsers", {{"id_user", "$ID"}}, 0},
        RefCase{"GoodsInReceipt", Kind::Tovar, "tTabPrichod", {{"id_tovar", "$ID"}}, 1},
        RefCase{"GoodsInSale", Kind::Tovar, "tTabRaschod", {{"id_tovar", "$ID"}, {"vid_tov", 0}}, 1},
        RefCase{"MadeProductInSale", Kind::Tovar, "tTabRaschod", {{"id_tovar", "$ID"}, {"vid_tov", 1}}, 0},
        RefCase{"GoodsAsOrderMaterial", Kind::Tovar, "tPRMDocSakMat", {{"id_tovar", "$ID"}}, 1},
        RefCase{"GoodsAsSubstitution", Kind::Tovar, "tPRMDocSakTZ", {{"id_mat_new", "$ID"}}, 1},
        RefCase{"GoodsInComposition", Kind::Tovar, "tPRMProdTab", {{"id_product_bas", 0}, {"id_tovar", "$ID"}}, 1},
        RefCase{"GoodsInSalesRegister", Kind::Tovar, "tRegRealTov", {{"id_tovar", "$ID"}}, 1},
        RefCase{"GoodsInDisassemblyOnly", Kind::Tovar, "tTabDisasPRM", {{"id_prod", "$ID"}}, 0},
        RefCase{"GoodsInWorkingCopyOnly", Kind::Tovar, "tTabPrichodTMP", {{"id_tovar", "$ID"}}, 0},
        RefCase{"CounterpartyOfCashOrder", Kind::Kontra, "tDocKasOrder", {{"id_kontra", "$ID"}}, 1},
        RefCase{"CounterpartyOfPaymentOrder", Kind::Kontra, "tDocPP", {{"id_kontra", "$ID"}}, 1},
        RefCase{"CounterpartyOfReturn", Kind::Kontra, "tDocVozwrat", {{"id_kontra", "$ID"}}, 1},
        RefCase{"CounterpartyOfBatch", Kind::Kontra, "tPart", {{"NumPart", 77}, {"id_ka", "$ID"}}, 1},
        RefCase{"CounterpartyOwningCard", Kind::Kontra, "tDiskont", {{"NumCard", "1"}, {"idKA", "$ID"}}, 1},
        RefCase{"CounterpartyOwnAccount", Kind::Kontra, "tBankRS", {{"name", "Р/с"}, {"id_ka", "$ID"}}, 0},
        RefCase{"BankAsCorrespondent", Kind::Bank, "tBankRS", {{"name", "Р/с"}, {"id_bank_kor", "$ID"}}, 1},
        RefCase{"CashDeskOfReturnToSupplier", Kind::Kassa, "tDocVzrPost", {{"id_kassa", "$ID"}}, 1},
        RefCase{"SeasonOfGoods", Kind::Sezon, "tTovar", {{"name", "Т"}, {"id_sezon", "$ID"}}, 1},
        RefCase{"SeasonMonthsOnly", Kind::Sezon, "tSezonList", {{"id_sezon", "$ID"}, {"num_mount", 3}}, 0},
        RefCase{"PropertyValueOfGoods", spr::SVTovar, "tTovar", {{"name", "Т"}, {"id_sv2", "$ID"}}, 1}),
    [](const ::testing::TestParamInfo<RefCase>& i) { return std::string(i.param.name); });

// The same surroundings without a parameter, for tests that need several elements or rows at once.
class ElementDeleteTest : public ::testing::Test {
protected:
    test::TestProgramFolder folder;
    test::Builder b;
};

// The count goes by referring rows across several documents, so the message can tell the user how
// many there are.
TEST_F(ElementDeleteTest, EveryReferenceCountsOnce) {
    const int goods = b.goods("Молоко");
    const int supplier = b.counterparty("Поставщик");
    const int sklad = b.warehouse("Склад");
    const QDateTime day(QDate(2024, 3, 1), QTime(10, 0));
    b.receipt(day, sklad, supplier, {{goods, 1, 10}});
    // A second receipt with the same day, warehouse and supplier: it counts separately and is not
    // merged with the first.
    b.receipt(day, sklad, supplier, {{goods, 2, 10}});
    const int order = b.productionOrder(day, sklad, sklad);
    // The ordered item is another product, so it adds nothing to the count for the milk; only the
    // material line below does.
    const int item = b.orderItem(order, b.goods("Стол", {{"vid_nom", 2}}), "Стол", 1);
    b.orderMaterial(order, item, goods, 2);
    const ElementDeletion d = deleteElement(spr::Tovar, goods);
    EXPECT_EQ(d.outcome, ElementDeletion::Referenced);
    // Two receipts with one line each and one order material: 2 + 1 = 3.
    EXPECT_EQ(d.references, 3);
}

// Goods, a counterparty and a user each get rows that belong to them. Such rows must not block the
// deletion, and none may be left behind pointing to an ID that is gone.
TEST_F(ElementDeleteTest, OwnRowsGoWithTheElementAndTheDeletionIsLogged) {
    const int goods = b.goods("Молоко");
    const int type = b.priceType("Розничная");
    b.price(goods, type, QDateTime::currentDateTime(), 10);
    // Here the deleted goods are the product whose composition this is (id_product_bas), so the
    // row goes with them. The same table holds a reference when the ID stands in id_tovar, as the
    // case GoodsInComposition shows; the column decides.
    b.insert("tPRMProdTab", {{"id_product_bas", goods}, {"id_tovar", b.goods("Доска")}});
    ASSERT_EQ(deleteElement(spr::Tovar, goods).outcome, ElementDeletion::Deleted);
    EXPECT_EQ(test::rowCount("tCena", QString("Id_Tovar=%1").arg(goods)), 0);
    EXPECT_EQ(test::rowCount("tPRMProdTab", QString("id_product_bas=%1").arg(goods)), 0);
    // Goods are logged under action 510 with a fixed text, while the user below is logged under
    // 504 with the login in the text.
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=510 AND ActionStr='Элемент справочника УДАЛЕН'"), 1);

    const int kontra = b.counterparty("Покупатель");
    // An account belongs to its counterparty through id_ka and is removed with it. A bank named in
    // id_bank_kor of the same table is a reference and keeps the bank.
    b.insert("tBankRS", {{"name", "Р/с"}, {"id_ka", kontra}});
    ASSERT_EQ(deleteElement(spr::Kontra, kontra).outcome, ElementDeletion::Deleted);
    EXPECT_EQ(test::rowCount("tBankRS"), 0);

    const int user = test::addUser("petrov", "1", 2);
    // tDefOptions also plays two roles: by Id_user the row belongs to the user and goes with him,
    // by Id_def_Element it is a reference to the chosen element.
    test::setUserDefault(user, 1, 5);
    ASSERT_EQ(deleteElement(spr::User, user).outcome, ElementDeletion::Deleted);
    EXPECT_EQ(test::rowCount("tDefOptions", QString("Id_user=%1").arg(user)), 0);
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=504 AND ActionStr='Удален элемент справочника: petrov'"),
              1);
}

// Two refusals that do not depend on references: neither the warehouse nor the current user is
// given a referring row here.
TEST_F(ElementDeleteTest, ALockHeldElsewhereAndTheCurrentUserAreRefused) {
    const int sklad = b.warehouse("Склад");
    ASSERT_TRUE(SetBlocking(lock::Reference, spr::Sklad, sklad, true));
    // The lock was set by this same program and still refuses the deletion: whoever holds it, a
    // locked element stays.
    ElementDeletion d = deleteElement(spr::Sklad, sklad);
    EXPECT_EQ(d.outcome, ElementDeletion::Locked);
    EXPECT_EQ(deletionMessage(d), "Элемент справочника используется!\rУдаление запрещено!");
    EXPECT_EQ(test::rowCount("tSklad"), 1);
    // The lock is not touched by the refusal.
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::Sklad, sklad));

    // The outcome is a value of its own, but the message repeats the one for references without
    // the line that gives their number.
    d = deleteElement(spr::User, gUser.ID);
    EXPECT_EQ(d.outcome, ElementDeletion::CurrentUser);
    EXPECT_EQ(deletionMessage(d), "Имеются ссылки на элемент!\rУдаление запрещено!");
}

TEST_F(ElementDeleteTest, EveryDocumentTableIsAmongThePlacesOfCounterparties) {
    // Built from the schema: a document table added later is checked too.
    QStringList tables;
    // Only the table names are collected. The check below asks whether each expected table is
    // present, so further places in the result do no harm.
    for (const RefPlace& p : referencePlaces(spr::Kontra))
        tables << p.table;
    for (const char* t : {"tDocPrichod", "tDocRaschod", "tDocReserv", "tDocVipBank", "tDocKasOrder", "tDocVzrPost",
                          "tDocPP", "tDocVozwrat", "tDocSchet", "tDocSakPost", "tPRMDocSakaz", "tRegDvigBabos"})
        EXPECT_TRUE(tables.contains(t)) << t;
    // Accounts are left out because they are deleted together with the counterparty; counted as a
    // place, they would block every counterparty that has one.
    EXPECT_FALSE(tables.contains("tBankRS"));
    EXPECT_FALSE(tables.contains("tOstBABTMP"));
}

} // namespace
