// Keys as a user presses them, wherever he is.
#include "platform/FormParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lv;

TEST(Keyboard, EnterPressesTheFocusedButtonInAnyWindow) {
    ui::pressFocusedButtonsWithEnter(*qApp);
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* post = new QPushButton(QStringLiteral("Провести"), &w);
    post->setAutoDefault(false); // as the document windows have them
    auto* tool = new QToolButton(&w);
    auto* box = new QCheckBox(QStringLiteral("Оплата"), &w);
    lay->addWidget(post);
    lay->addWidget(tool);
    lay->addWidget(box);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    int posted = 0, tooled = 0;
    QObject::connect(post, &QPushButton::clicked, [&] { ++posted; });
    QObject::connect(tool, &QToolButton::clicked, [&] { ++tooled; });
    const auto enter = [](QWidget* to) {
        to->setFocus();
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    };
    enter(post);
    enter(tool);
    enter(box);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(tooled, 1);
    EXPECT_FALSE(box->isChecked()) << "a check box keeps Enter for its window";
    post->setEnabled(false);
    enter(post);
    EXPECT_EQ(posted, 1);
}

namespace {
struct SearchAndList {
    QWidget w;
    QLineEdit* box = new QLineEdit(&w);
    QTableView* list = new QTableView(&w);
    QStandardItemModel model{3, 1};
    SearchAndList() {
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(box);
        lay->addWidget(list);
        list->setModel(&model);
        ui::leadSearchToList(box, list);
        w.show();
        w.activateWindow();
        QApplication::processEvents();
        box->setFocus();
    }
    void press(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &e);
    }
};
} // namespace

TEST(Keyboard, FromASearchBoxTheArrowsAndEnterGoOnInTheList) {
    struct Case {
        int key;
        int startRow; // -1: no current row yet
        int rowAfter;
    };
    for (const Case c : {Case{Qt::Key_Down, 0, 1}, Case{Qt::Key_Down, -1, 0}, Case{Qt::Key_Up, 2, 1},
                         Case{Qt::Key_Return, 2, 2}, Case{Qt::Key_Enter, 1, 1}}) {
        SearchAndList s;
        if (c.startRow >= 0)
            s.list->setCurrentIndex(s.model.index(c.startRow, 0));
        s.press(c.key);
        EXPECT_TRUE(s.list->hasFocus()) << c.key;
        EXPECT_EQ(s.list->currentIndex().row(), c.rowAfter) << c.key << " from " << c.startRow;
    }
}

TEST(Keyboard, TypingInASearchBoxStaysThere) {
    SearchAndList s;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(s.box, &e);
    EXPECT_TRUE(s.box->hasFocus());
    EXPECT_EQ(s.box->text(), QStringLiteral("a"));
}
