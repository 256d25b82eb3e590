// A list grid over a list read a page at a time: the order of the whole list
// read forwards or backwards, searches and filters in the database, the
// current row kept across a refresh, and the list's ends under the keyboard.
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "platform/DataGrid.h"
#include "platform/KeysetList.h"
#include "tests/fixtures/TestDb.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>

using namespace lv;
using lv::ui::DataGrid;
using lv::ui::KeysetList;
using lv::ui::ListPart;

namespace {

constexpr int kElements = 650; // more than three pages

// Two groups and the elements: names in three cases, two of one name, one
// without a name.
class PagedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::exec(QStringLiteral("INSERT INTO tGroupKontra (kod, name, Parent1, Parent2, Parent3, Parent4) VALUES "
                                "(1, 'розница', 0, 0, 0, 0), (2, 'Опт', 0, 0, 0, 0)"));
        db::Transaction tr;
        db::Query ins;
        ins.prepare(
            QStringLiteral("INSERT INTO tKontra (typefields, ParentID, kod, name, koment) VALUES (1, 0, ?, ?, ?)"));
        for (int i = 0; i < kElements; ++i) {
            QString name = QStringLiteral("клиент %1").arg(i, 4, 10, QLatin1Char('0'));
            if (i % 3 == 1)
                name = name.toUpper();
            else if (i % 3 == 2)
                name[0] = name[0].toUpper();
            ins.execValues({1000 + i, i == 17 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(name),
                            QStringLiteral("заметка %1").arg(i)});
        }
        ins.execValues({5000, QStringLiteral("КЛИЕНТ 0300"), QString()}); // the same name as element 300
        tr.commit();
        grid.resize(400, 300);
        grid.setColumns({{QStringLiteral("name"), QStringLiteral("Наименование"), 30},
                         {QStringLiteral("kod"), QStringLiteral("Код"), 8},
                         {QStringLiteral("koment"), QStringLiteral("Коментарий"), 10},
                         {QStringLiteral("ID"), {}, 0, {}, true}});
        grid.open(makeList());
    }

    static std::shared_ptr<KeysetList> makeList() {
        const auto fields = [](bool group) {
            return std::vector<std::pair<QString, QString>>{
                {QStringLiteral("typefields"), group ? QStringLiteral("0") : QStringLiteral("1")},
                {QStringLiteral("kod"), QStringLiteral("kod")},
                {QStringLiteral("name"), QStringLiteral("name")},
                {QStringLiteral("koment"), QStringLiteral("koment")},
                {QStringLiteral("ID"), QStringLiteral("ID")}};
        };
        return std::make_shared<KeysetList>(
            std::vector<ListPart>{{QStringLiteral("tGroupKontra"), fields(true), QStringLiteral("Parent1=0"), {}},
                                  {QStringLiteral("tKontra"), fields(false), QStringLiteral("ParentID=0"), {}}},
            QStringLiteral("name"), QStringLiteral("ID"));
    }

    // The whole list as one sorted statement gives it: groups, then elements,
    // each by name ignoring case (no name first), then by ID.
    static QStringList expected(const QString& contains = {}) {
        QStringList out;
        for (const char* t : {"tGroupKontra", "tKontra"}) {
            db::Query q(QStringLiteral("SELECT ID FROM %1 ORDER BY %2, ID").arg(QLatin1String(t), db::ci("name")));
            q.exec();
            while (q.next()) {
                const QString name =
                    db::scalar(
                        QStringLiteral("SELECT name FROM %1 WHERE ID=%2").arg(QLatin1String(t)).arg(q.value(0).toInt()))
                        .toString();
                if (contains.isEmpty() || name.toCaseFolded().contains(contains.toCaseFolded()))
                    out << QLatin1String(t) + QLatin1Char(':') + q.value(0).toString();
            }
        }
        return out;
    }

    QStringList shown() const {
        QStringList out;
        for (int r = 0; r < grid.rows()->rowCount(); ++r)
            out << QLatin1String(grid.rows()->value(r, QStringLiteral("typefields")).toInt() == 0 ? "tGroupKontra"
                                                                                                  : "tKontra") +
                       QLatin1Char(':') + grid.rows()->value(r, QStringLiteral("ID")).toString();
        return out;
    }

    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(&grid, &press);
    }

    test::TestProgramFolder folder;
    DataGrid grid;
};

} // namespace

TEST_F(PagedListTest, ReadsAPageAndTheWholeListInTheOrderOfItsSort) {
    const QStringList all = expected();
    ASSERT_EQ(all.size(), kElements + 3);
    EXPECT_EQ(grid.rows()->rowCount(), ui::QueryRowsModel::kPage);
    EXPECT_EQ(shown(), all.mid(0, ui::QueryRowsModel::kPage));
    EXPECT_EQ(grid.currentRowIndex(), 0);

    // Read on to the end, page after page, as scrolling does.
    while (grid.rows()->canFetchMore({}))
        grid.rows()->fetchMore({});
    EXPECT_EQ(shown(), all);

    // Backwards from the end: the same list.
    grid.open(makeList());
    ASSERT_FALSE(grid.rows()->atEnd());
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.currentValue(QStringLiteral("ID")).toString(), all.last().section(':', 1));
    while (grid.rows()->fetchBefore() > 0) {
    }
    EXPECT_EQ(shown(), all);
}

TEST_F(PagedListTest, SearchesTheWholeListAndReadsAroundTheRowFound) {
    const QStringList all = expected();
    struct Case {
        const char* field;
        const char* text;
        const char* found; // name, or code for a search by code
    };
    const Case cases[] = {
        {"name", "КЛИЕНТ 0500", "Клиент 0500"}, // the whole name, another case
        {"name", "клиент 06", "клиент 0600"},   // the first name it starts
        {"name", "клиент 0300", "клиент 0300"}, // of two names alike, the first by ID
        {"name", "ент 064", "КЛИЕНТ 0640"},     // anywhere in the name
        {"name", "опт", "Опт"},                 // groups come first
        {"kod", "1599", "1599"},                // a code, through its own index
        {"kod", "164", "1640"},                 // the start of a code
        {"koment", "ЗАМЕТКА 612", "612"},       // another text field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(grid.findInField(QLatin1String(c.field), QString::fromUtf8(c.text)));
        const QString got = QLatin1String(c.field) == QLatin1String("name")
                                ? grid.currentValue(QStringLiteral("name")).toString()
                                : QString::number(grid.currentValue(QStringLiteral("kod")).toInt() -
                                                  (QLatin1String(c.field) == QLatin1String("koment") ? 1000 : 0));
        EXPECT_EQ(got, QString::fromUtf8(c.found));
        // The rows read are a stretch of the list around the one found.
        const QStringList rows = shown();
        const int at = all.indexOf(rows.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(rows, all.mid(at, rows.size()));
    }
    EXPECT_FALSE(grid.findInField(QStringLiteral("name"), QStringLiteral("поставщик")));

    // Up from a row found deep in the list: the rows before it are read.
    ASSERT_TRUE(grid.findInField(QStringLiteral("name"), QStringLiteral("клиент 0500")));
    const QString found = grid.currentValue(QStringLiteral("ID")).toString();
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shown(), all.mid(0, ui::QueryRowsModel::kPage));
    EXPECT_EQ(grid.currentRowIndex(), 0);
    EXPECT_TRUE(grid.locateId(found.toInt()));
    EXPECT_EQ(grid.currentValue(QStringLiteral("name")).toString(), QStringLiteral("Клиент 0500"));
    for (int i = 0; i < 400; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(grid.currentValue(QStringLiteral("ID")).toString(),
              all.at(all.indexOf(QStringLiteral("tKontra:") + found) - 400).section(':', 1));
}

TEST_F(PagedListTest, FiltersInTheDatabaseAndKeepsTheCurrentRowAcrossARefresh) {
    grid.rows()->setFilter(QStringLiteral("name"), QStringLiteral("НТ 05"));
    grid.rows()->fetchAll();
    EXPECT_EQ(shown(), expected(QStringLiteral("НТ 05")));
    EXPECT_EQ(shown().size(), 100);
    grid.setFilter(QStringLiteral("name"), {});
    EXPECT_EQ(grid.rows()->rowCount(), ui::QueryRowsModel::kPage);

    // The current element stays current when rows come before it, and its
    // place goes to the next one when it is deleted.
    ASSERT_TRUE(grid.findInField(QStringLiteral("name"), QStringLiteral("клиент 0420")));
    const int id = grid.currentId();
    db::exec(QStringLiteral("INSERT INTO tKontra (typefields, ParentID, kod, name) VALUES (1, 0, 7000, 'А первый')"));
    grid.refresh();
    EXPECT_EQ(grid.currentId(), id);
    db::exec(QStringLiteral("DELETE FROM tKontra WHERE ID=%1").arg(id));
    grid.refresh();
    EXPECT_EQ(grid.currentValue(QStringLiteral("name")).toString(), QStringLiteral("КЛИЕНТ 0421"));

    // Selecting all selects every row of the list, read to its end.
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.selectAll();
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), kElements + 3);
    EXPECT_EQ(grid.currentValue(QStringLiteral("name")).toString(), QStringLiteral("КЛИЕНТ 0421"));
}
