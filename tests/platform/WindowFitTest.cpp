// Windows open inside the screen, wide enough for their caption; Qt's own
// texts in Russian; the picker edit reads its whole no-choice text.
#include "platform/WindowFit.h"
#include "platform/Application.h"
#include "platform/SelectionEdit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace lv::ui;

namespace {

TEST(WindowFit, AFrameIsMovedAndShrunkIntoTheArea) {
    // The area ends at x 1600 and y 1000 and starts at y 30, so a frame can stick out at the top
    // too. Off the right edge, 1400 + 400 passes 1600 and x becomes 1600 - 400 = 1200; below the
    // bottom, 800 + 300 passes 1000 and y becomes 700.
    const QRect area(0, 30, 1600, 970);
    struct Case {
        QRect frame, fitted;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},   // inside: left alone
        {{1400, 100, 400, 300}, {1200, 100, 400, 300}}, // off the right edge: moved in
        {{-50, 0, 400, 300}, {0, 30, 400, 300}},        // above and left of the area
        {{10, 800, 400, 300}, {10, 700, 400, 300}},     // below the bottom
        {{10, 10, 2000, 1200}, {0, 30, 1600, 970}},     // larger than the screen: shrunk
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitInto(c.frame, area), c.fitted);
}

TEST(WindowFit, TheCaptionOfATopLevelWindowCountsTheProgramsNameAfterIt) {
    // The display name belongs to the whole process, so it is kept here and put back at the end;
    // otherwise later tests would see this one.
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lorvane"));
    QDialog d;
    d.setWindowTitle(QStringLiteral("Предупреждение"));
    EXPECT_EQ(shownCaption(&d), QStringLiteral("Предупреждение \u2014 Lorvane"));
    QDialog plain;
    // A title equal to the program's name does not get the name a second time.
    plain.setWindowTitle(QStringLiteral("Lorvane"));
    EXPECT_EQ(shownCaption(&plain), QStringLiteral("Lorvane"));
    QWidget child(&d);
    child.setWindowTitle(QStringLiteral("Поступление ТМЦ"));
    EXPECT_EQ(shownCaption(&child), QStringLiteral("Поступление ТМЦ")) << "an MDI child's title bar is ours";
    QGuiApplication::setApplicationDisplayName(before);
}

TEST(WindowFit, AWindowIsMadeWideEnoughForItsCaptionAndPutOnTheScreen) {
    QDialog d;
    d.setWindowTitle(QStringLiteral("Ввод новой единицы измерения"));
    d.resize(200, 100);
    const int need = captionWidth(&d);
    EXPECT_GT(need, d.fontMetrics().horizontalAdvance(d.windowTitle()));
    d.move(5000, 5000);
    fitToScreen(&d);
    // On a screen narrower than the caption the screen's width is the limit, hence the smaller of
    // the two.
    EXPECT_GE(d.width(), std::min(need, d.screen()->availableGeometry().width()));
    EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry().topLeft()));

    QDialog fixed;
    fixed.setWindowTitle(QStringLiteral("О программе"));
    // setFixedSize sets the minimum and the maximum alike, so a plain resize would stay at 60
    // pixels; the fit has to lift that limit itself.
    fixed.setFixedSize(60, 40);
    fitToScreen(&fixed);
    EXPECT_GE(fixed.width(), captionWidth(&fixed)) << "a fixed size gives way to the caption";
}

TEST(QtTranslations, QtsOwnTextsSpeakRussian) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The translator is installed for the whole application and is the caller's to remove and
    // delete, as the end of the test does.
    QTranslator* t = installQtTranslations(*app);
    ASSERT_TRUE(t) << "qtbase_ru.qm of the system's Qt translations";
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Zoom out"), QStringLiteral("Уменьшить"));
    QCoreApplication::removeTranslator(t);
    delete t;
}

TEST(SelectionEdit, TheNoChoiceTextIsReadWholeAndALongNameInTheHint) {
    SelectionEdit e(QStringLiteral("Цены:"), QStringLiteral("По поступлению на склад"));
    EXPECT_GE(e.edit()->minimumWidth(), e.edit()->fontMetrics().horizontalAdvance(e.noChoiceText()));
    const QString longName(80, QChar(u'ж'));
    e.choose(5, longName);
    EXPECT_EQ(e.edit()->toolTip(), longName);
    // Clearing the choice has to take the hint away too, or it would go on naming an item no
    // longer chosen.
    e.clear();
    EXPECT_EQ(e.edit()->toolTip(), QString());
}

} // namespace
