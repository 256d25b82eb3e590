#pragma once

#include "core/app/Globals.h"
#include "refbooks/DblSprPane.h"
#include "refbooks/RefbooksWindows.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace lv::test {

// A window that asks for reference elements: two edits and a static text.
class OwnerForm : public QWidget {
public:
    OwnerForm() {
        auto* lay = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        label = new QLabel(this);
        lay->addWidget(first);
        lay->addWidget(second);
        lay->addWidget(label);
    }
    QLineEdit* first;
    QLineEdit* second;
    QLabel* label;
};

// The main window with the reference books registered, its dispatchers
// bound, and asking windows opened through it (form kind 2 stands for them).
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::clearWindowRegistry();
        refbooks::registerWindows();
        shell::registerFormKind(form::DocPeremTMC,
                                [](const shell::FormRequest&) -> QWidget* { return new OwnerForm; });
        main = std::make_unique<shell::THeardForm>();
        gLoginOK = false;
        main->show();
        refbooks::gSelContext = refbooks::TSelContext{};
        refbooks::gSelSearchFilter = false;
        refbooks::gQueryKolvoSel = false;
    }
    void TearDown() override {
        main.reset();
        shell::clearWindowRegistry();
    }
    OwnerForm* openOwner() { return static_cast<OwnerForm*>(shell::gOpenDoc(form::DocPeremTMC, -1, {}, 0, 0)); }
    QWidget* active() const {
        QMdiSubWindow* s = main->mdiArea()->activeSubWindow();
        return s ? s->widget() : nullptr;
    }
    int windows() const { return static_cast<int>(main->childForms().size()); }
    // Lets deferred deletions of closed windows happen.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    std::unique_ptr<shell::THeardForm> main;
};

} // namespace lv::test
