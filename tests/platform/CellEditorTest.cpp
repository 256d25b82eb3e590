// The in-place cell editor and the keys of an edited grid, as every grid of
// both programs uses them.
#include "platform/CellEditor.h"
#include "platform/GridKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using namespace lv;

namespace {

// Sends the key synchronously, so whatever the widget does with it has happened by the time this
// returns. The text is passed apart from the key code because a line edit inserts the event's
// text: Key_5 without "5" would type nothing.
void press(QWidget* to, int key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &e);
}

struct Commit {
    QVariant key;
    int column = -1;
    QString text;
};

// A shown window with a 3x3 grid, the editor under test and a second focusable control. w is
// declared first because the initializers after it take its address as parent, and it then owns
// and deletes them.
struct EditedGrid : ::testing::Test {
    QWidget w;
    QTableView* grid = new QTableView(&w);
    QPushButton* other = new QPushButton(QStringLiteral("Сохранить"), &w);
    QStandardItemModel model{3, 3};
    ui::CellEditor* editor = new ui::CellEditor(grid);
    std::optional<Commit> got;

    void SetUp() override {
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(grid);
        lay->addWidget(other);
        grid->setModel(&model);
        // Keeps only the latest commit. An empty got therefore means that nothing was committed
        // since the test began, as each test gets a new fixture.
        QObject::connect(editor, &ui::CellEditor::committed, [this](const QVariant& k, int c, const QString& t) {
            got = Commit{k, c, t};
        });
        // The focus checks need a window that is really shown and active, so the pending events
        // are run before the test body starts.
        w.show();
        w.activateWindow();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(EditedGrid, EnterReportsTheTextWithTheRowKeyAndGivesTheGridTheFocus) {
    // The key 42 differs from the row number 1, so getting 42 back shows that the caller's key is
    // reported and not the row.
    editor->open(model.index(1, 2), QStringLiteral("5"), 42);
    ASSERT_TRUE(editor->edit()->isVisible());
    EXPECT_EQ(editor->edit()->selectedText(), QStringLiteral("5")) << "the first keystroke replaces the value";
    editor->edit()->setText(QStringLiteral("7,5"));
    press(editor->edit(), Qt::Key_Return);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->key.toInt(), 42);
    EXPECT_EQ(got->column, 2);
    EXPECT_EQ(got->text, QStringLiteral("7,5"));
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(EditedGrid, EscDropsTheEditAndLeavingKeepsIt) {
    editor->open(model.index(0, 1), QStringLiteral("1"), 1);
    editor->edit()->setText(QStringLiteral("9"));
    press(editor->edit(), Qt::Key_Escape);
    EXPECT_FALSE(got.has_value());
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(grid->hasFocus());

    // got is still empty after Esc, so the value found below can only come from this second edit.
    // Again the key, 3, differs from the row, 2.
    editor->open(model.index(2, 1), QStringLiteral("1"), 3);
    editor->edit()->setText(QStringLiteral("8"));
    // No key is pressed here: moving the focus to the button is what commits the edit and closes
    // the editor.
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(got.has_value()) << "a click elsewhere keeps what was typed";
    EXPECT_EQ(got->key.toInt(), 3);
    EXPECT_EQ(got->text, QStringLiteral("8"));
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(EditedGrid, TypingOnACellStartsTheEditWithThatCharacter) {
    // Unlike open(), openTyped() leaves its text unselected. With "3" selected, the "5" that
    // follows would replace it and give "5" instead of "35".
    editor->openTyped(model.index(1, 0), QStringLiteral("3"), 2);
    EXPECT_EQ(editor->edit()->text(), QStringLiteral("3"));
    EXPECT_TRUE(editor->edit()->selectedText().isEmpty());
    press(editor->edit(), Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(editor->edit()->text(), QStringLiteral("35")) << "the next digit goes after the first";
}

TEST_F(EditedGrid, EnterInsertAndDeleteActWhileTheGridMayBeEdited) {
    bool editable = true;
    QStringList done;
    // The handlers capture the locals by reference. active is asked again as keys arrive, so
    // changing editable later takes effect without a second install.
    ui::GridKeys::install(grid, {.enter = [&] { done << "enter"; },
                                 .insert = [&] { done << "insert"; },
                                 .remove = [&] { done << "delete"; },
                                 .active = [&] { return editable; },
                                 .typed =
                                     [&](const QString& t) {
                                         done << t;
                                         return t == QLatin1String("1");
                                     }});
    grid->setFocus();
    grid->setCurrentIndex(model.index(0, 0));
    // Return and the keypad's Enter are different key codes, and both have to run the same
    // handler: hence "enter" twice in the expected list.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Insert, Qt::Key_Delete})
        press(grid, key);
    press(grid, Qt::Key_1, QStringLiteral("1"));
    EXPECT_EQ(done, (QStringList{"enter", "enter", "insert", "delete", "1"}));

    done.clear();
    editable = false; // a read-only window: the keys are the grid's own
    // Down takes the cursor from row 0 to row 1, which shows that the grid still handles its own
    // keys while the handlers stay silent.
    for (const int key : {Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Down})
        press(grid, key);
    press(grid, Qt::Key_1, QStringLiteral("1"));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the arrows still move";
}
