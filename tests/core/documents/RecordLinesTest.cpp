// The lines a document record is given, whoever gives them (a window, the
// till, an import, a fill writing its own rows): checked before anything of
// the save is written; and the till's sale, locked only while it is saved.
#include "core/documents/DocumentRecord.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/documents/ReceiptRecord.h"
#include "core/documents/SaleRecord.h"
#include "core/documents/TillSaleRecord.h"
#include "core/kinds/Kinds.h"
#include "core/services/Locks.h"
#include "core/services/RecordLock.h"
#include "core/services/Selection.h"
#include "core/util/Format.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace lv::test {
namespace {

const QString kNumbersLimit = QStringLiteral("!\rКоличество и цена не могут превышать ") +
                              formatFloat(QStringLiteral("#,##0"), kMaxQuantity) + QStringLiteral(", суммы ") +
                              formatFloat(QStringLiteral("#,##0"), kMaxMoney) + QStringLiteral(" по модулю.");

class RecordLinesTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, kontra = 0, project = 0, nails = 0, madeItem = 0;

    RecordLinesTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        kontra = b.counterparty(QStringLiteral("Контрагент"));
        project = b.project(QStringLiteral("Основной"));
        nails = b.goods(QStringLiteral("Гвозди"));
        const int base = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
        const int order = b.productionOrder(QDateTime::currentDateTime().addDays(-2), sklad, sklad);
        madeItem = b.orderItem(order, base, QStringLiteral("Табурет дубовый"), 2);
        const TRights all{true, true, true, true, true, true};
        gRightsPost = gRightsReal = gRightsVozwrat = gRightsSakaz = all;
    }

    void fillRequired(DocumentRecord& r) {
        for (const RefField& f : r.entry().refs) {
            const int id = f.refKind == spr::Sklad ? sklad : f.refKind == spr::Proect ? project : kontra;
            r.setRef(f.column, id, QStringLiteral("x"));
        }
    }
    // A line every save keeps: one unit of nails, priced where the kind has prices.
    static db::ColumnValues goodLine(const DocumentRecord& r, int goods, double kolvo) {
        db::ColumnValues line{{"id_tovar", goods}, {"kolvo", kolvo}};
        if (r.entry().lineColumns.contains(QStringLiteral("cena")))
            line.emplace_back(QStringLiteral("cena"), 5.0);
        return line;
    }
    // A line written as a multiple choice or an import's own statement
    // writes it: straight into the working copy, past the record's entry.
    static void writeWorkRow(DocumentRecord& r, const db::ColumnValues& values) {
        db::ColumnValues row = values;
        row.emplace_back(QStringLiteral("id_doc"), r.lineTargetId());
        row.emplace_back(QStringLiteral("Modific"), 1);
        // As another road would have left it: past the table's own checks.
        test::pastNumberChecks(db::current(), r.entry().workTable, [&] { db::insertRow(r.entry().workTable, row); });
        r.markChanged();
    }

    // Lines no save may keep, each after a good line, and what the save says
    // (lines given at once meet the record's own entry first: `atOnce`).
    struct BadLine {
        const char* name;
        int kind;
        std::function<db::ColumnValues()> bad;
        QString message;
        QString atOnce;
    };
    std::vector<BadLine> badLines() {
        return {
            {"goods that are gone", kind::Prichod,
             [] {
                 return db::ColumnValues{{"id_tovar", 9999}, {"kolvo", 1.0}, {"cena", 5.0}};
             },
             QStringLiteral("Товар не найден!\rСтрока 2")},
            {"a line without goods", kind::Perem,
             [] {
                 return db::ColumnValues{{"kolvo", 1.0}};
             },
             QStringLiteral("Товар не найден!\rСтрока 2")},
            {"a made product that is gone", kind::Raschod,
             [] {
                 return db::ColumnValues{{"id_tovar", 9999}, {"vid_tov", 1}, {"kolvo", 1.0}, {"cena", 5.0}};
             },
             QStringLiteral("Изделие не найдено!\rСтрока 2")},
            {"a sale of nothing", kind::Raschod,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"vid_tov", 0}, {"kolvo", 0.0}, {"cena", 5.0}};
             },
             QStringLiteral("Количество должно быть больше нуля!\rГвозди")},
            {"a write-off below zero", kind::Spisan,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", -3.0}};
             },
             QStringLiteral("Количество должно быть больше нуля!\rГвозди")},
            {"a sale of a made product of no quantity", kind::Raschod,
             [this] {
                 return db::ColumnValues{{"id_tovar", madeItem}, {"vid_tov", 1}, {"kolvo", 0.0}, {"cena", 5.0}};
             },
             QStringLiteral("Количество должно быть больше нуля!\rТабурет дубовый")},
            {"a quantity beyond the engine's", kind::Perem,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", 2e9}};
             },
             QStringLiteral("Строка 2 (Гвозди): недопустимое значение (количество: 2e+09)") + kNumbersLimit,
             doctext::kBadNumber},
            {"a price that is no number", kind::Prichod,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", 1.0}, {"cena", QStringLiteral("много")}};
             },
             QStringLiteral("Строка 2 (Гвозди): недопустимое значение (цена: \"много\")") + kNumbersLimit},
            // SQLite keeps a NaN as NULL: an empty quantity or price is no line.
            {"a quantity that is empty", kind::Perem,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", QVariant(QMetaType(QMetaType::Double))}};
             },
             QStringLiteral("Строка 2 (Гвозди): не указано количество!")},
            {"a price that is empty", kind::Prichod,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", 1.0}};
             },
             QStringLiteral("Строка 2 (Гвозди): не указана цена!")},
            {"a sum beyond the engine's", kind::Prichod,
             [this] {
                 return db::ColumnValues{{"id_tovar", nails}, {"kolvo", 1e8}, {"cena", 1e8}, {"summa", 1.0}};
             },
             QStringLiteral("Строка 2 (Гвозди): недопустимое значение (количество × цена: 1e+16)") + kNumbersLimit},
        };
    }
};

TEST_F(RecordLinesTest, ALineThatCannotBeSavedIsNamedAndNothingIsWritten) {
    for (const BadLine& tc : badLines()) {
        SCOPED_TRACE(tc.name);
        // A server's number column keeps no text: such a line cannot be stored there.
        const db::ColumnValues bad = tc.bad();
        if (test::onServer() && std::any_of(bad.begin(), bad.end(), [](const auto& v) {
                return v.second.metaType().id() == QMetaType::QString;
            }))
            continue;
        const QString header = docSpec(tc.kind).headerTable();
        const QString lines = docSpec(tc.kind).lineTable();
        const int headersBefore = rowCount(header);
        const int linesBefore = rowCount(lines);
        DocumentRecord r(docSpec(tc.kind));
        r.startNew();
        fillRequired(r);
        r.addLine(goodLine(r, nails, 1));
        writeWorkRow(r, tc.bad());
        EXPECT_EQ(r.checkSave(), tc.message);
        const SaveOutcome o = r.save();
        EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
        EXPECT_EQ(o.message, tc.message);
        EXPECT_EQ(rowCount(header), headersBefore);
        EXPECT_EQ(rowCount(lines), linesBefore);
        EXPECT_TRUE(r.isNew());
        r.close();
    }
}

// A line of a stored document edited to NaN by a road that skips the record
// (SQLite keeps it as NULL): the save refuses it, names the line, and the
// stored line keeps its value.
TEST_F(RecordLinesTest, ALineEditedToNaNElsewhereIsRefusedAtTheSave) {
    const struct {
        int kind;
        const char* column;
        QString message;
    } cases[] = {
        {kind::Prichod, "kolvo", QStringLiteral("Строка 1 (Гвозди): не указано количество!")},
        {kind::Prichod, "cena", QStringLiteral("Строка 1 (Гвозди): не указана цена!")},
        {kind::Raschod, "cena", QStringLiteral("Строка 1 (Гвозди): не указана цена!")},
        {kind::Perem, "kolvo", QStringLiteral("Строка 1 (Гвозди): не указано количество!")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(tc.kind).arg(QLatin1String(tc.column)).toStdString());
        DocumentRecord r(docSpec(tc.kind));
        r.startNew();
        fillRequired(r);
        r.addLine(goodLine(r, nails, 3));
        ASSERT_TRUE(r.save().ok());
        test::pastNumberChecks(db::current(), r.entry().workTable, [&] {
            db::exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE id_doc=%4")
                         .arg(r.entry().workTable, QLatin1String(tc.column), test::numberAsSql(std::nan("")))
                         .arg(r.id()));
        });
        r.markChanged();
        // The file keeps a NaN as an empty value; a server keeps the NaN,
        // which is no number a line may hold.
        const auto told = [&](const QString& message) {
            if (test::onServer())
                EXPECT_TRUE(message.startsWith(QStringLiteral("Строка 1 (Гвозди): недопустимое значение (")))
                    << message.toStdString();
            else
                EXPECT_EQ(message, tc.message);
        };
        told(r.checkSave());
        const SaveOutcome o = r.save();
        EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
        told(o.message);
        EXPECT_EQ(rowCount(r.entry().lineTable(),
                           QStringLiteral("id_doc=%1 AND %2 IS NOT NULL").arg(r.id()).arg(QLatin1String(tc.column))),
                  1);
        r.close();
    }
}

// Lines given all at once (the import of documents) are refused as lines
// entered one by one are, and the refusal writes nothing.
TEST_F(RecordLinesTest, LinesGivenAtOnceAreRefusedAsTheSaveRefusesLines) {
    std::vector<BadLine> cases = badLines();
    cases.push_back({"a quantity that is no number at all",
                     kind::Prichod,
                     [this] {
                         return db::ColumnValues{{"id_tovar", nails}, {"kolvo", std::nan("")}};
                     },
                     {},
                     doctext::kBadNumber});
    for (const BadLine& tc : cases) {
        SCOPED_TRACE(tc.name);
        const DocSpec& kindEntry = docSpec(tc.kind);
        const int headersBefore = rowCount(kindEntry.headerTable());
        const int linesBefore = rowCount(kindEntry.lineTable());
        const int workBefore = rowCount(kindEntry.workTable);
        DocumentRecord r(kindEntry);
        r.startNew();
        fillRequired(r);
        const SaveOutcome o = r.saveWithLines({goodLine(r, nails, 1), tc.bad()});
        EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
        EXPECT_EQ(o.message, tc.atOnce.isEmpty() ? tc.message : tc.atOnce);
        EXPECT_EQ(rowCount(kindEntry.headerTable()), headersBefore);
        EXPECT_EQ(rowCount(kindEntry.lineTable()), linesBefore);
        EXPECT_EQ(rowCount(kindEntry.workTable), workBefore);
        EXPECT_TRUE(r.isNew());
        // The record is still the new document it was.
        EXPECT_NO_THROW(r.addLine(goodLine(r, nails, 2)));
        const SaveOutcome again = r.save();
        EXPECT_TRUE(again.ok()) << again.message.toStdString();
        EXPECT_EQ(rowCount(kindEntry.lineTable()), linesBefore + 1);
        r.close();
    }
}

// A receipt stored with its lines at once, after a line entered by hand: the
// lines in that order, the totals summed from them, its batch, and no
// working rows. The record reads the stored lines until it is loaded again.
TEST_F(RecordLinesTest, AReceiptStoredWithItsLinesAtOnce) {
    const int bolts = b.goods(QStringLiteral("Болты"));
    ReceiptRecord r;
    r.startNew();
    fillRequired(r);
    r.addLine(
        {{"id_tovar", nails}, {"kolvo", 1.0}, {"cena", 3.0}, {"summa", 3.0}, {"ndsStavka", 0.0}, {"ndsSumma", 0.0}});
    const SaveOutcome o = r.saveWithLines({
        {{"id_tovar", bolts}, {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 20.0}, {"ndsStavka", 20.0}, {"ndsSumma", 3.33}},
        {{"id_tovar", nails}, {"kolvo", 4.0}, {"cena", 2.5}, {"summa", 10.0}, {"ndsStavka", 20.0}, {"ndsSumma", 1.67}},
    });
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_TRUE(o.created);
    const int id = r.id();
    ASSERT_GT(id, 0);
    db::Query q(QStringLiteral("SELECT id_tovar, kolvo FROM tTabPrichod WHERE id_doc=%1 ORDER BY ID").arg(id));
    q.exec();
    QList<std::pair<int, double>> lines;
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toDouble()});
    EXPECT_EQ(lines, (QList<std::pair<int, double>>{{nails, 1.0}, {bolts, 2.0}, {nails, 4.0}}));
    const auto header =
        db::firstRow(QStringLiteral("SELECT summadoc, ndsSummaDoc, NumPart FROM tDocPrichod WHERE ID=%1").arg(id));
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->value(0).toDouble(), 33.0);
    EXPECT_DOUBLE_EQ(header->value(1).toDouble(), 5.0);
    EXPECT_GT(r.batch(), 0);
    EXPECT_EQ(header->value(2).toInt(), r.batch());
    EXPECT_EQ(rowCount(QStringLiteral("tPart"), QStringLiteral("NumPart=%1").arg(r.batch())), 1);
    EXPECT_EQ(rowCount(QStringLiteral("tTabPrichodTMP")), 0);

    EXPECT_EQ(r.linesTable(), QStringLiteral("tTabPrichod"));
    EXPECT_EQ(r.lineCount(), 3);
    EXPECT_DOUBLE_EQ(r.totals().summa, 33.0);
    EXPECT_THROW(r.addLine({{"id_tovar", nails}, {"kolvo", 1.0}}), db::DbError);
    EXPECT_EQ(r.lineCount(), 3);
    ASSERT_TRUE(r.load(id));
    EXPECT_EQ(r.linesTable(), QStringLiteral("tTabPrichodTMP"));
    EXPECT_EQ(r.lineCount(), 3);
    r.close();
}

// A sale's discount total, like its sum, comes from the stored lines.
TEST_F(RecordLinesTest, ASaleStoredWithItsLinesAtOnceTotalsItsDiscounts) {
    const int bolts = b.goods(QStringLiteral("Болты"));
    SaleRecord s;
    s.startNew();
    fillRequired(s);
    const SaveOutcome o = s.saveWithLines({
        {{"id_tovar", nails}, {"vid_tov", 0}, {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 18.0}, {"sum_skd", 2.0}},
        {{"id_tovar", bolts}, {"vid_tov", 0}, {"kolvo", 1.0}, {"cena", 5.5}, {"summa", 5.0}, {"sum_skd", 0.5}},
    });
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    const auto header =
        db::firstRow(QStringLiteral("SELECT summadoc, SummSk FROM tDocRaschod WHERE ID=%1").arg(s.id()));
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->value(0).toDouble(), 23.0);
    EXPECT_DOUBLE_EQ(header->value(1).toDouble(), 2.5);
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(s.id())), 2);
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschodTMP")), 0);
    s.close();
}

TEST_F(RecordLinesTest, TheRecordsOwnEntryRefusesWhatNoLineCanHold) {
    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    const struct {
        const char* name;
        db::ColumnValues values;
        QString message;
    } cases[] = {
        {"goods that are gone", {{"id_tovar", 9999}, {"kolvo", 1.0}}, QStringLiteral("Товар не найден!")},
        {"a quantity beyond the engine's",
         {{"id_tovar", nails}, {"kolvo", 5e9}},
         QStringLiteral("Недопустимое числовое значение!")},
        {"a price beyond the engine's",
         {{"id_tovar", nails}, {"kolvo", 1.0}, {"cena", 2e9}},
         QStringLiteral("Недопустимое числовое значение!")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        try {
            r.addLine(tc.values);
            ADD_FAILURE() << "taken";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(), tc.message);
        }
    }
    EXPECT_EQ(r.lineCount(), 0);
    // A sum may be larger than a price or a quantity.
    EXPECT_NO_THROW(r.addLine({{"id_tovar", nails}, {"kolvo", 1000.0}, {"cena", 5e8}, {"summa", 5e11}}));
    EXPECT_TRUE(r.save().ok());
    r.close();
}

// A multiple choice's rows become lines through the record: in the working
// copy under the document's ID, the selection emptied, the save checking them
// as every line; a row whose goods are gone refuses the save.
TEST_F(RecordLinesTest, AMultipleChoiceBecomesLinesThroughTheRecord) {
    const QStringList columns{QStringLiteral("id_tovar"), QStringLiteral("kolvo"), QStringLiteral("cena")};
    const QStringList values{QStringLiteral("T1.id_element"), QStringLiteral("T1.kolvo"), QStringLiteral("T1.cena")};
    const auto choose = [](const std::vector<std::pair<int, double>>& rows) {
        const int code = newSelectionCode();
        for (const auto& [goods, kolvo] : rows) {
            SelectedRow row;
            row.id_element = goods;
            row.kolvo = kolvo;
            row.cena = 5.0;
            addSelectionRow(code, row);
        }
        return code;
    };

    DocumentRecord r(docSpec(kind::Prichod));
    r.startNew();
    fillRequired(r);
    const int code = choose({{nails, 2.0}, {nails, 3.0}});
    EXPECT_EQ(r.takeSelection(code, columns, values), 2);
    EXPECT_EQ(selectionRowCount(code), 0);
    EXPECT_EQ(r.lineCount(), 2);
    EXPECT_TRUE(r.isChanged());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_doc=%2 AND Modific=1 AND ID_Str_tab=0")
                             .arg(r.entry().workTable)
                             .arg(r.id()))
                  .toInt(),
              2);
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tTabPrichod WHERE id_doc=%1").arg(r.id())).toDouble(),
              5.0);

    const int gone = choose({{9999, 1.0}});
    EXPECT_EQ(r.takeSelection(gone, columns, values), 1);
    const SaveOutcome o = r.save();
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabPrichod WHERE id_doc=%1").arg(r.id())).toInt(), 2);
    r.close();
}

// The till's sale holds the document's lock only while it is saved: another
// program may open it between saves, and a save while another program holds
// it is refused and writes nothing.
TEST_F(RecordLinesTest, TheTillsSaleIsLockedForItsSaveAlone) {
    TillSaleRecord till;
    till.startNew();
    fillRequired(till);
    ASSERT_EQ(till.addGoods(nails, 2), QString());
    ASSERT_TRUE(till.save().ok());
    const int sale = till.id();
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Raschod, sale)) << "no lock once saved";

    auto office = db::openSeparate(folder.location());
    {
        RecordLock elsewhere(lock::Document, kind::Raschod, *office);
        ASSERT_TRUE(elsewhere.take(sale)) << "nothing holds the sale between its saves";
        ASSERT_EQ(till.addGoods(nails, 3), QString());
        const SaveOutcome o = till.save();
        EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
        EXPECT_EQ(o.message, doctext::kLockedElsewhere);
        EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 1);
        EXPECT_TRUE(till.isChanged());
    }
    const SaveOutcome o = till.save();
    EXPECT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);
    EXPECT_EQ(rowCount(QStringLiteral("tBlockingSprDoc")), 0);
    till.close();
}

// A code scanned at the till is one transaction from the lookup to the
// line: the line is the one addGoods() writes, the stock and the price are
// those of the sale's moment, and a product, a quantity not above 0 or a code
// no goods carry write nothing.
TEST_F(RecordLinesTest, AScannedCodeBecomesTheLineAddGoodsWrites) {
    const QDateTime now = QDateTime::currentDateTime();
    const int retail = b.priceType(QStringLiteral("Розничная"));
    const int paint = b.goods(QStringLiteral("Краска"), {{"shtrich", QStringLiteral("4600000000028")}});
    const int stool =
        b.goods(QStringLiteral("Табурет сосновый"), {{"vid_nom", 2}, {"shtrich", QStringLiteral("46035")}});
    b.price(paint, retail, now.addDays(-10), 250);
    b.price(paint, retail, now.addDays(1), 300); // not yet
    for (const auto& [day, kolvo] : {std::pair{-5, 9.0}, {-1, -2.0}, {2, -4.0}})
        b.insert(QStringLiteral("tRegDvigToROL"),
                 {{"dt_record", now.addDays(day)}, {"id_sklad", sklad}, {"id_tovar", paint}, {"kolvo", kolvo}});
    TillSaleRecord till;
    till.startNew();
    fillRequired(till);
    till.setRef(QStringLiteral("id_typeCena"), retail, QStringLiteral("Розничная"));
    till.setDate(now);

    const struct {
        const char* what;
        QString code;
        double kolvo;
        QString refusal;
        int found;
        bool written;
    } cases[] = {
        {"goods", QStringLiteral("4600000000028"), 2, {}, paint, true},
        {"a product", QStringLiteral("46035"), 1, SaleRecord::kProductRefused, stool, false},
        {"no quantity", QStringLiteral("4600000000028"), 0, TillSaleRecord::kQuantityNotPositive, paint, false},
        {"a code no goods carry", QStringLiteral("2900000000017"), 1, {}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = till.lineCount();
        TillSaleRecord::Scanned found;
        EXPECT_EQ(till.scanGoods(c.code, c.kolvo, found), c.refusal);
        EXPECT_EQ(found.ID, c.found);
        EXPECT_EQ(till.lineCount(), before + (c.written ? 1 : 0));
        EXPECT_EQ(db::current().transactionDepth(), 0);
        if (c.found == paint) {
            EXPECT_EQ(found.name, QStringLiteral("Краска"));
            EXPECT_DOUBLE_EQ(found.stock, 7);
        }
    }
    ASSERT_EQ(till.addGoods(paint, 2), QString());
    db::Query q(QStringLiteral("SELECT id_tovar, kolvo, cena, summa, vid_tov, sum_skd, Modific FROM tTabRaschodTMP "
                               "WHERE id_doc=%1 ORDER BY ID")
                    .arg(till.id()));
    q.exec();
    std::vector<QVariantList> lines;
    while (q.next()) {
        lines.emplace_back();
        for (int i = 0; i < 7; ++i)
            lines.back() << q.value(i);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]) << "scanned as added";
    EXPECT_DOUBLE_EQ(lines[0][3].toDouble(), 500);
    till.close();
}

} // namespace
} // namespace lv::test
