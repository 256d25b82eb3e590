// Keys as a user presses them, wherever he is.
#include "platform/FormParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lv;

TEST(Keyboard, EnterPressesTheFocusedButtonInAnyWindow) {
    // Set up on the application object before any window exists, so it is not bound to one window.
    ui::pressFocusedButtonsWithEnter(*qApp);
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* post = new QPushButton(QStringLiteral("Провести"), &w);
    // Without autoDefault a push button ignores Enter by itself, so the click counted below has to
    // come from the application-wide handling.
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
    // The focus is moved first because only the focused button is to be pressed.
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
    // A disabled button must not react to Enter: the count stays at 1 from the first press.
    post->setEnabled(false);
    enter(post);
    EXPECT_EQ(posted, 1);
}
