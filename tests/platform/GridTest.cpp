#include "core/db/Query.h"
#include "core/util/IniFile.h"
#include "platform/DataGrid.h"
#include "platform/GridDelegate.h"
#include "platform/PagedGrid.h"
#include "platform/SplitButton.h"
#include "tests/fixtures/TestDb.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lv;
using lv::ui::DataGrid;

namespace {
void addWarehouse(const QString& name, int kod) {
    db::exec(QStringLiteral("INSERT INTO tSklad (kod, name, ModeNalog) VALUES (%1, :n, 0)").arg(kod), {{":n", name}});
}
} // namespace

TEST(DataGrid, ShowsFormattedColumnsAndKeepsTheCurrentRowAcrossRefresh) {
    test::TestProgramFolder folder;
    addWarehouse(QStringLiteral("Основной"), 1);
    addWarehouse(QStringLiteral("Магазин"), 2);
    DataGrid g;
    g.setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                  {QStringLiteral("name"), QStringLiteral("Наименование"), 30},
                  {QStringLiteral("kod"), QStringLiteral("Код"), 8, QStringLiteral("#,##0.00"), false, true}});
    g.open(QStringLiteral("SELECT ID, name, kod FROM tSklad WHERE kod>=:k ORDER BY kod"), {{":k", 1}});
    ASSERT_EQ(g.rows()->rowCount(), 2);
    EXPECT_TRUE(g.isColumnHidden(0));
    EXPECT_EQ(g.rows()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(g.rows()->data(g.rows()->index(1, 2)).toString(), QStringLiteral("2,00"));

    ASSERT_TRUE(g.locateId(2));
    // A row added before the current one: the cursor stays on the same record.
    db::exec(QStringLiteral("UPDATE tSklad SET kod=10 WHERE ID=1"));
    addWarehouse(QStringLiteral("Склад 0"), 0);
    addWarehouse(QStringLiteral("Склад 1,5"), 1);
    g.refresh();
    EXPECT_EQ(g.currentId(), 2);
    EXPECT_EQ(g.currentValue(QStringLiteral("name")).toString(), QStringLiteral("Магазин"));

    // A zero shown as an empty cell where the column asks for it.
    addWarehouse(QStringLiteral("Нулевой"), 0);
    g.open(QStringLiteral("SELECT ID, name, kod FROM tSklad WHERE kod=0"));
    EXPECT_EQ(g.rows()->data(g.rows()->index(0, 2)).toString(), QString());
}

TEST(DataGrid, DateAndTimeColumnsShowTheirWholeValue) {
    // The lists give dates as few characters as they have digits: the
    // column still shows "28.12.2026", not "28.12.2…".
    struct Case {
        const char* format;
        int chars;
    } cases[] = {{"dd.MM.yyyy", 9}, {"dd.MM.yyyy", 10}, {"hh:mm:ss", 6}, {"dd.MM.yyyy hh:mm", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        DataGrid g;
        g.setColumns({{QStringLiteral("dt"), QStringLiteral("Дата"), c.chars, QString::fromLatin1(c.format)}});
        const QString widest =
            QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)).toString(QString::fromLatin1(c.format));
        const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
        EXPECT_GE(g.columnWidth(0), g.fontMetrics().horizontalAdvance(widest) + 2 * margin + 1);
    }
}

TEST(DataGrid, FindsCaseInsensitivelyAndKeepsColumnFlags) {
    test::TestProgramFolder folder;
    for (const char* n : {"Основной", "МАГАЗИН на Ленина", "Магазин у вокзала"})
        addWarehouse(QString::fromUtf8(n), 1);
    DataGrid g;
    g.setColumns({{QStringLiteral("ID"), {}, 0, {}, true}, {QStringLiteral("name")}, {QStringLiteral("kod")}});
    g.open(QStringLiteral("SELECT ID, name, kod FROM tSklad ORDER BY ID"));
    ASSERT_TRUE(g.findNext(QStringLiteral("магазин")));
    EXPECT_EQ(g.currentRowIndex(), 1);
    ASSERT_TRUE(g.findNext(QStringLiteral("магазин")));
    EXPECT_EQ(g.currentRowIndex(), 2);
    EXPECT_FALSE(g.findNext(QStringLiteral("нет такого")));

    EXPECT_EQ(g.columnFlags(), 0b110u);
    g.setColumnFlags(0b011u); // the hidden key column stays hidden
    EXPECT_TRUE(g.isColumnHidden(0));
    EXPECT_FALSE(g.isColumnHidden(1));
    EXPECT_TRUE(g.isColumnHidden(2));
}

TEST(SplitButton, MainPartRepeatsTheItemChosenLastAndTheIndexPersists) {
    QTemporaryDir dir;
    QStringList ran;
    auto make = [&](lv::ui::SplitButton& b) {
        b.addItem(QStringLiteral("Товар"), [&] { ran << QStringLiteral("товар"); });
        b.addItem(QStringLiteral("Подбор товара"), [&] { ran << QStringLiteral("подбор"); });
    };
    {
        lv::ui::SplitButton b(QStringLiteral("Добавить"));
        make(b);
        b.click();
        b.runItem(1);
        b.click();
        EXPECT_EQ(ran, (QStringList{QStringLiteral("товар"), QStringLiteral("подбор"), QStringLiteral("подбор")}));
        EXPECT_EQ(b.toolTip(), QStringLiteral("Подбор товара"));
        IniFile ini(dir.filePath(QStringLiteral("AplConf.ini")));
        b.saveIndex(ini, QStringLiteral("ParamRealDOC"), QStringLiteral("ModeButAddTOV"));
    }
    IniFile ini(dir.filePath(QStringLiteral("AplConf.ini")));
    lv::ui::SplitButton again(QStringLiteral("Добавить"));
    make(again);
    again.loadIndex(ini, QStringLiteral("ParamRealDOC"), QStringLiteral("ModeButAddTOV"));
    EXPECT_EQ(again.index(), 1);
    again.setIndex(7); // a stale index from another version keeps the current one
    EXPECT_EQ(again.index(), 1);
}

TEST(DataGrid, TabLeavesAListForTheNextControl) {
    test::TestProgramFolder folder;
    for (int k = 1; k <= 3; ++k)
        addWarehouse(QStringLiteral("Склад %1").arg(k), k);
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* grid = new DataGrid(&w);
    auto* paged = new ui::PagedGrid({QStringLiteral("ID"), QStringLiteral("name")}, {QStringLiteral("ID")}, &w);
    auto* after = new QLineEdit(&w);
    lay->addWidget(grid);
    lay->addWidget(paged);
    lay->addWidget(after);
    grid->setColumns({{QStringLiteral("ID"), QStringLiteral("ID"), 5},
                      {QStringLiteral("name"), QStringLiteral("Наименование"), 20}});
    grid->open(QStringLiteral("SELECT ID, name FROM tSklad ORDER BY kod"));
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{grid, paged}) {
        list->setFocus();
        QApplication::processEvents();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(list, &tab);
        EXPECT_NE(QApplication::focusWidget(), list) << list->metaObject()->className();
    }
}

// A refresh of the same statement tells the view of the rows that changed
// alone: no reset, so the columns keep their widths and the view its current
// row; the rows shown are exactly those a fresh read gives, and what another
// connection wrote meanwhile is seen (no read left open between refreshes).
TEST(DataGrid, ARefreshChangesOnlyTheRowsThatChanged) {
    test::TestProgramFolder folder;
    for (int k = 1; k <= 4; ++k)
        addWarehouse(QStringLiteral("Склад %1").arg(k), k);
    DataGrid g;
    g.setColumns({{QStringLiteral("ID"), {}, 0, {}, true}, {QStringLiteral("name"), {}, 20}, {QStringLiteral("kod")}});
    const QString sql = QStringLiteral("SELECT ID, name, kod FROM tSklad ORDER BY kod");
    g.open(sql);
    g.setColumnWidth(1, 321);
    auto other = db::openSeparate(folder.dbPath());
    int resets = 0;
    QObject::connect(g.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const struct {
        const char* what;
        const char* change;
    } cases[] = {
        {"a row appended", "INSERT INTO tSklad (kod, name, ModeNalog) VALUES (9, 'Склад 9', 0)"},
        {"a row changed", "UPDATE tSklad SET name='Новое' WHERE kod=2"},
        {"a row removed", "DELETE FROM tSklad WHERE kod=3"},
        {"rows moved", "UPDATE tSklad SET kod=10-kod"},
        {"all removed", "DELETE FROM tSklad"},
        {"rows again", "INSERT INTO tSklad (kod, name, ModeNalog) VALUES (5, 'Пятый', 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::exec(QString::fromUtf8(c.change), {}, *other);
        g.refresh();
        ui::QueryRowsModel fresh;
        fresh.setQuery(sql);
        ASSERT_EQ(g.rows()->rowCount(), fresh.rowCount());
        for (int r = 0; r < fresh.rowCount(); ++r)
            for (const char* f : {"ID", "name", "kod"})
                EXPECT_EQ(g.rows()->value(r, QString::fromLatin1(f)), fresh.value(r, QString::fromLatin1(f))) << r << f;
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(g.columnWidth(1), 321) << "the columns are not laid out again";
}

// Rows appended after those shown are read alone; where they cannot be
// (other fields, rows filtered) nothing changes and the caller reads the
// whole statement.
TEST(DataGrid, RowsAppendedAreReadAloneWhereTheyCanBe) {
    test::TestProgramFolder folder;
    addWarehouse(QStringLiteral("Склад 1"), 1);
    DataGrid g;
    g.setColumns({{QStringLiteral("ID"), {}, 0, {}, true}, {QStringLiteral("name"), {}, 20}});
    const QString sql = QStringLiteral("SELECT ID, name, koment, kod * 1.5 AS part FROM tSklad ORDER BY ID");
    const QString after =
        QStringLiteral("SELECT ID, name, koment, kod * 1.5 AS part FROM tSklad WHERE ID>:pLast ORDER BY ID");
    g.open(sql);
    const auto lastId = [&] { return g.rows()->value(g.rows()->rowCount() - 1, QStringLiteral("ID")); };
    addWarehouse(QStringLiteral("Склад 2"), 2);
    addWarehouse(QStringLiteral("Склад 3"), 3);
    ASSERT_TRUE(g.refreshAppended(after, {{":pLast", lastId()}}));
    ASSERT_TRUE(g.refreshAppended(after, {{":pLast", lastId()}})) << "nothing new: nothing appended";
    ui::QueryRowsModel fresh;
    fresh.setQuery(sql);
    ASSERT_EQ(g.rows()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (const char* f : {"ID", "name", "koment", "part"}) {
            const QString field = QString::fromLatin1(f);
            EXPECT_EQ(g.rows()->value(r, field), fresh.value(r, field)) << r << f;
            EXPECT_EQ(g.rows()->value(r, field).metaType(), fresh.value(r, field).metaType()) << r << f;
        }

    addWarehouse(QStringLiteral("Склад 4"), 4);
    EXPECT_FALSE(g.refreshAppended(QStringLiteral("SELECT ID, name, kod FROM tSklad WHERE ID>:pLast"),
                                   {{":pLast", lastId()}}));
    EXPECT_FALSE(g.refreshAppended(QStringLiteral("SELECT ID, koment, name, kod * 1.5 AS part FROM tSklad WHERE "
                                                  "ID>:pLast"),
                                   {{":pLast", lastId()}}))
        << "the same fields in another order";
    g.setFilter(QStringLiteral("name"), QStringLiteral("1"));
    EXPECT_FALSE(g.refreshAppended(after, {{":pLast", 3}}));
    g.setFilter(QStringLiteral("name"), QString());
    EXPECT_EQ(g.rows()->rowCount(), 3) << "nothing was appended";
}

// A till's grid on screen takes its lines one by one: while they fit, the
// view is not laid out again; once they do not, its scroll bar is the one a
// grid opened with them all has, and the last line can be shown.
TEST(DataGrid, RowsAppendedOnScreenBringTheScrollBarWhenTheyNoLongerFit) {
    test::TestProgramFolder folder;
    addWarehouse(QStringLiteral("Склад 1"), 1);
    const QString sql = QStringLiteral("SELECT ID, name FROM tSklad ORDER BY ID");
    const QString after = QStringLiteral("SELECT ID, name FROM tSklad WHERE ID>:pLast ORDER BY ID");
    const auto shown = [](QWidget& w) {
        auto* lay = new QVBoxLayout(&w);
        auto* g = new DataGrid(&w);
        lay->addWidget(g);
        g->setColumns({{QStringLiteral("ID"), {}, 0, {}, true}, {QStringLiteral("name"), {}, 20}});
        w.resize(300, 160);
        w.show();
        return g;
    };
    QWidget w;
    DataGrid* g = shown(w);
    g->open(sql);
    QApplication::processEvents();
    bool overflowed = false;
    for (int i = 2; i <= 15; ++i) {
        SCOPED_TRACE(i);
        addWarehouse(QStringLiteral("Склад %1").arg(i), i);
        const QVariant last = g->rows()->value(g->rows()->rowCount() - 1, QStringLiteral("ID"));
        ASSERT_TRUE(g->refreshAppended(after, {{":pLast", last}}));
        g->setCurrentIndex(g->rows()->index(i - 1, 1));
        QApplication::processEvents();
        QWidget other;
        DataGrid* whole = shown(other);
        whole->open(sql);
        QApplication::processEvents();
        EXPECT_EQ(g->verticalScrollBar()->maximum(), whole->verticalScrollBar()->maximum());
        overflowed = overflowed || whole->verticalScrollBar()->maximum() > 0;
        const QRect lastRow = g->visualRect(g->rows()->index(i - 1, 1));
        EXPECT_TRUE(g->viewport()->rect().contains(lastRow)) << "the new line is in sight";
    }
    EXPECT_TRUE(overflowed) << "the lines outgrew the grid";
}

// The grid draws its cells' text from layouts it keeps: the picture is the one
// the style draws (alignment of numbers, colours, selection, the focus frame,
// a long text cut short or wrapped), and a cell whose text changed shows the
// new text, not the kept layout of the old one.
TEST(DataGrid, CellsLookAsTheStyleDrawsThem) {
    test::TestProgramFolder folder;
    const QString longName = QStringLiteral("Основной склад на улице Ленина, дом 12, корпус 3");
    addWarehouse(longName, 1);
    addWarehouse(QStringLiteral("Магазин"), 1234567);
    addWarehouse(QStringLiteral("Склад"), 0);
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "words wrapped" : "one line");
        db::exec(QStringLiteral("UPDATE tSklad SET name=:n, kod=1 WHERE ID=1"), {{":n", longName}});
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* g = new DataGrid(&w);
        lay->addWidget(g);
        g->setWordWrap(wrap);
        g->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                       {QStringLiteral("name"), QStringLiteral("Наименование"), 12},
                       {QStringLiteral("kod"), QStringLiteral("Код"), 10, QStringLiteral("#,##0.00")},
                       {QStringLiteral("name"), QStringLiteral("Цвет"), 8, {}, false, false, Qt::AlignCenter, {},
                        Qt::yellow},
                       {QStringLiteral("kod"), QStringLiteral("Ш"), 1}});
        g->open(QStringLiteral("SELECT ID, name, kod FROM tSklad ORDER BY ID"));
        w.resize(500, 200);
        w.show();
        w.activateWindow();
        g->setFocus();
        g->setCurrentIndex(g->rows()->index(1, 2));
        auto* own = dynamic_cast<ui::GridDelegate*>(g->itemDelegate());
        ASSERT_NE(own, nullptr);

        // What the grid draws, beside what the style alone draws: each text
        // drawn for the first time, by a delegate that has drawn nothing yet,
        // and again from the layout it kept.
        const auto pictures = [&] {
            QApplication::processEvents();
            ui::GridDelegate fresh;
            g->setItemDelegate(&fresh);
            const QImage first = g->viewport()->grab().toImage();
            const QImage kept = g->viewport()->grab().toImage();
            EXPECT_TRUE(first == kept);
            QStyledItemDelegate plain;
            g->setItemDelegate(&plain);
            const QImage style = g->viewport()->grab().toImage();
            g->setItemDelegate(own);
            return std::pair(kept, style);
        };
        const auto [before, styleBefore] = pictures();
        EXPECT_TRUE(before == styleBefore);

        if (!wrap) {
            // The long name is cut short in its cell, the short one whole.
            QStyleOptionViewItem opt;
            opt.initFrom(g);
            opt.widget = g;
            opt.textElideMode = g->textElideMode();
            opt.rect = g->visualRect(g->rows()->index(0, 1));
            const QString cut = own->shownText(opt, g->rows()->index(0, 1));
            EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
            EXPECT_TRUE(longName.startsWith(cut.chopped(1))) << cut.toStdString();
            opt.rect = g->visualRect(g->rows()->index(1, 1));
            EXPECT_EQ(own->shownText(opt, g->rows()->index(1, 1)), QStringLiteral("Магазин"));
        }

        // Other texts in the same cells, a column made narrower: drawn anew.
        db::exec(QStringLiteral("UPDATE tSklad SET name='Склад №2', kod=kod+1"));
        g->refresh();
        g->setColumnWidth(1, g->columnWidth(1) / 2);
        const auto [after, styleAfter] = pictures();
        EXPECT_TRUE(after == styleAfter);
        EXPECT_FALSE(after == before);
    }
}
