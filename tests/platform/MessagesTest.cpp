/*
 * Checks how the program talks to the user: the scripted message service used by tests, the
 * handling of errors thrown inside window events, and the real Qt boxes. Most of the code under
 * test calls a global message service, which a MessageHook replaces for as long as it lives. The
 * tests of the Qt service create it directly and answer its modal dialogs from within, either
 * through a replaced dialog runner or through a timer that fires while the box is open. Whatever
 * is changed for the whole application is put back at the end of a test.
 */
#include "core/util/Messages.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "platform/Application.h"
#include "platform/ModalRun.h"
#include "platform/QtMessageService.h"
#include "platform/WindowFit.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lv;

TEST(MessageHook, AnswersInOrderAndRecordsEveryBox) {
    test::MessageHook hook;
    hook.answer(MsgResult::No).answer(MsgResult::Yes).answerInput(QStringLiteral("причина")).answerInput(std::nullopt);
    EXPECT_FALSE(AskYesNo(QStringLiteral("Удалить?")));
    EXPECT_TRUE(AskYesNo(QStringLiteral("Точно?")));
    // Two input answers are still queued here, yet the third question gets the default: answers to
    // questions and to inputs are held in separate queues.
    hook.setDefaultAnswer(MsgResult::Yes);
    EXPECT_TRUE(AskYesNo(QStringLiteral("Default?"))); // queue empty: the default answer
    ShowMessage(QStringLiteral("Готово!\rСтрока 2"));
    EXPECT_EQ(InputQuery(QStringLiteral("Причина"), QStringLiteral("Введите")), QStringLiteral("причина"));
    EXPECT_EQ(InputQuery(QStringLiteral("Причина"), QStringLiteral("Введите")), std::nullopt);
    // Only the first four texts are compared, which leaves out anything recorded for the two input
    // boxes.
    EXPECT_EQ(hook.texts().mid(0, 4), (QStringList{QStringLiteral("Удалить?"), QStringLiteral("Точно?"),
                                                   QStringLiteral("Default?"), QStringLiteral("Готово!\rСтрока 2")}));
    // The hook records the text as the caller passed it, with "\r"; displayText() turns that into
    // the line break shown.
    EXPECT_EQ(displayText(hook.shown()[3].text), QStringLiteral("Готово!\nСтрока 2"));
}

TEST(MessageHook, RestoresThePreviousServiceWhenGone) {
    // Services are compared by address, since the very same object has to be back in place. Hooks
    // nest, so the inner one gives way to the outer and the outer to the one before it.
    MessageService* before = &messages();
    {
        test::MessageHook outer;
        {
            test::MessageHook inner;
            EXPECT_EQ(&messages(), &inner);
        }
        EXPECT_EQ(&messages(), &outer);
    }
    EXPECT_EQ(&messages(), before);
}

namespace {
// A window whose event handler fails half way through a write.
class FailingWindow : public QWidget {
protected:
    // The first insert succeeds and the second throws, so commit() is never reached and the
    // transaction is undone as the stack unwinds. Only QEvent::User triggers this; showing the
    // window works as usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            db::Transaction tr;
            db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('half')"));
            db::exec(QStringLiteral("INSERT INTO tNoSuchTable VALUES (1)"));
            tr.commit();
        }
        return QWidget::event(e);
    }
};
} // namespace

TEST(ExceptionHandler, ShowsTheErrorRollsBackAndKeepsTheWindow) {
    test::TestProgramFolder folder;
    test::MessageHook hook;
    FailingWindow w;
    w.show();
    QEvent e(QEvent::User);
    // Delivered through the application object, as the event loop would.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&w, &e));
    EXPECT_TRUE(hook.contains(QStringLiteral("tNoSuchTable")));
    // The first insert had succeeded, so a count of 0 proves the rollback. The depth of 0 shows
    // that no transaction was left open for the next caller.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tSklad")).toInt(), 0);
    EXPECT_EQ(db::shared().transactionDepth(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST(QtMessages, TheSaveDialogLeavesTheOverwriteQuestionToTheCaller) {
    // Qt's dialog would ask in its own words, and before the caller puts the
    // extension on the name: the caller asks once, about the file it writes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("query.tfq"));
    // Starts as true, so the check at the end fails if the runner was never called.
    bool asksItself = true;
    // The runner takes the place of showing the dialog: it inspects the options, picks a file as a
    // user would, and returns Accepted so that the service reads the selection.
    const ui::DialogRunner old = ui::setDialogRunner([&](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        asksItself = !fd.testOption(QFileDialog::DontConfirmOverwrite);
        EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
        fd.selectFile(path);
        return int(QDialog::Accepted);
    });
    ui::QtMessageService service;
    EXPECT_EQ(
        service.saveFileName(QStringLiteral("Сохранить запрос"), dir.path(), QStringLiteral("Файл запроса (*.tfq)")),
        path);
    EXPECT_FALSE(asksItself);
    // The runner refers to locals of this test, so it must not stay installed after they are gone.
    ui::setDialogRunner(old);
}

TEST(QtMessages, MayOverwriteAsksOnlyAboutAFileThatIsThere) {
    test::MessageHook hook;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // With no such file the answer is yes without a question. The two answers queued below are
    // used only once the file exists.
    EXPECT_TRUE(mayOverwrite(path));
    EXPECT_TRUE(hook.texts().isEmpty());
    // Opening for writing is enough to create the file; it stays empty, and an empty file is asked
    // about too.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    hook.answer(MsgResult::No).answer(MsgResult::Yes);
    EXPECT_FALSE(mayOverwrite(path));
    EXPECT_TRUE(mayOverwrite(path));
    EXPECT_EQ(hook.texts(), (QStringList{QStringLiteral("Файл существует. Перезаписать?"),
                                         QStringLiteral("Файл существует. Перезаписать?")}));
}

TEST(QtMessages, ABoxIsWideEnoughForItsCaption) {
    // The display name is global to the application and, on some platforms, is added to window
    // titles, so it counts towards the caption's width. It is restored at the end for the other
    // tests.
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lorvane"));
    int width = 0, need = -1;
    // messageDlg() blocks until the box closes, so the timer is started first and fires inside the
    // box's own event loop. There it measures the box and closes it with done(), which lets the
    // call return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            need = ui::captionWidth(box);
            box->done(0);
        }
    });
    ui::QtMessageService service;
    service.messageDlg(QStringLiteral("Копировать документ?"), MsgType::Warning, MsgButtons::YesNo, {});
    EXPECT_GE(width, need) << "\"Предупреждение — Lorvane\" whole in the title bar";
    QGuiApplication::setApplicationDisplayName(before);
}

TEST(QtMessages, EnterInADeletionsQuestionAnswersNo) {
    // One Enter never deletes: "Нет" is the default button of a deletion's
    // question; other questions keep "Да".
    struct Case {
        MsgButtons buttons;
        MsgResult enter;
    } cases[] = {{MsgButtons::YesNoDefaultNo, MsgResult::No}, {MsgButtons::YesNo, MsgResult::Yes}};
    for (const Case& c : cases) {
        QString shownDefault;
        // Queued before the blocking call, as it can only run while the box is open.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (box->defaultButton())
                    shownDefault = box->defaultButton()->text();
                // Enter goes to the box itself and not to a button, so the dialog chooses its
                // default button: the answer returned shows which one that was.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &enter);
            }
        });
        ui::QtMessageService service;
        EXPECT_EQ(service.messageDlg(QStringLiteral("Хотите действительно удалить элемент?"), MsgType::Warning,
                                     c.buttons, {}),
                  c.enter);
        // The caption is checked for the deletion's question alone; for the other one the returned
        // Yes is enough.
        if (c.buttons == MsgButtons::YesNoDefaultNo) {
            EXPECT_EQ(shownDefault, QStringLiteral("Нет"));
        }
    }
}
