// The import wizard: its steps and column assignment, the group path rule,
// goods and receipt rows written into the database, and the window driven
// from a file through a run on its worker thread.
#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/util/IniFile.h"
#include "datakit/Builders.h"
#include "exchange/ImportData.h"
#include "exchange/ImportGrid.h"
#include "exchange/ImportJob.h"
#include "exchange/ImportWizard.h"
#include "exchange/UnitImport.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::exchange;

namespace {

// Pastes the caller's text straight after FROM, so one argument can carry a table, its WHERE
// clause and even a join, as in "tCena c, tTovar t WHERE ...". The text is not escaped, so any
// quoting is up to the caller.
int count(const QString& tableAndWhere) {
    return db::scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt();
}

// Builds a sheet from literal rows without padding them. The column count is that of the widest
// row, so a table with rows of 3 and 2 cells has 3 columns and its second row stays short.
SheetTable table(std::initializer_list<QStringList> rows) {
    SheetTable t;
    for (const QStringList& r : rows) {
        t.rows.emplace_back(r.begin(), r.end());
        t.columns = std::max(t.columns, static_cast<int>(r.size()));
    }
    return t;
}

} // namespace

// Walks the goods steps from the start row to the last parameter. The first accepted click sets
// the start row, and each later click gives its column to the parameter being asked for and moves
// on; the row of those later clicks does not matter.
TEST(ImportWizard, GoodsStepsPromptsAndButtons) {
    ImportWizard w;
    EXPECT_FALSE(w.click(1, 0)); // no wizard yet
    w.start(ModeGoods);
    EXPECT_EQ(w.prompt(), "-> Укажите первую строку с информацией ...");
    EXPECT_FALSE(w.click(0, 0)); // the heading is never the start row
    ASSERT_TRUE(w.click(2, 3));
    EXPECT_EQ(w.startRow(), 2);
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с НАИМЕНОВАНИЕМ номенклатуры ...");
    EXPECT_FALSE(w.canImport());
    // Clicks count columns from 0 while the wizard stores them from 1, because 0 means "not
    // assigned". Clicking column 0 therefore stores 1 for the name.
    w.click(5, 0); // name in column 1
    // The name alone is enough to allow the import, although the step now shown, the unit, cannot
    // be skipped. The two conditions are separate.
    EXPECT_TRUE(w.canImport());
    EXPECT_FALSE(w.canSkip());
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с ЕДИНИЦЕЙ ИЗМЕРЕНИЯ ...");
    w.click(5, 2); // unit in column 3
    EXPECT_FALSE(w.promptBlue());
    EXPECT_TRUE(w.canSkip());
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с АРТИКУЛОМ ...");
    w.skip(); // no article
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с Наименованием ГРУППЫ товара ...");
    w.click(3, 1); // group in column 2
    // Between the group at index 3 and the barcode at index 11 lie seven parameters, 4 to 10, so
    // seven skips lead exactly to the barcode.
    for (int i = 0; i < 7; ++i)
        w.skip();
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с ШТРИХКОДОМ ...");
    w.click(3, 4);
    EXPECT_EQ(w.prompt(), "-> Для начала импорта нажмите кнопку ИМПОРТИРОВАТЬ ...");
    EXPECT_TRUE(w.promptBlue());
    EXPECT_FALSE(w.canSkip());
    // A refused click must leave the assignments alone: the barcode keeps column 5 in the vector
    // below and does not become 7.
    EXPECT_FALSE(w.click(3, 6)); // past the last step
    // The index is the parameter and the value its column counted from 1. Here name is 1, unit 3,
    // article 0 because it was skipped, group 2, then seven skipped zeros and the barcode in 5.
    EXPECT_EQ(w.columns(), std::vector<int>({1, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(w.cellColor(2, 0), startRowColor());
    // Below the start row a cell takes the colour of the parameter its column was given to. Column
    // index 2 was stored as 3 for the unit.
    EXPECT_EQ(w.cellColor(3, 2), paramColor(goodsPar::Unit));
    EXPECT_FALSE(w.cellColor(1, 2).isValid()); // above the start row
    w.stop();
    EXPECT_FALSE(w.active());
}

// A receipt has five parameters in the order name, article, barcode, quantity, price. Article and
// barcode may be skipped, while skip() refuses on the quantity and leaves the step where it is, so
// the next click still fills it.
TEST(ImportWizard, ReceiptQuantityAndPriceCannotBeSkipped) {
    ImportWizard w;
    w.start(ModeReceipt);
    w.click(1, 0);
    w.click(1, 0); // name
    EXPECT_TRUE(w.canSkip());
    w.skip(); // article
    w.skip(); // barcode
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с КОЛИЧЕСТВОМ ...");
    EXPECT_TRUE(w.promptBlue());
    EXPECT_FALSE(w.canSkip());
    EXPECT_FALSE(w.skip());
    w.click(1, 1);
    // With the name and quantity known the price is still missing, so the import stays closed
    // until the next click supplies it.
    EXPECT_FALSE(w.canImport());
    w.click(1, 2);
    EXPECT_TRUE(w.canImport());
    EXPECT_EQ(w.columns(), std::vector<int>({1, 0, 0, 2, 3}));
}

// Choosing a parameter moves the current step to it, and the steps then continue in their normal
// order from there. Parameters jumped over stay at 0 until they are chosen again.
TEST(ImportWizard, AParameterChosenInTheListTakesTheNextColumn) {
    ImportWizard w;
    w.start(ModeGoods);
    EXPECT_FALSE(w.choose(goodsPar::Group)) << "the start row comes first";
    w.click(1, 0);
    w.click(1, 0); // name
    ASSERT_TRUE(w.choose(goodsPar::Group));
    EXPECT_EQ(w.shownParam(), goodsPar::Group);
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с Наименованием ГРУППЫ товара ...");
    EXPECT_TRUE(w.canSkip());
    w.click(1, 3);
    EXPECT_EQ(w.column(goodsPar::Group), 4);
    // The jump from the name straight to the group passed the unit by, which leaves it unassigned
    // even though skip() would have been refused there.
    EXPECT_EQ(w.column(goodsPar::Unit), 0);
    EXPECT_EQ(w.prompt(), "-> Укажите колонку с Наименованием СВОЙСТВА_1 ...") << "the steps go on from it";
    // Back to the unit, which cannot be skipped, and past the last step too.
    ASSERT_TRUE(w.choose(goodsPar::Unit));
    EXPECT_FALSE(w.canSkip());
    EXPECT_TRUE(w.promptBlue());
    // After the unit is set the next step is the article, index 2, so the ten skips below run
    // through indexes 2 to 11 and end at the final prompt.
    w.click(1, 1);
    EXPECT_EQ(w.column(goodsPar::Unit), 2);
    EXPECT_TRUE(w.canImport());
    for (int i = 0; i < 10; ++i)
        w.skip();
    EXPECT_EQ(w.prompt(), "-> Для начала импорта нажмите кнопку ИМПОРТИРОВАТЬ ...");
    ASSERT_TRUE(w.choose(goodsPar::Barcode));
    w.click(1, 5);
    // The group still has column 4 although the skips passed over it a second time: skipping a
    // parameter does not clear a column it already has.
    EXPECT_EQ(w.columns(), std::vector<int>({1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 6}));
}

// Rows are collected from the start row down to the first one whose search key is empty, and
// nothing after that row is taken. Which column is the key depends on the search mode, so the same
// grid gives different numbers of rows.
TEST(ImportWizard, RowsRunFromTheStartRowToTheFirstEmptyKey) {
    const SheetTable grid =
        table({{"Наим", "Арт", "Кол"}, {"Стол", "А1", "2"}, {"Стул", "", "3"}, {"", "А3", "4"}, {"Шкаф", "А4", "5"}});
    ImportWizard w;
    w.start(ModeGoods);
    w.click(1, 0);
    w.click(1, 0); // name
    w.click(1, 2); // "unit" in column 3
    w.click(1, 1); // article
    // No search mode was set, and the name serves as the key. Rows 1 and 2 have names and row 3
    // has none, so two rows come back and "Шкаф" in row 4 is not reached.
    std::vector<ImportRow> rows = w.collectRows(grid);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value(goodsPar::Name), "Стул");
    EXPECT_EQ(rows[1].value(goodsPar::Unit), "3");
    // The group has no column here, and its value reads as an empty string instead of failing.
    EXPECT_EQ(rows[1].value(goodsPar::Group), "");
    w.setSearchMode(SearchArticle);
    // With the article as the key, row 2 already stops the collection because its article is
    // empty, which leaves just row 1.
    EXPECT_EQ(w.collectRows(grid).size(), 1u);

    ImportWizard none;
    none.start(ModeReceipt);
    none.click(1, 0);
    none.setSearchMode(SearchThird); // the barcode column was never given
    EXPECT_TRUE(none.collectRows(grid).empty());
}

// The file stores columns by parameter index, not by meaning. Column 7, given to the unit at index
// 1 in goods mode, comes back as the article's column in receipt mode, and the group's column 3
// lands on the quantity.
TEST(ImportWizard, AssignmentFileCarriesOverToTheOtherMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath("assign.txt");
    ImportWizard goods;
    goods.start(ModeGoods);
    goods.click(4, 0);
    // The list holds columns counted from 1, hence c - 1 for the click. It fills the parameters 0
    // to 3 in step order with 2, 7, 1 and 3.
    for (int c : {2, 7, 1, 3})
        goods.click(4, c - 1);
    ASSERT_TRUE(goods.saveAssignment(path));

    ImportWizard receipt;
    receipt.start(ModeReceipt);
    receipt.loadAssignment(path);
    EXPECT_EQ(receipt.startRow(), 4);
    // Four columns were saved for five receipt parameters, so the last one, the price, stays 0.
    // Loading also puts the wizard at its final prompt without further clicks.
    EXPECT_EQ(receipt.columns(), std::vector<int>({2, 7, 1, 3, 0}));
    EXPECT_TRUE(receipt.canImport());
    EXPECT_EQ(receipt.prompt(), "-> Для начала импорта нажмите кнопку ИМПОРТИРОВАТЬ ...");
}

namespace {

// The program folder is declared before the builder, so it is constructed first and destroyed
// last. Keep that order: the builder's records need the database to be there.
class ImportDb : public ::testing::Test {
protected:
    test::TestProgramFolder folder;
    test::Builder b;
};

// Fills all goodsPar::Count cells before setting any, because the assignments below index into the
// row and need it at full length. Property 1 is "Дуб" in each row made here, which lets a test
// check that rows share one property value.
ImportRow goodsRow(const QString& name, const QString& unit, const QString& group = {}, const QString& article = {},
                   const QString& pricePost = {}, const QString& priceReal = {}, const QString& barcode = {}) {
    ImportRow r;
    for (int i = 0; i < goodsPar::Count; ++i)
        r << QString();
    r[goodsPar::Name] = name;
    r[goodsPar::Unit] = unit;
    r[goodsPar::Group] = group;
    r[goodsPar::Article] = article;
    r[goodsPar::PricePost] = pricePost;
    r[goodsPar::PriceReal] = priceReal;
    r[goodsPar::Barcode] = barcode;
    r[goodsPar::Sv1] = "Дуб";
    return r;
}

} // namespace

// Both the backslash and the slash separate levels, so this path has three of them. A group is
// matched by its name together with its parents, and levels that are missing are created on the
// way down.
TEST_F(ImportDb, GroupPathMakesThreeGroupsOnceAndFindsThemAgain) {
    const int kitchen = groupOfPath("Мебель\\Столы/Кухонные");
    ASSERT_GT(kitchen, 0);
    EXPECT_EQ(count("tGroupTovar"), 3);
    // Parent1 holds the topmost ancestor and Parent2 the one below it, not the nearest parent
    // first. For "Кухонные" they are "Мебель" and "Столы", and the unused Parent3 is 0.
    db::Query q("SELECT g.name, p1.name, p2.name FROM tGroupTovar g, tGroupTovar p1, tGroupTovar p2 "
                "WHERE g.ID=" +
                QString::number(kitchen) + " AND p1.ID=g.Parent1 AND p2.ID=g.Parent2 AND g.Parent3=0");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Кухонные");
    EXPECT_EQ(q.value(1).toString(), "Мебель");
    EXPECT_EQ(q.value(2).toString(), "Столы");

    EXPECT_EQ(groupOfPath("мебель/СТОЛЫ/кухонные"), kitchen); // found again, whatever the letter case
    EXPECT_EQ(count("tGroupTovar"), 3);
    // A second-level group named alone is a new group at the top.
    const int top = groupOfPath("Столы");
    EXPECT_NE(top, 0);
    EXPECT_EQ(db::scalar("SELECT Parent1 FROM tGroupTovar WHERE ID=" + QString::number(top)).toInt(), 0);
    EXPECT_EQ(count("tGroupTovar"), 4);
    // A path whose levels are all blank names no group: the result is 0 and no record is made.
    EXPECT_EQ(groupOfPath(" / "), 0);
}

// Five rows cover the outcomes of a goods import: two are created, one is found by name and two
// are skipped. The checks after the counts look at what each outcome left in the database.
TEST_F(ImportDb, GoodsRowsMakeItemsUnitsPropertiesAndPrices) {
    const int typePost = b.priceType("Закупочная");
    const int typeReal = b.priceType("Розничная");
    const int existing = b.goods("Стул", {{"artikul", "С-1"}});
    // Owns the barcode that the last row tries to use again, which is why that row counts as
    // skipped and not as found.
    b.goods("Табурет", {{"shtrich", "4600000000017"}});

    GoodsImporter imp(SearchName, typePost, typeReal);
    // Prices may have blanks between digit groups and either a comma or a point for decimals: "1
    // 250,50" is stored as 1250.5 and "1999.9" as 1999.9.
    imp.importRow(goodsRow("Стол кухонный", "шт", "Мебель/Столы", "СТ-1", "1 250,50", "1999.9", "4600000000024"));
    // A zero price and a price that is not a number do not stop the item from being created. They
    // just leave it without price records, which is checked further down.
    imp.importRow(goodsRow("Шкаф", "шт", "Мебель", "", "0", "нет", ""));
    imp.importRow(goodsRow("стул", "шт", "", "", "100", "200"));              // found by name: left as it was
    imp.importRow(goodsRow("Полка", ""));                                     // no unit
    imp.importRow(goodsRow("Скамья", "шт", "", "", "", "", "4600000000017")); // barcode of another item
    EXPECT_EQ(imp.counts().created, 2);
    EXPECT_EQ(imp.counts().found, 1);
    EXPECT_EQ(imp.counts().skipped, 2);

    EXPECT_EQ(count("tOKEI WHERE name='шт' AND kod=100"), 1); // made once for both rows
    // Both created rows carry the same property value, and the second reuses the record made for
    // the first.
    EXPECT_EQ(count("tSVTovar WHERE name='Дуб' AND num_sv=1"), 1);
    db::Query q("SELECT t.ID, t.kod, t.artikul, t.shtrich, t.koment, t.id_sv1, t.name_sv1, g.name AS gname "
                "FROM tTovar t, tGroupTovar g WHERE t.name='Стол кухонный' AND g.ID=t.ParentID");
    q.exec();
    ASSERT_TRUE(q.next());
    const int stol = q.toInt("ID");
    EXPECT_EQ(q.toString("artikul"), "СТ-1");
    EXPECT_EQ(q.toString("shtrich"), "4600000000024");
    EXPECT_EQ(q.toString("koment"), "Импорт данных");
    EXPECT_EQ(q.toString("gname"), "Столы");
    EXPECT_GT(q.toInt("id_sv1"), 0);
    EXPECT_EQ(count(QString("tCena WHERE Id_Tovar=%1 AND Id_TypeCen=%2 AND Cena=1250.5").arg(stol).arg(typePost)), 1);
    EXPECT_EQ(count(QString("tCena WHERE Id_Tovar=%1 AND Id_TypeCen=%2 AND Cena=1999.9").arg(stol).arg(typeReal)), 1);
    // The row for "стул" did bring prices, 100 and 200, but goods that are found receive none of
    // the row's data.
    EXPECT_EQ(count("tCena WHERE Id_Tovar=" + QString::number(existing)), 0);
    EXPECT_EQ(count("tCena c, tTovar t WHERE t.ID=c.Id_Tovar AND t.name='Шкаф'"), 0);
    EXPECT_EQ(count("tListActionUsers WHERE kod_action=610 AND kod_STR='Стол кухонный'"), 1);
}

// Keys are trimmed both when goods are stored and when they are searched for. If only one side
// were trimmed, a repeated import of the same file would create duplicates.
TEST_F(ImportDb, ASecondRunFindsGoodsWhoseKeysHadBlanksAround) {
    const std::vector<ImportRow> rows = {goodsRow("Стол ", "шт", "", " СТ-2 "), goodsRow("  Шкаф", "шт", "", "Ш-1\t")};
    GoodsImporter first(SearchName, 0, 0);
    for (const ImportRow& r : rows)
        first.importRow(r);
    ASSERT_EQ(first.counts().created, 2);
    EXPECT_EQ(count("tTovar WHERE name='Стол' AND artikul='СТ-2'"), 1);
    // Every way of searching finds them again, stored as they were trimmed.
    for (int mode : {int(SearchName), int(SearchArticle), int(SearchThird)}) {
        // A new importer per mode keeps the counters separate. The rows have no barcode, yet
        // SearchThird must find the goods too; in a receipt the same mode searches by the barcode
        // column.
        GoodsImporter again(mode, 0, 0);
        for (const ImportRow& r : rows)
            again.importRow(r);
        EXPECT_EQ(again.counts().found, 2) << mode;
        EXPECT_EQ(again.counts().created, 0) << mode;
    }
    EXPECT_EQ(count("tTovar"), 2);
}

namespace {

// Adds what a receipt needs on top of the database: the right to create one, the warehouse,
// counterparty and project it is written with, and seven goods "Товар 1" to "Товар 7" with
// barcodes 4600000001 to 4600000007.
class ReceiptImport : public ImportDb {
protected:
    void SetUp() override {
        gRightsPost[right::Create] = true;
        defaults.sklad = b.warehouse("Склад");
        defaults.kontra = b.counterparty("Поставщик");
        defaults.proect = b.project("Проект");
        for (int i = 1; i <= 7; ++i)
            b.goods(QString("Товар %1").arg(i), {{"shtrich", QString("460000000%1").arg(i)}});
    }
    ReceiptDefaults defaults;
};

// The order of the cells is that of the receipt parameters: name, article, barcode, quantity,
// price. Article and barcode stay empty, so these rows can be found by name only.
ImportRow receiptRow(const QString& name, const QString& kolvo, const QString& cena) {
    return {name, QString(), QString(), kolvo, cena};
}

} // namespace

// Goods that are not in the database are counted and left out of the receipt; they are not
// created. The names are written in lower case to show that the search ignores letter case.
TEST_F(ReceiptImport, TenRowsWithThreeUnknownGoodsMakeSevenLines) {
    // Line sums 10,33 20,67 31,00 41,33 51,67 62,00 72,33.
    std::vector<ImportRow> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back(receiptRow(QString("товар %1").arg(i), QString::number(i), QString("10,3333")));
    for (int i = 1; i <= 3; ++i)
        rows.push_back(receiptRow(QString("Неизвестный %1").arg(i), "1", "5"));
    const QDateTime now(QDate(2024, 5, 6), QTime(11, 12, 13));
    // The time is passed in, which keeps the run independent of the clock.
    const ReceiptImportResult r = importReceipt(rows, SearchName, defaults, now);
    ASSERT_GT(r.docId, 0);
    EXPECT_EQ(r.lines, 7);
    EXPECT_EQ(r.unknownGoods, 3);
    EXPECT_EQ(count("tTabPrichod WHERE id_doc=" + QString::number(r.docId)), 7);
    // The document's total is the sum of its seven line sums: 10.33 + 20.67 + 31.00 + 41.33 +
    // 51.67 + 62.00 + 72.33 = 289.33.
    EXPECT_DOUBLE_EQ(db::scalar("SELECT summadoc FROM tDocPrichod WHERE ID=" + QString::number(r.docId)).toDouble(),
                     289.33);
    // The counterparty is read from the batch joined by NumPart, which shows that the receipt's
    // batch exists and was given the same counterparty.
    db::Query q("SELECT d.numdoc, d.id_sklad, d.id_kontra, d.fl_proved, d.koment, p.id_ka FROM tDocPrichod d, tPart p "
                "WHERE p.NumPart=d.NumPart AND d.ID=" +
                QString::number(r.docId));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt("numdoc"), 1);
    EXPECT_EQ(q.toInt("id_sklad"), defaults.sklad);
    EXPECT_EQ(q.toInt("id_ka"), defaults.kontra);
    EXPECT_EQ(q.toInt("fl_proved"), 0);
    EXPECT_EQ(q.toString("koment"), "Импорт из внешнего файла");
}

// A row with an unusable quantity or price is counted and dropped while the others still go in.
// Here the quantities "два" and "-1" and the price 1e300 fail, leaving one line of four.
TEST_F(ReceiptImport, BarcodeSearchBadNumbersAndMissingDefaults) {
    std::vector<ImportRow> rows = {{"", "", "4600000001", "2", "10"},
                                   {"", "", "4600000002", "два", "10"},
                                   {"", "", "4600000003", "-1", "10"},
                                   {"", "", "4600000004", "1", "1e300"}};
    const ReceiptImportResult r = importReceipt(rows, SearchThird, defaults, QDateTime::currentDateTime());
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.badNumbers, 3);

    // Without a project there is no receipt at all. The call returns a docId of 0 instead of
    // throwing, and the number of documents stays the same.
    ReceiptDefaults none = defaults;
    none.proect = 0;
    const int before = count("tDocPrichod");
    EXPECT_EQ(importReceipt(rows, SearchThird, none, QDateTime::currentDateTime()).docId, 0);
    EXPECT_EQ(count("tDocPrichod"), before);
}

// The receipt is made as the receipt window makes one, on the connection the
// import runs on: a batch of its own, lines taxed as the receipt counts VAT,
// the totals from its lines, the event log's line; a row beyond what a
// document holds is a bad number, not a failed receipt.
TEST_F(ReceiptImport, TheReceiptIsWrittenAsItsWindowWritesOne) {
    SetParApl(par::UseNds, 1);
    // The price already includes the VAT, so the tax is taken out of the line sum and not added to
    // it. For 2 x 60 at 20% that is 120 * 20 / 120 = 20, and the sum stays 120.
    defaults.ndsInSumma = 1;
    b.goods("Краска", {{"ndsStavka", 20.0}});
    const std::vector<ImportRow> rows = {receiptRow("Краска", "2", "60"), receiptRow("Товар 1", "1", "10"),
                                         receiptRow("Товар 2", "3e9", "1"), receiptRow("Товар 3", "1", "2e9")};
    // A second connection to the same database file, as a worker thread would have. The checks
    // below read through the shared connection and so see just what the import has committed.
    auto worker = db::openSeparate(db::shared().location());
    const ReceiptImportResult r = importReceipt(rows, SearchName, defaults, QDateTime::currentDateTime(), *worker);
    ASSERT_GT(r.docId, 0);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.badNumbers, 2);
    // Only the two accepted lines count: 120 for "Краска" and 10 for "Товар 1". The quantity 3e9
    // and the price 2e9 are the two bad numbers.
    EXPECT_DOUBLE_EQ(r.total, 130);
    db::Query q("SELECT kolvo, cena, summa, ndsStavka, ndsSumma FROM tTabPrichod WHERE id_doc=" +
                QString::number(r.docId) + " ORDER BY ID");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 120);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 20);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 20) << "the VAT inside the sum";
    ASSERT_TRUE(q.next());
    // "Товар 1" was made without a VAT rate, so its line carries no tax and the document's VAT
    // below is the 20 of the first line alone.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 0);
    // The query was read to its second row but not past it, so it is still open and is ended by
    // hand before the next ones run.
    q.finish();
    EXPECT_DOUBLE_EQ(db::scalar("SELECT ndsSummaDoc FROM tDocPrichod WHERE ID=" + QString::number(r.docId)).toDouble(),
                     20);
    EXPECT_GT(db::scalar("SELECT NumPart FROM tDocPrichod WHERE ID=" + QString::number(r.docId)).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("tListActionUsers WHERE kod_action=301 AND ActionStr='Документ Поступление ТМЦ №%1 "
                                   "от %2 СОЗДАН'")
                        .arg(r.numdoc)
                        .arg(QDate::currentDate().toString("dd.MM.yyyy"))),
              1);
    EXPECT_EQ(count("tBlockingSprDoc"), 0) << "the receipt is not left locked";
}

namespace {

// ASSERT_TRUE makes a failing function return, which is why this helper is void. The return leaves
// the helper alone, so a test goes on after a failed write. The file is flushed and closed when f
// goes out of scope.
void writeText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

// Drives the window as a user would: open a file, step through the wizard by clicks on the grid,
// start the import and try to interrupt it. The run writes from its own thread, so the results are
// checked after waitForImport().
TEST_F(ImportDb, WindowImportsGoodsFromATextFileOnItsThread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("goods.txt");
    writeText(path, "Наименование;Ед;Группа\nСтол;шт;Мебель\\Столы/Кухонные\nСтул;шт;Мебель\\Стулья\n;;\n"
                    "Лишний;шт;\n");
    test::MessageHook hook;
    auto* w = new TfrmImport;
    // A comma in this field stands for the semicolon, as separatorFromText() maps it, so the file
    // written with semicolons is split correctly.
    w->leRasdelitel->setText(",");
    // The answer for the file dialog has to be in place before the button is clicked.
    hook.answerFile(path);
    w->btnOpenClick();
    EXPECT_EQ(w->windowTitle(), "Импорт: goods.txt");
    // The first line of the file became the column headings, so four of its five lines are rows.
    // The row ";;" still counts as one.
    ASSERT_EQ(w->grid()->rowCount(), 4);
    EXPECT_EQ(w->grid()->headerData(0, Qt::Horizontal).toString(), "Наименование");

    w->startWizard(ModeGoods);
    // Row 0 stands for the heading in the clicks, so row 1 is the first data row, "Стол".
    w->GridImportClick(1, 0);
    EXPECT_EQ(w->edtNumStarStr->value(), 1);
    w->GridImportClick(1, 0); // name
    w->GridImportClick(1, 1); // unit
    w->btnNextClick();        // no article
    w->GridImportClick(2, 2); // group
    EXPECT_EQ(w->MessageSTR->text(), "-> Укажите колонку с Наименованием СВОЙСТВА_1 ...");
    EXPECT_TRUE(w->btnImport->isEnabled());

    // A second program holds the database's write lock: the run waits for it,
    // and the window will not close meanwhile.
    auto other = db::openSeparate(db::shared().location());
    auto held = std::make_unique<db::Transaction>(*other);
    w->btnImportClick();
    EXPECT_TRUE(w->isImporting());
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(hook.contains("Идет импорт данных!"));
    w->btnImportClick(); // one run at a time
    EXPECT_TRUE(hook.contains("Импорт данных уже выполняется!"));
    // The lock must be released before the wait below. The run cannot write while the other
    // transaction lasts, and waitForImport() would be waiting for it in turn.
    held.reset();
    w->waitForImport();
    EXPECT_FALSE(w->isImporting());
    EXPECT_EQ(w->MessageSTR->text(), "->> Импорт данных завершен! Создано: 2, уже были: 0, пропущено: 0");
    EXPECT_EQ(count("tTovar WHERE name IN ('Стол', 'Стул')"), 2);
    EXPECT_EQ(count("tTovar WHERE name='Лишний'"), 0); // after the empty name
    // The two paths share "Мебель": with "Столы", "Кухонные" and "Стулья" that makes four groups,
    // not five.
    EXPECT_EQ(count("tGroupTovar"), 4);
    EXPECT_TRUE(w->close());
}

// The window checks the rights that fit the mode and the assigned columns before anything is
// written. Prices need their own right only when a price column is assigned.
TEST_F(ImportDb, WindowAsksTheRightsOfTheGoodsCardThePricesAndTheReceipt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("goods.txt");
    writeText(path, "Наименование;Ед;Закупка;Продажа\nСтол;шт;100;150\n");
    const QString withPrices = dir.filePath("prices.txt");
    const QString namesOnly = dir.filePath("names.txt");
    {
        // The assignment files are written by hand in the format the wizard loads: NumStr is the
        // start row and Par_N the column, counted from 1, of parameter N. Name and unit are
        // parameters 0 and 1.
        IniFile a(withPrices);
        a.writeInteger("ParamLoad", "NumStr", 1);
        for (auto [par, col] :
             {std::pair{goodsPar::Name, 1}, {goodsPar::Unit, 2}, {goodsPar::PricePost, 3}, {goodsPar::PriceReal, 4}})
            a.writeInteger("ParamLoad", QString("Par_%1").arg(par), col);
        ASSERT_TRUE(a.save());
        IniFile n(namesOnly);
        n.writeInteger("ParamLoad", "NumStr", 1);
        n.writeInteger("ParamLoad", "Par_0", 1);
        n.writeInteger("ParamLoad", "Par_1", 2);
        ASSERT_TRUE(n.save());
    }
    struct Case {
        int mode;
        QString assignment;
        bool saveGoods, setPrices, createReceipt;
        bool allowed;
    };
    // The allowed case has to stay last. The cases share one database, and an item created earlier
    // would break the zero counts expected after each refusal.
    const Case cases[] = {
        {ModeGoods, withPrices, false, true, true, false}, // the goods card may not save
        {ModeGoods, namesOnly, false, true, true, false},
        {ModeGoods, withPrices, true, false, true, false}, // the price window may not set prices
        {ModeReceipt, withPrices, true, true, false, false},
        {ModeGoods, namesOnly, true, false, true, true}, // goods without prices need no price right
    };
    test::MessageHook hook;
    TfrmImport w;
    w.leRasdelitel->setText(",");
    ASSERT_TRUE(w.openFile(path));
    for (const Case& c : cases) {
        gEnSaveTovar = c.saveGoods;
        gEnCenaTovar = c.setPrices;
        gRightsPost[right::Create] = c.createReceipt;
        w.startWizard(c.mode);
        // Queued before the load button is pressed, since that click asks for the file.
        hook.answerFile(c.assignment);
        w.btnLoadParamClick();
        // Drops the messages of the earlier steps, so the check below sees those of this run
        // alone.
        hook.clear();
        w.btnImportClick();
        w.waitForImport();
        EXPECT_EQ(hook.contains("Установлены ограничения!"), !c.allowed) << c.mode << c.assignment.toStdString();
        EXPECT_EQ(count("tTovar"), c.allowed ? 1 : 0);
        EXPECT_EQ(count("tCena") + count("tDocPrichod"), 0);
    }
    // The rights are globals that outlive the test, so they are put back for whichever test runs
    // next.
    resetRights();
}

// The importers ask the rights themselves, whoever calls them: a user above
// level 1 (the goods card's permissions withdrawn) makes no goods, one
// without the price permission no goods with prices, one without the right
// to create receipts no receipt.
TEST_F(ImportDb, TheImportersAskTheRightsOfWhatTheyMake) {
    const int type = b.priceType("Закупочная");
    b.warehouse("Склад");
    ReceiptDefaults d;
    d.sklad = b.warehouse("Склад");
    d.kontra = b.counterparty("Поставщик");
    d.proect = b.project("Проект");
    b.goods("Товар 1");
    // Three rights and a price go in, and what the two importers should do comes out. Goods and
    // receipt are judged separately, because each importer asks for its own rights.
    struct Case {
        const char* name;
        bool saveGoods, setPrices, createReceipt;
        QString price; // of the goods row
        bool goodsMade, receiptMade;
    };
    const Case cases[] = {
        {"level 2 or 3", false, false, false, "10", false, false},
        {"level 2 or 3, no price", false, false, false, "", false, false},
        {"goods but no prices", true, false, true, "10", false, true},
        {"goods but no prices, none given", true, false, true, "", true, true},
        {"everything", true, true, true, "10", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gEnSaveTovar = c.saveGoods;
        gEnCenaTovar = c.setPrices;
        gRightsPost[right::Create] = c.createReceipt;
        // The case's own name becomes the item's name, so each case counts its own item although
        // the records pile up in one database.
        const QString name = QString::fromUtf8(c.name);
        GoodsImporter goods(SearchName, type, 0);
        if (c.goodsMade)
            goods.importRow(goodsRow(name, "шт", "", "", c.price));
        else
            EXPECT_THROW(goods.importRow(goodsRow(name, "шт", "", "", c.price)), AccessDenied);
        EXPECT_EQ(count(QString("tTovar WHERE name='%1'").arg(name)), c.goodsMade ? 1 : 0);
        // Receipts from earlier cases stay in the table, so the check compares with the count
        // taken just before the call.
        const int receipts = count("tDocPrichod");
        const std::vector<ImportRow> rows = {{"Товар 1", "", "", "1", "5"}};
        if (c.receiptMade)
            EXPECT_GT(importReceipt(rows, SearchName, d, QDateTime::currentDateTime()).docId, 0);
        else
            EXPECT_THROW(importReceipt(rows, SearchName, d, QDateTime::currentDateTime()), AccessDenied);
        EXPECT_EQ(count("tDocPrichod"), receipts + (c.receiptMade ? 1 : 0));
    }
    // Just the last case was allowed to store a price, so one record of this type exists after all
    // five.
    EXPECT_EQ(count(QString("tCena WHERE Id_TypeCen=%1").arg(type)), 1);
    resetRights();
}

// A run of the wizard's job meets the refusal once and stops there.
TEST_F(ImportDb, AJobOfAUserWhoMayNotStopsAtItsFirstRow) {
    withdrawEditPermissions();
    ImportJob::Setup s;
    s.mode = ModeGoods;
    ImportJob job(s, {goodsRow("Стол", "шт"), goodsRow("Шкаф", "шт")});
    // Runs the job without the window. Both rows would be refused, so a single error shows that
    // the job ended at the first row instead of trying the second.
    runJobHeadless(job, {});
    EXPECT_EQ(job.errors(), 1);
    EXPECT_EQ(job.summary(), "->> Импорт данных прерван: Установлены ограничения!");
    EXPECT_EQ(count("tTovar"), 0);
    resetRights();
}

// Choosing in the list redirects the next click on the grid, and the list with its column field
// then stays on the parameter just assigned, so the user sees what was set.
TEST_F(ImportDb, WindowTheParameterListChoosesWhereTheNextColumnGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("goods.txt");
    writeText(path, "Наименование;Ед;Группа\nСтол;шт;Мебель\n");
    test::MessageHook hook;
    TfrmImport w;
    w.leRasdelitel->setText(",");
    ASSERT_TRUE(w.openFile(path));
    w.startWizard(ModeGoods);
    w.GridImportClick(1, 0); // the start row
    w.GridImportClick(1, 0); // name
    w.cbParamName->setCurrentIndex(goodsPar::Group);
    // setCurrentIndex() does not emit activated(), which Qt sends for a user's choice, so the test
    // emits it itself to reach the window's handler.
    emit w.cbParamName->activated(goodsPar::Group);
    EXPECT_EQ(w.MessageSTR->text(), "-> Укажите колонку с Наименованием ГРУППЫ товара ...");
    w.GridImportClick(1, 2);
    EXPECT_EQ(w.wizard().column(goodsPar::Group), 3);
    EXPECT_EQ(w.wizard().column(goodsPar::Unit), 0);
    EXPECT_EQ(w.cbParamName->currentIndex(), goodsPar::Group);
    EXPECT_EQ(w.edtNunColumn->text(), "3");
}

// A failed open must leave the window as it was: the title and the grid still belong to the file
// opened before. That file's first line is the heading, which leaves one row.
TEST_F(ImportDb, WindowRefusesBrokenFilesAndKeepsItsGrid) {
    QTemporaryDir dir;
    const QString good = dir.filePath("a.txt");
    writeText(good, "x;y\n1;2\n");
    const QString broken = dir.filePath("b.xls");
    writeText(broken, "this is no workbook");
    test::MessageHook hook;
    TfrmImport w;
    ASSERT_TRUE(w.openFile(good));
    EXPECT_FALSE(w.openFile(broken));
    EXPECT_TRUE(hook.contains("Ошибка чтения листов EXСEL!"));
    EXPECT_EQ(w.windowTitle(), "Импорт: a.txt");
    EXPECT_EQ(w.grid()->rowCount(), 1);
}
