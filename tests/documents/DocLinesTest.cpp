// The lines of a document on their own, as a window other than the back
// office's document window (the till's) takes them: a grid over the record,
// edited in place and by keys, every change through the record.
#include "documents/DocLines.h"
#include "core/documents/TransferRecord.h"
#include "documents/LineGrids.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/GridInput.h"

#include <QVBoxLayout>

using namespace lv;
using namespace lv::test;

namespace {

// A transfer whose lines may not go: the refusal of the record is what the
// user sees.
class KeptLinesTransfer : public TransferRecord {
public:
    QString deleteLine(int) override { return QStringLiteral("Строка используется другим документом!"); }
};

// A window that is only the lines.
class LinesOnly : public QWidget, public documents::DocLinesHost {
public:
    explicit LinesOnly(DocumentRecord& r) : m_record(r), lines(new documents::DocLines(r, *this, this)) {
        (new QVBoxLayout(this))->addWidget(lines->grid());
    }
    QString gridSql() const override { return documents::linesGridSql(m_record, documents::kQuantityLineFields); }
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override {
        documents::GridColumns c = documents::linesGridKeys(m_record, 40);
        documents::addQuantityColumns(c);
        return c;
    }
    bool editableField(const QString& field) const override { return field == QLatin1String("kolvo"); }
    QString commitCell(int key, const QString& field, double value) override {
        return m_record.editLine(key, field, value);
    }
    void pickOtherGoods(int key) override { otherGoodsFor = key; }
    void addLineAsked() override { ++addAsked; }
    void linesEdited() override { ++edits; }

    DocumentRecord& m_record;
    documents::DocLines* lines;
    int otherGoodsFor = 0;
    int addAsked = 0;
    int edits = 0;
};

class DocLinesTest : public DocumentWindowTest {
protected:
    template <class Record> void startWithTwoLines(Record& r) {
        r.startNew();
        r.setRef(QStringLiteral("id_sklad_Out"), sklad, QStringLiteral("Основной склад"));
        ASSERT_EQ(r.addGoods(goods[0]), QString());
        ASSERT_EQ(r.addGoods(goods[1]), QString());
    }
    static int columnOf(ui::DataGrid* g, const char* field) {
        const auto& cols = g->rows()->columns();
        for (int c = 0; c < int(cols.size()); ++c)
            if (cols[size_t(c)].field == QLatin1String(field))
                return c;
        return -1;
    }
};

} // namespace

TEST_F(DocLinesTest, TheLinesAreEditedAndDeletedThroughTheRecordWithoutTheDocumentWindow) {
    TransferRecord r;
    startWithTwoLines(r);
    LinesOnly w(r);
    w.show();
    w.lines->open();
    ui::DataGrid* grid = w.lines->grid();
    ASSERT_EQ(grid->rows()->rowCount(), 2);

    lv::test::typeIntoCell(grid, 1, QStringLiteral("kolvo"), QStringLiteral("4"));
    EXPECT_EQ(grid->rows()->value(1, QStringLiteral("kolvo")).toDouble(), 4.0);
    EXPECT_EQ(r.line(grid->rows()->value(1, w.lines->keyField()).toInt())->value(QStringLiteral("kolvo")).toDouble(),
              4.0);
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the cursor stays on the line it edited";
    EXPECT_GE(w.edits, 1);

    // A digit typed on the quantity starts its editing with that digit.
    grid->setCurrentIndex(grid->rows()->index(0, columnOf(grid, "kolvo")));
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(grid, &seven);
    ASSERT_TRUE(w.lines->cellEditor()->isVisible());
    EXPECT_EQ(w.lines->cellEditor()->text(), QStringLiteral("7"));
    pressKey(w.lines->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->rows()->value(0, QStringLiteral("kolvo")).toDouble(), 7.0);

    // Enter on the goods name asks the window for other goods; Insert asks
    // it for a new line.
    grid->setCurrentIndex(grid->rows()->index(0, columnOf(grid, "TovarName")));
    pressKey(grid, Qt::Key_Return);
    EXPECT_EQ(w.otherGoodsFor, grid->rows()->value(0, w.lines->keyField()).toInt());
    pressKey(grid, Qt::Key_Insert);
    EXPECT_EQ(w.addAsked, 1);

    pressKey(grid, Qt::Key_Delete);
    ASSERT_EQ(grid->rows()->rowCount(), 1);
    EXPECT_EQ(r.lineCount(), 1);
}

TEST_F(DocLinesTest, ALineTheRecordKeepsStaysAndTheRefusalIsShown) {
    KeptLinesTransfer r;
    startWithTwoLines(r);
    LinesOnly w(r);
    w.show();
    w.lines->open();
    w.lines->grid()->setFocus();
    pressKey(w.lines->grid(), Qt::Key_Delete);
    EXPECT_EQ(hook.last(), QStringLiteral("Строка используется другим документом!"));
    EXPECT_EQ(w.lines->grid()->rows()->rowCount(), 2);
    EXPECT_EQ(r.lineCount(), 2);
}
