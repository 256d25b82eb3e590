// The writer of what hangs on production-order lines: it writes inside the
// caller's transaction, changes a row only through its own line, and removes
// exactly the rows of the orders and lines it is given.
#include "core/production/ProdOrderWriter.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "datakit/Builders.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

namespace lv::test {
namespace {

// Two orders of a cupboard, each with one line carrying a computed and a
// hand-added material, a substitution, a value and a choice.
class ProdOrderWriterTest : public ::testing::Test {
protected:
    // The order of members matters: the two orders below are made by order(), which reads the
    // builder, the day, the warehouse and the goods. Declared any earlier, they would be made from
    // members not yet set.
    TestProgramFolder folder;
    Builder b;
    QDateTime day = QDateTime(QDate::currentDate(), QTime(9, 0));
    int sklad = b.warehouse(QStringLiteral("Цех"));
    int boards = b.goods(QStringLiteral("Доска"));
    int screws = b.goods(QStringLiteral("Шуруп"));
    int glue = b.goods(QStringLiteral("Клей"));
    int cupboard = b.goods(QStringLiteral("Шкаф"), {{"vid_nom", 2}});
    // Keeps the IDs of the rows that tests address one by one; the value and the choice are found
    // through the line instead.
    struct Order {
        int id, line, computed, byHand, substitution;
    };
    Order first = order();
    Order second = order();
    ProdOrderWriter writer;

    // The parts are inserted directly and not through the writer under test, so an error in the
    // writer cannot hide in the starting data.
    Order order() {
        Order o{};
        o.id = b.productionOrder(day, sklad, sklad);
        o.line = b.orderItem(o.id, cupboard, QStringLiteral("Шкаф"), 2);
        // type_calc tells the materials apart: 0 came from the calculation and may be replaced by
        // it, while 2 was added by hand and must survive.
        o.computed = b.insert(
            QStringLiteral("tPRMDocSakMat"),
            {{"id_doc", o.id}, {"id_product", o.line}, {"id_tovar", boards}, {"kolvo", 4.0}, {"type_calc", 0}});
        o.byHand = b.insert(
            QStringLiteral("tPRMDocSakMat"),
            {{"id_doc", o.id}, {"id_product", o.line}, {"id_tovar", screws}, {"kolvo", 10.0}, {"type_calc", 2}});
        // The new material starts as 0, so a test can see whether a foreign call has set it.
        o.substitution =
            b.insert(QStringLiteral("tPRMDocSakTZ"),
                     {{"id_doc", o.id}, {"id_product", o.line}, {"id_mat_old", boards}, {"id_mat_new", 0}});
        // These two tables spell the line's column id_produkt, the material tables above
        // id_product. This is why rowsOf() counts them in two loops.
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", o.line}, {"id_perem", 1}, {"znach", 120.0}});
        b.insert(QStringLiteral("tZnPerBBDoc"), {{"id_produkt", o.line}, {"id_NameBB", 1}, {"id_VarSelect", 1}});
        return o;
    }
    static int count(const QString& table, const QString& where) {
        return db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Every row of a line: its materials, substitutions, values, choices and itself.
    static QString rowsOf(int line) {
        // The counts are joined in a fixed order, so one string describes the whole line. An
        // untouched line reads "2,1,1,1,1": two materials, then a substitution, a value, a choice
        // and the line itself.
        QStringList parts;
        for (const char* t : {"tPRMDocSakMat", "tPRMDocSakTZ"})
            parts << QString::number(count(QLatin1String(t), QStringLiteral("id_product=%1").arg(line)));
        for (const char* t : {"tZnPerAADoc", "tZnPerBBDoc"})
            parts << QString::number(count(QLatin1String(t), QStringLiteral("id_produkt=%1").arg(line)));
        parts << QString::number(count(QStringLiteral("tPRMDocSakTab"), QStringLiteral("ID=%1").arg(line)));
        return parts.join(QLatin1Char(','));
    }
    static QVariant value(const QString& sql) { return db::scalar(sql); }
};

TEST_F(ProdOrderWriterTest, CalculationResultsReplaceOnlyComputedMaterials) {
    // One computed row of boards is there before, and two results come in. The count of 2 below
    // means that the old row went, since adding alone would make 3.
    writer.replaceComputedMaterials(first.id, first.line, {{glue, 0.5}, {boards, 3.0}});
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"), QStringLiteral("id_product=%1 AND type_calc=0").arg(first.line)),
              2);
    // Looked up by row ID, so a material deleted and written again with the same contents would
    // not pass.
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"), QStringLiteral("ID=%1").arg(first.byHand)), 1);
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"),
                    QStringLiteral("id_doc=%1 AND id_product=%2 AND id_tovar=%3 AND kolvo=0.5")
                        .arg(first.id)
                        .arg(first.line)
                        .arg(glue)),
              1);
    // The substitution touches computed materials, never one added by hand.
    writer.substituteMaterial(first.line, screws, glue);
    // A replacement of 0 means that the material is left out. The boards' row goes, and of the
    // three materials the glue and the screws remain.
    writer.substituteMaterial(first.line, boards, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT id_tovar FROM tPRMDocSakMat WHERE ID=%1").arg(first.byHand)).toInt(),
              screws);
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"), QStringLiteral("id_product=%1").arg(first.line)), 2);
    // No composition: the computed materials go, nothing else.
    writer.replaceComputedMaterials(first.id, first.line, {});
    // The glue is gone and the one material left is the screws added by hand; the substitution,
    // the value and the choice are still there.
    EXPECT_EQ(rowsOf(first.line), QStringLiteral("1,1,1,1,1"));
    EXPECT_EQ(rowsOf(second.line), QStringLiteral("2,1,1,1,1"));

    writer.setPriceAndSum(first.line, 125.5, 251.0);
    // The price is optional. This call gives the sum alone, and the sum is stored without it.
    writer.setPriceAndSum(second.line, std::nullopt, 7.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT cena FROM tPRMDocSakTab WHERE ID=%1").arg(first.line)).toDouble(),
                     125.5);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT summa FROM tPRMDocSakTab WHERE ID=%1").arg(first.line)).toDouble(),
                     251.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT summa FROM tPRMDocSakTab WHERE ID=%1").arg(second.line)).toDouble(),
                     7.0);
    // Each order's stored total follows its own lines, to the kopeck.
    b.orderItem(first.id, cupboard, QStringLiteral("Шкаф"), 1, {{"summa", 0.125}});
    // The builder added the extra line past the writer, so the order's total is recounted only by
    // this call.
    writer.setPriceAndSum(first.line, std::nullopt, 251.0);
    // The first order adds up to 251 + 0.125 = 251.125, which is stored as 251.12. The second
    // stays at 7, so no line was counted into the wrong order.
    for (const auto& [order, total] : {std::pair{first.id, 251.12}, std::pair{second.id, 7.0}})
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT summadoc FROM tPRMDocSakaz WHERE ID=%1").arg(order)).toDouble(),
                         total)
            << order;
}

// A row ID of another line never reaches that line's row: a stale grid of
// one line's parameters cannot change another order.
TEST_F(ProdOrderWriterTest, RowsChangeOnlyThroughTheirOwnLine) {
    // Every call pairs the first line with a row of the second. The changes run one after another
    // on the same data, and since none may take effect, the second line must look the same after
    // each.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"quantity", [&] { writer.setMaterialQuantity(first.line, second.byHand, 99, true); }},
        {"material deleted", [&] { writer.deleteMaterial(first.line, second.computed, true); }},
        {"substitution set", [&] { writer.setSubstitution(first.line, second.substitution, false, glue); }},
        {"substitution deleted", [&] { writer.deleteSubstitution(first.line, second.substitution); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(rowsOf(second.line), QStringLiteral("2,1,1,1,1"));
        // The row counts cannot show a changed quantity or replacement, so these two values are
        // read as well.
        EXPECT_DOUBLE_EQ(
            value(QStringLiteral("SELECT kolvo FROM tPRMDocSakMat WHERE ID=%1").arg(second.byHand)).toDouble(), 10.0);
        EXPECT_EQ(
            value(QStringLiteral("SELECT id_mat_new FROM tPRMDocSakTZ WHERE ID=%1").arg(second.substitution)).toInt(),
            0);
    }
    // Through its own line it changes, and a change by hand ends the
    // automatic composition in the same statement set.
    writer.setMaterialQuantity(second.line, second.byHand, 12, true);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT kolvo FROM tPRMDocSakMat WHERE ID=%1").arg(second.byHand)).toDouble(),
                     12.0);
    // The last argument asks to mark the line as composed by hand, which is stored as fl_auto 2.
    EXPECT_EQ(value(QStringLiteral("SELECT fl_auto FROM tPRMDocSakTab WHERE ID=%1").arg(second.line)).toInt(), 2);
    // The calls above passed the same flag with the first line and a foreign row. As no row
    // matched, the first line must not have been marked either.
    EXPECT_EQ(value(QStringLiteral("SELECT fl_auto FROM tPRMDocSakTab WHERE ID=%1").arg(first.line)).toInt(), 0);
}

TEST_F(ProdOrderWriterTest, WritesBelongToTheCallersTransaction) {
    {
        // The transaction is never committed, so leaving the block rolls it back. A writer that
        // committed by itself, or wrote through another connection, would leave rows behind for
        // the checks below.
        db::Transaction tr;
        writer.replaceComputedMaterials(first.id, first.line, {{glue, 1.0}});
        writer.setSimpleValue(first.line, 1, std::nullopt);
        writer.setSimpleValue(first.line, 2, 3.5);
        writer.setChoice(first.line, 1, 0);
        writer.addMaterial(first.id, first.line, glue);
        writer.addSubstitution(first.id, first.line, screws);
        writer.setSummary(first.line, QString(150, QLatin1Char('x')), 4);
        // Deletes the other line's parts, so the rollback has to bring rows back as well as drop
        // new ones.
        writer.removeLineParts(second.line);
        // Dropped: nothing of it stays.
    }
    EXPECT_EQ(rowsOf(first.line), QStringLiteral("2,1,1,1,1"));
    EXPECT_EQ(rowsOf(second.line), QStringLiteral("2,1,1,1,1"));
    EXPECT_TRUE(value(QStringLiteral("SELECT str_dop_info FROM tPRMDocSakTab WHERE ID=%1").arg(first.line))
                    .toString()
                    .isEmpty());

    // Nearly the same calls, now committed. Without this half, a writer that did nothing at all
    // would pass the rollback checks.
    db::Transaction tr;
    // No value means that parameter 1 loses its row, and the next call adds one for parameter 2.
    // The line therefore has a single value again, which lets the query below find 3.5 by the line
    // alone.
    writer.setSimpleValue(first.line, 1, std::nullopt);
    writer.setSimpleValue(first.line, 2, 3.5);
    writer.setChoice(first.line, 1, 0);
    const int material = writer.addMaterial(first.id, first.line, glue);
    writer.setSummary(first.line, QString(150, QLatin1Char('x')), 4);
    tr.commit();
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT znach FROM tZnPerAADoc WHERE id_produkt=%1").arg(first.line)).toDouble(), 3.5);
    // Three materials with the glue just added, the one substitution, one value in place of the
    // old one, no choice because 0 removes it, and the line.
    EXPECT_EQ(rowsOf(first.line), QStringLiteral("3,1,1,0,1"));
    // A material added this way counts as added by hand, with type_calc 2, starts at a quantity of
    // 1 and carries the order's ID.
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"),
                    QStringLiteral("ID=%1 AND type_calc=2 AND kolvo=1 AND id_doc=%2").arg(material).arg(first.id)),
              1);
    // The summary given has 150 characters and is cut to 100 on writing. The last argument of
    // setSummary(), 4, is the line's price type, checked next.
    EXPECT_EQ(
        value(QStringLiteral("SELECT length(str_dop_info) FROM tPRMDocSakTab WHERE ID=%1").arg(first.line)).toInt(),
        100);
    EXPECT_EQ(value(QStringLiteral("SELECT id_type_cena FROM tPRMDocSakTab WHERE ID=%1").arg(first.line)).toInt(), 4);
}

TEST_F(ProdOrderWriterTest, RemovalTakesExactlyTheRowsGiven) {
    writer.removeLineParts(first.line);
    EXPECT_EQ(rowsOf(first.line), QStringLiteral("0,0,0,0,1")); // the line itself is the record's
    EXPECT_EQ(rowsOf(second.line), QStringLiteral("2,1,1,1,1"));

    // A material that names the order but lost its line still goes with the order.
    b.insert(QStringLiteral("tPRMDocSakMat"), {{"id_doc", second.id}, {"id_product", 0}, {"id_tovar", glue}});
    // The orders are passed as an SQL list in brackets, here a list of one. Unlike
    // removeLineParts(), this call removes the lines themselves too.
    writer.removeOrderLines(QStringLiteral("(%1)").arg(second.id));
    EXPECT_EQ(rowsOf(second.line), QStringLiteral("0,0,0,0,0"));
    // The added material has 0 for its line, so it can be found only through the order's ID; a
    // removal that went by lines would leave it.
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakMat"), QStringLiteral("id_doc=%1").arg(second.id)), 0);
    EXPECT_EQ(count(QStringLiteral("tPRMDocSakaz"), QStringLiteral("ID=%1").arg(second.id)), 1); // headers stay
    // The first order keeps its line, already without parts, so the removal stayed within the
    // list.
    EXPECT_EQ(rowsOf(first.line), QStringLiteral("0,0,0,0,1"));
}

} // namespace
} // namespace lv::test
