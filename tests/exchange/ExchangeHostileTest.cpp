// Exchange files as they come from outside: values no window would take,
// reference rows without names, group chains that loop or run deep, sales
// whose lines were all made items, a new shop without its user's defaults,
// and users who may not make what a file brings. Each is refused with its
// document and reason, or stored cut and cleaned, and said in the summary.
#include "core/app/UserRights.h"
#include "core/db/Transaction.h"
#include "core/documents/EditRules.h"
#include "core/kinds/Kinds.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace lv;
using namespace lv::exchange;
using namespace lv::test;

namespace {

const QDate kDay(2026, 3, 10);
const QDateTime kAt(kDay, QTime(10, 0));
// The same moment as kAt, in the text form in which the hand-made files hold their dates. The two
// must be changed together.
const QString kAtText = QStringLiteral("2026-03-10T10:00:00.000");

// A file of one receipt (ID 1, "Поступление № 1 от 10.03.2026") with one
// line of the goods 7, "Сахар", unless a test changes them.
class HostileFile : public ExchangeTest {
protected:
    // One path for all files of a test, so a test that loops builds each new file in the place of
    // the last.
    QString path() const { return folder.path() + QStringLiteral("hostile.db"); }

    // The arguments hold only what differs from the plain receipt. Mind their order: goods, line,
    // header. The file is returned still open, so that a test can add rows of its own before
    // importing it.
    std::unique_ptr<HandFile> receiptFile(const db::ColumnValues& goods = {}, const db::ColumnValues& line = {},
                                          const db::ColumnValues& header = {}) {
        auto f = std::make_unique<HandFile>(path());
        db::ColumnValues g = {{"ID", 7}, {"name", QStringLiteral("Сахар")}};
        db::ColumnValues h = {{"ID", 1},        {"numdoc", 1},   {"dt_doc", kAtText},
                              {"id_kontra", 0}, {"id_sklad", 0}, {"id_proect", 0}};
        db::ColumnValues l = {{"ID", 1},      {"id_doc", 1},  {"id_tovar", 7},
                              {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 20.0}};
        // Replaces a value where the column is already there and appends it otherwise. {"kolvo",
        // -2.0} takes the place of 2.0, while {"ndsStavka", -20.0} becomes a new column. Appending
        // in both cases would name a column twice in one row.
        const auto over = [](db::ColumnValues& base, const db::ColumnValues& with) {
            for (const auto& [column, v] : with) {
                bool set = false;
                for (auto& [c, old] : base)
                    if (c == column) {
                        old = v;
                        set = true;
                    }
                if (!set)
                    base.emplace_back(column, v);
            }
        };
        over(g, goods);
        over(h, header);
        over(l, line);
        f->row(QStringLiteral("tTovar"), g);
        f->row(QStringLiteral("tDocPrichod"), h);
        f->row(QStringLiteral("tTabPrichod"), l);
        return f;
    }

    // One sale (ID 1, "Реализация № 5 от 10.03.2026") of one line of the
    // goods 7.
    std::unique_ptr<HandFile> saleFile(const db::ColumnValues& header) {
        auto f = std::make_unique<HandFile>(path());
        f->row(QStringLiteral("tTovar"), {{"ID", 7}, {"name", QStringLiteral("Сахар")}});
        db::ColumnValues h = {{"ID", 1}, {"numdoc", 5}, {"dt_doc", kAtText}, {"summadoc", 100.0}};
        // Unlike in receiptFile(), the values are only appended. A test must therefore not pass
        // ID, numdoc, dt_doc or summadoc, which are set above.
        for (const auto& v : header)
            h.push_back(v);
        f->row(QStringLiteral("tDocRaschod"), h);
        f->row(QStringLiteral("tTabRaschod"),
               {{"ID", 1}, {"id_doc", 1}, {"id_tovar", 7}, {"kolvo", 1.0}, {"cena", 100.0}, {"summa", 100.0}});
        return f;
    }

    // Calls done() on the file before the import reads it, so every row has to be added before
    // this.
    ImportResult importHere(HandFile& f) { return importFile(f.done()); }
};

} // namespace

TEST_F(HostileFile, ASaleKeepsTheDiscountSumItCameWith) {
    const int shop = src->warehouse(QStringLiteral("Магазин"));
    const int buyer = src->counterparty(QStringLiteral("Покупатель"));
    const int milk = src->goods(QStringLiteral("Молоко"));
    const int sale =
        src->sale(kAt, shop, buyer, {{milk, 2, 45}},
                  {{"NumDiskCard", "777"}, {"ProcentSk", 10.0}, {"SummSk", 10.0}, {"KA_DiskCard", "Петров"}});
    exportKind(ExportSales, kDay, kDay, {sale});
    EXPECT_DOUBLE_EQ(inFile("SELECT SummSk FROM tDocRaschod").toDouble(), 10.0);

    const ImportResult r = importFile(exported());
    ASSERT_EQ(r.errors, 0) << r.firstError.toStdString();
    const auto doc = *db::firstRow("SELECT SummSk, ProcentSk, NumDiskCard, KA_DiskCard, summadoc FROM tDocRaschod");
    EXPECT_DOUBLE_EQ(doc.value(0).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(doc.value(1).toDouble(), 10.0);
    EXPECT_EQ(doc.value(2).toString(), "777");
    EXPECT_EQ(doc.value(3).toString(), "Петров");
    // 90 is the plain sum of the lines. The discount is carried along as information and not taken
    // off a second time, which would give 80.
    EXPECT_DOUBLE_EQ(doc.value(4).toDouble(), 90.0);
}

// The receipt and the sale of one file both leave their warehouse and project
// to the user: each takes the default of its own kind.
TEST_F(HostileFile, AReferenceTheFileLacksTakesTheDefaultOfItsDocumentsKind) {
    Builder here;
    const int shop = here.warehouse(QStringLiteral("Магазин"));
    const int saleProject = here.project(QStringLiteral("Розница"));
    // Only the defaults for sales are changed. Those for receipts stay on homeSklad and
    // homeProect, so a default taken from the wrong kind would be seen at once.
    setUserDefault(1, defopt::SkladRaschod, shop);
    setUserDefault(1, defopt::ProectRaschod, saleProject);
    auto f = receiptFile();
    // Receipt and sale share the ID 1, which is no conflict, as each kind has its own table and
    // its own lines.
    f->row(QStringLiteral("tDocRaschod"), {{"ID", 1},
                                           {"numdoc", 5},
                                           {"dt_doc", kAtText},
                                           {"id_kontra", 0},
                                           {"id_sklad", 0},
                                           {"id_proect", 0},
                                           {"id_sklad_gp", 0}});
    f->row(QStringLiteral("tTabRaschod"),
           {{"ID", 1}, {"id_doc", 1}, {"id_tovar", 7}, {"kolvo", 1.0}, {"cena", 15.0}, {"summa", 15.0}});
    const ImportResult r = importHere(*f);
    ASSERT_EQ(r.errors, 0) << r.firstError.toStdString();
    const auto receipt = *db::firstRow("SELECT id_sklad, id_proect, id_kontra FROM tDocPrichod");
    EXPECT_EQ(receipt.value(0).toInt(), homeSklad);
    EXPECT_EQ(receipt.value(1).toInt(), homeProect);
    EXPECT_EQ(receipt.value(2).toInt(), homeKontra);
    const auto sale = *db::firstRow("SELECT id_sklad, id_proect, id_kontra, id_sklad_gp FROM tDocRaschod");
    EXPECT_EQ(sale.value(0).toInt(), shop);
    EXPECT_EQ(sale.value(1).toInt(), saleProject);
    EXPECT_EQ(sale.value(2).toInt(), homeBuyer);
    // id_sklad_gp is 0 in the file too and ends up with the same warehouse as id_sklad.
    EXPECT_EQ(sale.value(3).toInt(), shop);
}

// A group that is its own ancestor, near or far, is refused with its name;
// the other documents of the file are stored.
TEST_F(HostileFile, AGroupChainThatLoopsIsRefusedNamingTheGroup) {
    struct Group {
        int id;
        const char* name;
        int parent;
    };
    const struct {
        const char* name;
        std::vector<Group> groups;
        // The group the message has to name: the first one met a second time when walking up from
        // group 1, where the goods are. In the last case the walk goes 1, 2, 3, 2, so it is
        // "Середина", not "Низ", where it started.
        const char* named;
    } cases[] = {
        {"its own parent", {{1, "Петля", 1}}, "Петля"},
        {"two in a ring", {{1, "А", 2}, {2, "Б", 1}}, "А"},
        {"three in a ring below a top group",
         {{1, "Низ", 2}, {2, "Середина", 3}, {3, "Верх", 2}, {4, "Корень", 0}},
         "Середина"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = receiptFile({{"ParentID", 1}, {"name", QStringLiteral("Товар в петле")}});
        for (const Group& g : c.groups)
            f->row(QStringLiteral("tGroupTovar"),
                   {{"ID", g.id}, {"name", QString::fromUtf8(g.name)}, {"Parent1", g.parent}});
        // A second receipt of goods outside any group goes on.
        f->row(QStringLiteral("tTovar"), {{"ID", 8}, {"name", QStringLiteral("Соль")}});
        // This header leaves out supplier, warehouse and project altogether, where the first
        // receipt has 0. Both ways count as missing and are filled from the user's defaults.
        f->row(QStringLiteral("tDocPrichod"), {{"ID", 2}, {"numdoc", 2}, {"dt_doc", kAtText}});
        f->row(QStringLiteral("tTabPrichod"),
               {{"ID", 2}, {"id_doc", 2}, {"id_tovar", 8}, {"kolvo", 1.0}, {"cena", 3.0}, {"summa", 3.0}});
        // The second receipt of each case stays in the database for the next one, so the check
        // below compares with this count and not with a fixed number.
        const int receipts = rowCount("tDocPrichod");
        const ImportResult r = importHere(*f);
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.receipts, 1);
        // An ASSERT, because front() below must not be called on an empty list.
        ASSERT_EQ(r.problems.size(), 1);
        EXPECT_EQ(
            r.problems.front(),
            QStringLiteral("Поступление № 1 от 10.03.2026: В файле обмена группа товаров «%1» входит сама в себя!")
                .arg(QString::fromUtf8(c.named)));
        EXPECT_TRUE(importSummary(r).contains(r.problems.front()));
        EXPECT_EQ(rowCount("tDocPrichod"), receipts + 1);
        // No group of the looped chain is left behind, and the goods are not stored without a
        // group either: the refusal covers all that the document would have brought.
        EXPECT_EQ(rowCount("tGroupTovar"), 0);
        EXPECT_EQ(rowCount("tTovar", "name='Товар в петле'"), 0);
    }
}

// A chain of any length is walked, not recursed into: made five levels deep
// from the top, the rest of it taken by the fifth level.
TEST_F(HostileFile, AChainOfTenThousandGroupsIsCutAtTheFifthLevel) {
    constexpr int kGroups = 10000;
    auto f = receiptFile({{"ParentID", 1}});
    {
        // Without one transaction around the loop, each of the ten thousand inserts would be
        // committed by itself, which is very slow in SQLite.
        db::Transaction tr(f->connection());
        for (int i = 1; i <= kGroups; ++i)
            f->row(QStringLiteral("tGroupTovar"),
                   {{"ID", i}, {"name", QStringLiteral("Г%1").arg(i)}, {"Parent1", i < kGroups ? i + 1 : 0}});
        tr.commit();
    }
    const ImportResult r = importHere(*f);
    ASSERT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(rowCount("tGroupTovar"), 5);
    // Group i lies in group i + 1, so Г10000 is the top and the goods sit at the far end, in Г1.
    // Levels one to five are Г10000 down to Г9996, and 10000 - 4 = 9996 is the one that takes the
    // goods.
    const int fifth = idByName("tGroupTovar", QStringLiteral("Г%1").arg(kGroups - 4));
    ASSERT_GT(fifth, 0);
    EXPECT_EQ(db::scalar("SELECT ParentID FROM tTovar WHERE name='Сахар'").toInt(), fifth);
    // Parent4 is filled only for a group with four ancestors, which proves that it really stands
    // on the fifth level and was not hung higher up.
    EXPECT_GT(db::scalar(QString("SELECT Parent4 FROM tGroupTovar WHERE ID=%1").arg(fifth)).toInt(), 0);
}

// What no window would take is refused with the document and the reason,
// and nothing of it is stored.
TEST_F(HostileFile, ValuesNoWindowTakesRefuseTheirDocument) {
    const QString negative = QStringLiteral("Количество и цена не могут быть меньше нуля!");
    const struct {
        const char* name;
        bool sale;
        // The first two serve receipts alone: for a sale only header is used, so goods or line
        // values given there would have no effect.
        db::ColumnValues goods, line, header;
        QString reason;
    } cases[] = {
        {"a negative price", false, {}, {{"cena", -10.0}, {"summa", -20.0}}, {}, negative},
        {"a negative quantity", false, {}, {{"kolvo", -2.0}, {"summa", -20.0}}, {}, negative},
        {"a negative sum",
         false,
         {},
         {{"summa", -20.0}},
         {},
         QStringLiteral("Сумма и НДС строки не могут быть "
                        "меньше нуля!")},
        {"a quantity that is no number", false, {}, {{"kolvo", QStringLiteral("много")}}, {}, doctext::kBadNumber},
        {"goods without a name",
         false,
         {{"name", QVariant()}},
         {},
         {},
         QStringLiteral("В файле обмена не указано наименование: товар (ID 7)")},
        {"goods named with blanks alone",
         false,
         {{"name", QStringLiteral(" \t ")}},
         {},
         {},
         QStringLiteral("В файле обмена не указано наименование: товар (ID 7)")},
        {"goods of a negative VAT rate",
         false,
         {{"ndsStavka", -20.0}},
         {},
         {},
         QStringLiteral("Недопустимое числовое значение!\rТовар «Сахар» (ID 7 в файле обмена)")},
        {"a discount of 150 %",
         true,
         {},
         {},
         {{"ProcentSk", 150.0}},
         QStringLiteral("Процент скидки должен быть от 0 до 100!")},
        {"a negative discount sum",
         true,
         {},
         {},
         {{"SummSk", -5.0}},
         QStringLiteral("Сумма скидки не может быть отрицательной!")},
        {"a negative payment",
         true,
         {},
         {},
         {{"SumOplata", -1.0}},
         QStringLiteral("Сумма оплаты не может быть отрицательной!")},
        {"a percent that is no number", true, {}, {}, {{"ProcentSk", QStringLiteral("десять")}}, doctext::kBadNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for each case with a single value out of order, so the one problem reported
        // can come only from that value.
        auto f = c.sale ? saleFile(c.header) : receiptFile(c.goods, c.line, c.header);
        const ImportResult r = importHere(*f);
        EXPECT_EQ(r.errors, 1);
        ASSERT_EQ(r.problems.size(), 1);
        const QString doc =
            c.sale ? QStringLiteral("Реализация № 5 от 10.03.2026") : QStringLiteral("Поступление № 1 от 10.03.2026");
        // Only the start and the end are compared, which leaves room for further detail between
        // the document and the reason.
        EXPECT_TRUE(r.problems.front().startsWith(doc)) << r.problems.front().toStdString();
        EXPECT_TRUE(r.problems.front().endsWith(c.reason)) << r.problems.front().toStdString();
        EXPECT_TRUE(importSummary(r).contains(QStringLiteral("\rНе загружено:\r") + r.problems.front()));
        // Zero for goods as well: "Сахар" is new here and must not stay behind when its only
        // document is refused. As no case stores anything, the check holds for each turn of the
        // loop without cleaning up.
        EXPECT_EQ(rowCount("tDocPrichod") + rowCount("tDocRaschod") + rowCount("tTovar") + rowCount("tPart"), 0);
    }
}

// Names and texts beyond their columns are cut, control characters dropped
// (a break or a tab becomes a blank); the summary says which.
TEST_F(HostileFile, NamesAreCutToTheirColumnsAndCleaned) {
    const QString huge = QString(60000, QChar(0x042F)); // "Я" × 60,000
    // Only the escape character itself is dropped. The "[31m" after it is ordinary text and stays,
    // so the article becomes "А[31mРТ". When changing these strings, note that a \x escape also
    // swallows any Latin letters from a to f and digits that follow it directly.
    auto f = receiptFile({{"name", huge}, {"artikul", QStringLiteral("А\x1b[31mРТ")}}, {},
                         {{"id_sklad", 3}, {"koment", QStringLiteral("Партия\x07 №1\r\nвторая строка")}});
    f->row(QStringLiteral("tSklad"), {{"ID", 3}, {"name", QStringLiteral("Склад\tСевер")}});
    // The layer never stores a NUL; another program's file can hold one.
    db::exec(QStringLiteral("UPDATE tSklad SET name=name || char(0, 1) WHERE ID=3"), {}, f->connection());
    f->row(QStringLiteral("tTovar"), {{"ID", 8}, {"name", QStringLiteral("Мол\x01око\nсвежее")}});
    f->row(QStringLiteral("tTabPrichod"),
           {{"ID", 2}, {"id_doc", 1}, {"id_tovar", 8}, {"kolvo", 1.0}, {"cena", 5.0}, {"summa", 5.0}});
    const ImportResult r = importHere(*f);
    ASSERT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(idByName("tTovar", QString(250, QChar(0x042F))) > 0, true);
    // SQLite's LENGTH counts characters of a text and not bytes, so this is the cut name: 250
    // letters, although each takes two bytes in UTF-8.
    EXPECT_EQ(db::scalar("SELECT artikul FROM tTovar WHERE LENGTH(name)=250").toString(), "А[31mРТ");
    EXPECT_GT(idByName("tTovar", QStringLiteral("Молоко свежее")), 0);
    const int sklad = idByName("tSklad", QStringLiteral("Склад Север"));
    ASSERT_GT(sklad, 0);
    const auto doc = *db::firstRow("SELECT id_sklad, koment FROM tDocPrichod");
    EXPECT_EQ(doc.value(0).toInt(), sklad);
    // The bell character vanishes without a trace, while the carriage return and the line feed
    // become one blank each, hence the two blanks before "вторая".
    EXPECT_EQ(doc.value(1).toString(), "Партия №1  вторая строка");
    const QString summary = importSummary(r);
    EXPECT_TRUE(summary.startsWith("Загрузка завершена!\rОшибок: 0\rВыгружено строк: 2\rОбрезаны по длине поля или "
                                   "очищены от управляющих символов тексты: "))
        << summary.toStdString();
    // A long name is shown by its first 40 letters and an ellipsis. The names appear as they were
    // stored, already cleaned, with the document itself listed for its comment.
    for (const QString& named : {QStringLiteral("склад «Склад Север»"), QStringLiteral("товар «Молоко свежее»"),
                                 QStringLiteral("товар «") + QString(40, QChar(0x042F)) + QStringLiteral("…»"),
                                 QStringLiteral("документ Поступление № 1 от 10.03.2026")})
        EXPECT_TRUE(summary.contains(named)) << named.toStdString();
    // Guards the length of the message as a whole: the 60,000 letters of the name must not find
    // their way into it.
    EXPECT_LT(summary.size(), 1000);
}

// A sale whose lines were all made items arrives without lines: it is not
// stored, and the summary counts and names it.
TEST_F(HostileFile, ADocumentWithoutLinesIsNotStoredAndIsNamed) {
    auto f = receiptFile();
    // The total of 90 in the header does not help: what counts is that no line in the file belongs
    // to this sale.
    f->row(QStringLiteral("tDocRaschod"), {{"ID", 1}, {"numdoc", 5}, {"dt_doc", kAtText}, {"summadoc", 90.0}});
    const ImportResult r = importHere(*f);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(r.sales, 0);
    EXPECT_EQ(rowCount("tDocRaschod"), 0);
    // The text is compared whole, so it also shows that the line count is that of the receipt
    // alone and that the missing lines are one error, not more.
    EXPECT_EQ(importSummary(r), "Загрузка завершена!\rОшибок: 1\rВыгружено строк: 1\rНе загружено:\r"
                                "Реализация № 5 от 10.03.2026: В документе нет ни одной строки: не загружен");
}

// The export says which lines of made items it leaves out, sale by sale.
TEST_F(HostileFile, TheExportNamesTheLinesOfMadeItemsItLeavesOut) {
    const int shop = src->warehouse(QStringLiteral("Магазин"));
    const int buyer = src->counterparty(QStringLiteral("Покупатель"));
    const int wood = src->goods(QStringLiteral("Доска"));
    const int order = src->productionOrder(kAt.addDays(-1), shop, shop);
    // Made items come from a production order and have their own names. The sales below refer to
    // them with 1 as the last value of the line, where lines of goods leave it out.
    const int stool = src->orderItem(order, wood, QStringLiteral("Табурет дубовый"), 2);
    const int table = src->orderItem(order, wood, QStringLiteral("Стол кухонный"), 1);
    // One sale of made items only and one that mixes them with goods, because both have to be
    // named, whether or not anything of the sale is left to export.
    const int madeOnly = src->sale(kAt, shop, buyer, {{stool, 1, 900, 0, 1}, {table, 1, 2500, 0, 1}});
    const int mixed = src->sale(kAt.addSecs(60), shop, buyer, {{wood, 2, 100}, {stool, 1, 900, 0, 1}});
    // The summary merges the sales into one document, yet the message still lists the lines left
    // out by the sale they came from, so both kinds give the same text.
    for (const int kind : {int(ExportSales), int(ExportSummarySale)}) {
        SCOPED_TRACE(kind);
        ExportRequest req;
        req.kind = kind;
        req.begin = req.end = kDay;
        req.ticked = {madeOnly, mixed};
        req.folder = exportFolder();
        const ExportOutcome o = exportDocuments(req, *source);
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        // Each sale has a line of its own with its items in order, so the stool, sold twice, is
        // named twice.
        EXPECT_EQ(o.message, "Данные успешно выгружены!\rСтроки изделий не выгружаются (изделие есть только в этой "
                             "базе), пропущены:\rРеализация № 1 от 10.03.2026: Табурет дубовый, Стол кухонный\r"
                             "Реализация № 2 от 10.03.2026: Табурет дубовый");
    }
    // A sale whose goods lines went alone: nothing to say.
    ExportRequest goodsOnly;
    goodsOnly.kind = ExportSales;
    goodsOnly.begin = goodsOnly.end = kDay;
    // Only this sale is ticked. The two before it fall on the same day but are not part of the
    // export, so their made items are not mentioned.
    goodsOnly.ticked = {src->sale(kAt.addSecs(120), shop, buyer, {{wood, 1, 100}})};
    goodsOnly.folder = exportFolder();
    EXPECT_EQ(exportDocuments(goodsOnly, *source).message, "Данные успешно выгружены!");
}

// The first import into a new shop: the fields a document lacks are named,
// with the user default each needs.
TEST_F(HostileFile, AMissingFieldIsNamedWithTheUserDefaultItNeeds) {
    // The default warehouse is left alone. The file has 0 for it as well, yet it is not among the
    // fields named below, since a missing field is reported only if the default cannot fill it.
    for (int code : {defopt::KontraPrichod, defopt::ProectPrichod})
        setUserDefault(1, code, 0);
    auto f = receiptFile();
    const ImportResult r = importHere(*f);
    EXPECT_EQ(r.errors, 1);
    // All the missing fields are listed in one message instead of stopping at the first, so the
    // user can set them in one go. The parts are separated by \r.
    EXPECT_EQ(r.firstError,
              "Не заполнены обязательные поля!\r"
              "Контрагент: нет ни в файле обмена, ни в настройках пользователя\r"
              "(«Настройки пользователя» → «Значения по умолчанию» → «Документы прихода:» → «Контрагент:»)\r"
              "Проект: нет ни в файле обмена, ни в настройках пользователя\r"
              "(«Настройки пользователя» → «Значения по умолчанию» → «Документы прихода:» → «Проект:»)");
    // The batch is checked too, since a refused receipt must not leave one behind without a
    // document.
    EXPECT_EQ(rowCount("tDocPrichod") + rowCount("tPart"), 0);
}

// The import makes documents and goods as their windows would: only what
// the user may make there.
TEST_F(HostileFile, TheImportAsksTheRightsOfWhatItMakes) {
    Builder here;
    // "Соль" is already known here, so the second receipt and the sale need no new goods. Only the
    // first receipt, with "Сахар", depends on the right to create them.
    here.goods(QStringLiteral("Соль"));
    // A function and not a single file, because the test imports the same content twice under
    // different rights.
    const auto file = [&] {
        auto f = receiptFile(); // "Сахар" is new here
        f->row(QStringLiteral("tTovar"), {{"ID", 8}, {"name", QStringLiteral("Соль")}});
        f->row(QStringLiteral("tDocPrichod"), {{"ID", 2}, {"numdoc", 2}, {"dt_doc", kAtText}});
        f->row(QStringLiteral("tTabPrichod"),
               {{"ID", 2}, {"id_doc", 2}, {"id_tovar", 8}, {"kolvo", 1.0}, {"cena", 3.0}, {"summa", 3.0}});
        f->row(QStringLiteral("tDocRaschod"), {{"ID", 1}, {"numdoc", 5}, {"dt_doc", kAtText}});
        f->row(QStringLiteral("tTabRaschod"),
               {{"ID", 1}, {"id_doc", 1}, {"id_tovar", 8}, {"kolvo", 1.0}, {"cena", 4.0}, {"summa", 4.0}});
        return f;
    };
    // A user above level 1: no goods card is saved, so no new goods.
    withdrawEditPermissions();
    auto f = file();
    ImportResult r = importHere(*f);
    // The refusal stays with the document that needed new goods. The other receipt and the sale,
    // both of "Соль", are stored in the same run.
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(r.sales, 1);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_EQ(r.problems.front(), "Поступление № 1 от 10.03.2026: Установлены ограничения!\rТовара «Сахар» нет в "
                                  "справочнике, создавать товары вам запрещено.");
    // The one card is "Соль", made above; "Сахар" was not created on the way to the refusal.
    EXPECT_EQ(rowCount("tTovar"), 1);

    // Without the right to create sales, no sale.
    resetRights();
    // Receipts are allowed in full and only the creation of sales is taken away, so the result
    // shows that each kind of document is asked for its own right.
    gRightsPost.fill(true);
    gRightsReal[right::Create] = false;
    // Puts the database back to before the first run. tImportDoc is emptied with the documents, so
    // that no trace of the first import bears on the second.
    for (const char* table : {"tTabPrichod", "tDocPrichod", "tTabRaschod", "tDocRaschod", "tImportDoc"})
        db::exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    f = file();
    r = importHere(*f);
    // Both receipts now, as "Сахар" may be created again once the rights are reset.
    EXPECT_EQ(r.receipts, 2);
    EXPECT_EQ(r.sales, 0);
    // Comparing the whole list also proves that the sale is the only thing refused.
    EXPECT_EQ(r.problems, QStringList{"Реализация № 5 от 10.03.2026: Установлены ограничения!"});
}
