// The main window's reminders, and the shell's windows opened from its menus.
#include "shell/HeardForm.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/util/IniFile.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/WinColor.h"
#include "shell/Dispatch.h"
#include "shell/FontsDial.h"
#include "shell/UnitDefOptions.h"
#include "shell/UnitGurMes.h"
#include "shell/UnitGurnal.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

using shell::THeardForm;

QDate today() {
    return QDate::currentDate();
}

// Inserts one reminder and returns its ID. The text goes to mini_txt, and with " подробно" added
// to data_txt; closedBy 0 leaves the reminder open. The creation date is fixed because the panel's
// title shows it. Only numbers are put in through arg(); the text is bound, so a quote or percent
// sign in it does no harm.
int remind(const QDate& work, int days, const QString& text, int color = 0, bool bold = false, int closedBy = 0) {
    return static_cast<int>(db::insertReturningId(
        QStringLiteral(
            "INSERT INTO tMyMessage (date_create, user_create, date_work, user_close, mini_txt, data_txt, "
            "count_day, font_name, font_size, font_color, font_bold, font_ital, font_undr, font_sout) VALUES "
            "(:c, 1, :w, %1, :m, :t, %2, NULL, 9, %3, %4, 0, 0, 0)")
            .arg(closedBy)
            .arg(days)
            .arg(color)
            .arg(bold ? 1 : 0),
        {{":c", QDateTime(QDate(2024, 2, 1), QTime(9, 0))},
         {":w", QDateTime(work, QTime(0, 0))},
         {":m", text},
         {":t", text + QStringLiteral(" подробно")}}));
}

class RemindersTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    MessageHook hook;
    DialogHook dialogs;
    std::unique_ptr<THeardForm> main;

    // Called by each test and not from SetUp, because reminders and settings have to be stored
    // before the window is made. No login dialog runs: gUser and gLoginOK are set by hand before
    // show().
    void start() {
        shell::clearWindowRegistry();
        shell::registerWindows();
        main = std::make_unique<THeardForm>();
        gUser = TUser{1, QStringLiteral("Admin"), 0, QString()};
        gLoginOK = true;
        main->resize(1200, 800);
        main->show();
    }
    // The window is destroyed while the registry, the folder and the hooks still exist, and only
    // then is the registry emptied for the next test.
    ~RemindersTest() override {
        main.reset();
        shell::clearWindowRegistry();
    }
    QStringList labelTexts() const {
        QStringList out;
        for (QLabel* l : main->messageLabels())
            out << l->text();
        return out;
    }
    // Finds a control by type and object name together and gives nullptr if either differs. The
    // callers use the result unchecked, so a control renamed in the form must be renamed here too.
    template <typename T> T* panelChild(const char* name) const {
        return main->messagePanel()->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(RemindersTest, DueOpenRemindersStackFromTheTopRightAndFollowTheEdge) {
    // A reminder is due from its work date less its days of notice. Today+3 with 3 days is due
    // today; today+4 with 3 days is due tomorrow and stays hidden; one 20 days past is still shown
    // while open; the last is hidden because user 1 closed it.
    remind(today().addDays(3), 3, QStringLiteral("через три дня"), 0x0000FF, true);
    remind(today().addDays(4), 3, QStringLiteral("ещё рано"));
    remind(today().addDays(-20), 0, QStringLiteral("давно"));
    remind(today(), 0, QStringLiteral("закрыто"), 0, false, 1);
    start();
    // The earlier work date comes first, although its row was inserted later.
    ASSERT_EQ(labelTexts(),
              (QStringList{today().addDays(-20).toString("dd.MM.yyyy") + QStringLiteral(" - давно"),
                           today().addDays(3).toString("dd.MM.yyyy") + QStringLiteral(" - через три дня")}));
    QLabel* first = main->messageLabels()[0];
    QLabel* second = main->messageLabels()[1];
    const int width = main->mdiArea()->viewport()->width();
    EXPECT_EQ(first->pos(), QPoint(width - PositionMes, 50));
    // Labels are stacked by their real height with a gap of 5: if the first is 20 high, the second
    // starts at 75.
    EXPECT_EQ(second->y(), 50 + first->height() + 5);
    EXPECT_TRUE(second->font().bold());
    EXPECT_EQ(second->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(first->toolTip(), QStringLiteral("Кликните мышкой для просмотра..."));

    main->resize(1000, 800);
    // Lets the resize reach the MDI area, so the labels have been moved before their place is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(first->x(), main->mdiArea()->viewport()->width() - PositionMes);
}

TEST_F(RemindersTest, NoLabelsWhenRemindersAreSwitchedOff) {
    remind(today(), 0, QStringLiteral("сегодня"));
    // Switched off both in the global and in the settings file, so the outcome does not depend on
    // which of them the window goes by.
    gShowMsg = false;
    {
        IniFile ini(aplConfPath());
        ini.writeBool(QStringLiteral("ParamApl"), QStringLiteral("gShowMsg"), false);
        ini.save();
    }
    start();
    EXPECT_TRUE(main->messageLabels().isEmpty());
}

TEST_F(RemindersTest, AShownReminderIsClosedForEveryoneByItsUser) {
    const int id = remind(today(), 1, QStringLiteral("позвонить"), 0, true);
    remind(today(), 0, QStringLiteral("второе"));
    start();
    ASSERT_EQ(main->messageLabels().size(), 2);
    {
        QLabel* label = main->messageLabels()[0];
        const QPointF p(label->width() / 2.0, label->height() / 2.0);
        // The double click is built by hand at the label's centre. sendEvent delivers it before
        // returning, so the panel can be checked at once.
        QMouseEvent e(QEvent::MouseButtonDblClick, p, label->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(label, &e);
    }
    EXPECT_EQ(main->shownMessage(), id);
    QFrame* panel = main->messagePanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>("cpMyMESTitle")->text(), QStringLiteral("Сообщение [01.02.2024]"));
    EXPECT_EQ(panelChild<QLineEdit>("edtLiteMyMes")->text(), QStringLiteral("позвонить"));
    EXPECT_EQ(panelChild<QPlainTextEdit>("mMyMessage")->toPlainText(), QStringLiteral("позвонить подробно"));
    // A stored reminder can be read and closed but not edited: its text is locked, and the save
    // and font buttons are hidden.
    EXPECT_TRUE(panelChild<QLineEdit>("edtLiteMyMes")->isReadOnly());
    EXPECT_FALSE(panelChild<QPushButton>("btnSaveMES")->isVisible());
    EXPECT_FALSE(panelChild<QPushButton>("btnFontMES")->isVisible());
    EXPECT_TRUE(panelChild<QPushButton>("btnCloseMES")->isVisible());
    EXPECT_TRUE(panelChild<QPushButton>("btnFontMES")->font().bold());
    // The panel stands 10 pixels to the left of the column of labels, which begins PositionMes
    // from the right edge.
    EXPECT_EQ(panel->x(), main->mdiArea()->viewport()->width() - panel->width() - PositionMes - 10);

    // The next one viewed shows its own font, not the bold one before it.
    main->LabelMessageClick(ui::tagOf(main->messageLabels()[1]));
    EXPECT_FALSE(panelChild<QPushButton>("btnFontMES")->font().bold());
    // Goes back to the first reminder, since the close button acts on the one being shown.
    main->LabelMessageClick(id);

    // The user is changed after the window opened, so the 5 stored below must come from gUser at
    // the moment of closing; the reminder's creator is user 1.
    gUser.ID = 5;
    panelChild<QPushButton>("btnCloseMES")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT user_close FROM tMyMessage WHERE ID=%1").arg(id)).toInt(), 5);
    EXPECT_EQ(main->messageLabels().size(), 1);
}

TEST_F(RemindersTest, ANewReminderIsStoredWithItsFontAndShownWhenDue) {
    start();
    main->action(QStringLiteral("N_New_MES"))->trigger();
    QFrame* panel = main->messagePanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>("cpMyMESTitle")->text(), QStringLiteral("Сообщение [НОВОЕ]"));
    EXPECT_FALSE(panelChild<QPushButton>("btnCloseMES")->isVisible());
    // Zero marks a reminder that has no row yet.
    EXPECT_EQ(main->shownMessage(), 0);

    // Far ahead: stored, no label yet.
    panelChild<ui::DateEdit>("dtDateNES")->setDate(today().addDays(30));
    // Due 30 days ahead with 2 days of notice, so its label would first appear in 28 days.
    panelChild<QSpinBox>("edtRdMES")->setValue(2);
    panelChild<QLineEdit>("edtLiteMyMes")->setText(QStringLiteral("отпуск"));
    panelChild<QPushButton>("btnSaveMES")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(main->messageLabels().isEmpty());
    EXPECT_EQ(rowCount("tMyMessage", QStringLiteral("mini_txt='отпуск' AND count_day=2")), 1);

    // Due at once, in a blue bold font chosen in the font dialog.
    main->N_New_MESClick();
    // The date is not set this time. The panel must have dropped the earlier today+30 when it was
    // opened anew, or the label expected below would be missing.
    panelChild<QLineEdit>("edtLiteMyMes")->setText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(panelChild<QLineEdit>("edtLiteMyMes")->palette().color(QPalette::Text), QColor(Qt::red))
        << "too long a text turns red";
    panelChild<QLineEdit>("edtLiteMyMes")->setText(QStringLiteral("оплатить счёт"));
    EXPECT_NE(panelChild<QLineEdit>("edtLiteMyMes")->palette().color(QPalette::Text), QColor(Qt::red));
    panelChild<QPlainTextEdit>("mMyMessage")->setPlainText(QStringLiteral("до обеда"));
    // The answer is queued before the click because the font dialog opens inside it. The cast to a
    // reference throws if some other dialog turns up.
    dialogs.answer([](QDialog& d) {
        auto& f = dynamic_cast<shell::TFontsDial&>(d);
        // Starts from the font the dialog offers, so only the weight and size change.
        QFont font = f.chosenFont();
        font.setBold(true);
        font.setPointSize(12);
        f.setChosen(font, QColor(0, 0, 255));
        return int(QDialog::Accepted);
    });
    panelChild<QPushButton>("btnFontMES")->click();
    panelChild<QPushButton>("btnSaveMES")->click();
    ASSERT_EQ(main->messageLabels().size(), 1);
    EXPECT_TRUE(main->messageLabels()[0]->text().endsWith(QStringLiteral(" - оплатить счёт")));
    EXPECT_EQ(main->messageLabels()[0]->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    db::Query q(
        QStringLiteral("SELECT font_color, font_bold, font_size, data_txt FROM tMyMessage WHERE mini_txt='оплатить "
                       "счёт'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0xFF0000) << "blue as the stored value: 0x00BBGGRR";
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 12);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("до обеда"));

    // A new one given up only hides the panel.
    main->N_New_MESClick();
    main->cpMyMESButtonClick();
    EXPECT_FALSE(panel->isVisible());
    // The two saved reminders, "отпуск" and "оплатить счёт"; the one given up left no row.
    EXPECT_EQ(rowCount("tMyMessage"), 2);
}

TEST(WinColorTest, StoredColoursConvertBothWays) {
    EXPECT_EQ(ui::colorFromWin(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ui::colorFromWin(0x00FF00), QColor(0, 255, 0));
    // The low byte is red and the high one blue, so 0x804020 splits into red 0x20, green 0x40 and
    // blue 0x80. Three different bytes would reveal a swap that pure green cannot.
    EXPECT_EQ(ui::colorFromWin(0x804020), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(ui::colorToWin(QColor(0x20, 0x40, 0x80)), 0x804020);
    EXPECT_EQ(ui::colorToWin(ui::colorFromWin(0x123456)), 0x123456);
    // The desktop's window text (clWindowText), and marks that are no colour.
    EXPECT_EQ(ui::colorFromWin(static_cast<int>(0xFF000008u)), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(ui::colorFromWin(0x1FFFFFFF), QApplication::palette().color(QPalette::WindowText));
}

// ---------------------------------------------------------------------------

TEST_F(RemindersTest, TheShellsWindowsOpenFromTheMenusOnceEach) {
    start();
    for (const char* item : {"N_WorkGurn", "N_DopGurnal", "N_GurEvent", "N_OptionUser"})
        ASSERT_TRUE(main->action(QString::fromLatin1(item))->isEnabled()) << item;
    // Seven triggers must leave four windows. N_WorkGurn and btnGurnal lead to the same journal,
    // while N_DopGurnal opens a second window of the same class, told apart by its kind.
    main->action(QStringLiteral("N_WorkGurn"))->trigger();
    main->action(QStringLiteral("N_DopGurnal"))->trigger();
    main->action(QStringLiteral("btnGurnal"))->trigger(); // the general journal again: brought forward
    main->action(QStringLiteral("N_GurEvent"))->trigger();
    main->action(QStringLiteral("N_GurEvent"))->trigger();
    main->action(QStringLiteral("N_OptionUser"))->trigger();
    main->action(QStringLiteral("N_OptionUser"))->trigger();
    const QList<QWidget*> forms = main->childForms();
    ASSERT_EQ(forms.size(), 4);
    // childForms() lists the windows in the order they were opened, so the positions can be
    // checked one by one.
    EXPECT_EQ(dynamic_cast<shell::TfrmGurnal*>(forms[0])->journalKind(), spr::Gurnal);
    EXPECT_EQ(dynamic_cast<shell::TfrmGurnal*>(forms[1])->journalKind(), spr::DopGurnal);
    EXPECT_NE(dynamic_cast<shell::TfrmGurMes*>(forms[2]), nullptr);
    EXPECT_NE(dynamic_cast<shell::TfrmDefOptions*>(forms[3]), nullptr);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), forms[3]);

    // The program's close closes them first: the journals write their place.
    hook.answer(MsgResult::Yes);
    // The Yes queued above answers the question asked on closing. The settings are read only
    // afterwards, because the journals write their widths as they close, each under its own key.
    main->close();
    const IniFile ini(aplConfPath());
    EXPECT_TRUE(ini.valueExists(QStringLiteral("ParamApl"), QStringLiteral("WidthGUR")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("ParamApl"), QStringLiteral("WidthGUR_DG")));
}

} // namespace
} // namespace lv::test
