// After a message box or any modal dialog the keyboard is back where it was.
#include "platform/ModalRun.h"
#include "platform/QtMessageService.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lv;

namespace {

// A window with two edits, the keyboard in the second.
struct Form {
    QMainWindow window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    Form() {
        auto* body = new QWidget(&window);
        auto* lay = new QVBoxLayout(body);
        first = new QLineEdit(body);
        second = new QLineEdit(body);
        lay->addWidget(first);
        lay->addWidget(second);
        window.setCentralWidget(body);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        second->setFocus();
        QApplication::processEvents();
    }
};

// Closes whatever modal window opens next, from inside its own loop.
void acceptNextModal() {
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->done(QDialog::Accepted);
    });
}

enum class Modal { MessageBox, Question, Dialog };

class KeyboardAfterModal : public ::testing::TestWithParam<Modal> {};

} // namespace

TEST_P(KeyboardAfterModal, GoesBackToTheControlThatHadIt) {
    ui::restoreFocusAfterModals(*qApp);
    Form f;
    ASSERT_EQ(QApplication::focusWidget(), f.second);
    ui::QtMessageService service;
    acceptNextModal();
    switch (GetParam()) {
    case Modal::MessageBox:
        service.showMessage(QStringLiteral("Не заполнены обязательные поля!"));
        break;
    case Modal::Question:
        service.messageDlg(QStringLiteral("Сохранить документ?"), MsgType::Warning, MsgButtons::YesNo, {});
        break;
    case Modal::Dialog: {
        QDialog d(&f.window);
        auto* edit = new QLineEdit(&d);
        edit->setFocus();
        ui::execDialog(d);
        break;
    }
    }
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &f.window);
    EXPECT_EQ(QApplication::focusWidget(), f.second);
}

INSTANTIATE_TEST_SUITE_P(Modals, KeyboardAfterModal,
                         ::testing::Values(Modal::MessageBox, Modal::Question, Modal::Dialog));

TEST(DialogParent, IsTheMainWindowWhenNoWindowIsActive) {
    Form f;
    QWidget other;
    other.show();
    QApplication::processEvents();
    // The moment between one box closing and the next opening: nothing is
    // active, and a box must still open over the program, not anywhere.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(ui::dialogParent(), &f.window);
}
