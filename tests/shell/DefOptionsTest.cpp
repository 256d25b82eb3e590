// The user settings window: an administrator edits any user's defaults and
// rights, anyone else only his own defaults.
#include "shell/UnitDefOptions.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "platform/CheckList.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

using shell::TfrmDefOptions;

// What a picker does with its choice: the ID into the Tag, then the name.
void deliver(QLineEdit* edit, int id, const QString& name) {
    // The Tag goes in first, so whatever reacts to the change of text already finds the new ID.
    ui::setTag(edit, id);
    edit->setText(name);
}

// Gives -1 when there is no row at all, which keeps "never saved" apart from a stored 0, the value
// for "nothing chosen".
int stored(int user, int code) {
    const QVariant v =
        db::scalar(QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=%2")
                       .arg(user)
                       .arg(code));
    return v.isValid() ? v.toInt() : -1;
}

class DefOptionsTest : public ::testing::Test {
protected:
    // Declared first because the members after it need its database; it is also destroyed last.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int clerk = 0, sklad = 0, shop = 0, supplier = 0, project = 0, retail = 0;
    // One call of the window opener, kept so that a test can check which list was asked for and
    // which edit was to receive the choice.
    struct Asked {
        int kind, mode;
        QWidget* control;
        int owner;
    };
    std::vector<Asked> asked;

    DefOptionsTest() {
        clerk = static_cast<int>(
            db::insertReturningId(QStringLiteral("INSERT INTO tUser (name, uroven) VALUES ('Кладовщик', 2)")));
        sklad = b.warehouse(QStringLiteral("Склад"));
        shop = b.warehouse(QStringLiteral("Магазин"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        project = b.project(QStringLiteral("Основной"));
        retail = b.priceType(QStringLiteral("Розница"));
        // Only a few codes are stored beforehand, so a test can tell loaded values from fields
        // that stay blank.
        setUserDefault(clerk, defopt::SkladRaschod, shop);
        setUserDefault(clerk, defopt::RightsRaschod, 16 + 4); // read, delete
        setUserDefault(clerk, defopt::RightsReports, 32);
        setUserDefault(clerk, defopt::NoFreeQuery, 1);
        setUserDefault(clerk, defopt::ChangeSalePrice, 1);
        // Returning no window means nothing opens; the test plays the user's choice itself with
        // deliver().
        shell::gOpenSpr = [this](int kind, int mode, QWidget* control, int owner) -> QWidget* {
            asked.push_back({kind, mode, control, owner});
            return nullptr;
        };
    }
    // The registered handlers refer to this object and to locals of a test, so they must not stay
    // behind for the next one.
    ~DefOptionsTest() override { shell::clearWindowRegistry(); }

    // Widgets are found by object name, and the result is used unchecked, so these names have to
    // stay in step with the window.
    static QLineEdit* edit(TfrmDefOptions& w, const char* name) {
        return w.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static ui::CheckList* list(TfrmDefOptions& w, const char* name) {
        return w.findChild<ui::CheckList*>(QString::fromLatin1(name));
    }
};

TEST_F(DefOptionsTest, AnAdministratorEditsAnotherUserAndEveryCodeIsWritten) {
    TfrmDefOptions w;
    EXPECT_EQ(w.userId(), 1);
    EXPECT_EQ(edit(w, "edtUser")->text(), QStringLiteral("Admin"));
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(w.pages()->isTabVisible(page));

    // The users' list hands over the clerk: his settings are shown.
    ui::setTag(&w, 7);
    // The window passes its own Tag on as the owner; 7 is an arbitrary value that makes this
    // visible in the recorded call.
    w.btnSelUserClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, spr::User);
    EXPECT_EQ(asked[0].mode, 1);
    EXPECT_EQ(asked[0].control, edit(w, "edtUser"));
    EXPECT_EQ(asked[0].owner, 7);
    deliver(edit(w, "edtUser"), clerk, QStringLiteral("Кладовщик"));
    EXPECT_EQ(w.userId(), clerk);
    EXPECT_EQ(edit(w, "leSkladReal")->text(), QStringLiteral("Магазин"));
    EXPECT_EQ(ui::tagOf(edit(w, "leSkladReal")), shop);
    EXPECT_EQ(edit(w, "leSkladPost")->text(), QString());
    EXPECT_EQ(w.findChild<QComboBox*>("cbEditCenReal")->currentIndex(), 1);
    EXPECT_TRUE(w.findChild<QCheckBox*>("cbFreeQ")->isChecked());
    // The first item stands for 32 and each next one for half as much, down to 1 for the sixth.
    // The stored 16 + 4 therefore ticks the second and the fourth, and 32 in the reports list
    // ticks only the first.
    EXPECT_EQ(list(w, "cbDocReal")->flags(), (std::vector<bool>{false, true, false, true, false, false}));
    EXPECT_EQ(list(w, "cbReport")->flags(), (std::vector<bool>{true, false, false, false, false, false}));

    // Elements come from their pickers; price types from the list picker.
    w.pickerButton(defopt::SkladPrichod)->click();
    EXPECT_EQ(asked.back().kind, spr::Sklad);
    EXPECT_EQ(asked.back().control, edit(w, "leSkladPost"));
    deliver(edit(w, "leSkladPost"), sklad, QStringLiteral("Склад"));
    w.pickerButton(defopt::KontraPrichod)->click();
    EXPECT_EQ(asked.back().kind, spr::Kontra);
    deliver(edit(w, "leKAPost"), supplier, QStringLiteral("Поставщик"));
    w.pickerButton(defopt::ProectRaschod)->click();
    EXPECT_EQ(asked.back().kind, spr::Proect);
    deliver(edit(w, "leProectReal"), project, QStringLiteral("Основной"));
    // Unlike the other pickers this one returns its choice at once, so the edit is filled during
    // the click and no deliver() is needed.
    shell::registerListPicker([&](int kind, int, QWidget*) -> std::optional<shell::ListChoice> {
        EXPECT_EQ(kind, listkind::TypeCena);
        return shell::ListChoice{retail, QStringLiteral("Розница")};
    });
    w.findChild<QToolButton*>("SpeedButton2")->click();
    EXPECT_EQ(edit(w, "leTypeCenReal")->text(), QStringLiteral("Розница"));

    w.findChild<QComboBox*>("cbEditCenReal")->setCurrentIndex(0);
    list(w, "cbReport")->setFlags({true, true, false, false, false, true});
    w.findChild<QCheckBox*>("cbDisablePribCalc")->setChecked(true);
    w.findChild<QCheckBox*>("cbEnPrnNoProvDOC")->setChecked(true);
    list(w, "cbDocPost")->setFlags({true, false, false, false, false, true});
    // A list of two items still counts from 32 downwards, so ticking only the second is stored as
    // 16, not as 1.
    list(w, "cbDocSakaz")->setFlags({false, true});
    // All six items together make 32 + 16 + 8 + 4 + 2 + 1 = 63.
    list(w, "cbDocVozwratPok")->setAll(true);
    w.findChild<QPushButton*>("btnSave")->click();

    EXPECT_EQ(stored(clerk, defopt::SkladPrichod), sklad);
    EXPECT_EQ(stored(clerk, defopt::SkladRaschod), shop);
    EXPECT_EQ(stored(clerk, defopt::KontraPrichod), supplier);
    // A field left empty is written as 0 rather than skipped, so every code has a row after
    // saving.
    EXPECT_EQ(stored(clerk, defopt::ProectPrichod), 0);
    EXPECT_EQ(stored(clerk, defopt::ProectRaschod), project);
    EXPECT_EQ(stored(clerk, defopt::TypeCenaPrichod), 0);
    EXPECT_EQ(stored(clerk, defopt::TypeCenaRaschod), retail);
    EXPECT_EQ(stored(clerk, defopt::KontraRaschod), 0);
    EXPECT_EQ(stored(clerk, defopt::ChangeSalePrice), 0);
    EXPECT_EQ(stored(clerk, defopt::RightsReports), 32 + 16 + 1);
    EXPECT_EQ(stored(clerk, defopt::NoProfitCalc), 1);
    EXPECT_EQ(stored(clerk, defopt::NoFreeQuery), 1);
    EXPECT_EQ(stored(clerk, defopt::NoChangingQuery), 0);
    EXPECT_EQ(stored(clerk, defopt::PrintUnposted), 1);
    EXPECT_EQ(stored(clerk, defopt::RightsPrichod), 32 + 1);
    // Nobody touched this list, so the value must survive loading into ticks and saving back
    // unchanged.
    EXPECT_EQ(stored(clerk, defopt::RightsRaschod), 16 + 4);
    EXPECT_EQ(stored(clerk, defopt::RightsSakaz), 16);
    EXPECT_EQ(stored(clerk, defopt::RightsVozwrat), 63);
    // One row for each of the 18 codes checked above: the five rows stored beforehand were
    // replaced, not doubled.
    EXPECT_EQ(rowCount("tDefOptions", QStringLiteral("Id_user=%1").arg(clerk)), 18);
    EXPECT_EQ(rowCount("tDefOptions", QStringLiteral("Id_user=1 AND Kod_Element=%1").arg(defopt::SkladPrichod)), 0)
        << "the administrator's own rows are untouched";

    // The rights reach the clerk at his next start.
    EXPECT_TRUE(hook.shown().empty());
    // The hint about restarting comes on closing, not on saving, which is why nothing had been
    // shown up to here.
    w.close();
    EXPECT_EQ(hook.texts(), QStringList{QStringLiteral("Для вступления некоторых изменений,\rтребуется перезагрузить "
                                                       "программу!")});
}

TEST_F(DefOptionsTest, AnOrdinaryUserSeesAndSavesOnlyHisOwnDefaults) {
    // Must be set before the window is built, because the window takes its user and the pages it
    // shows from there.
    gUser = TUser{clerk, QStringLiteral("Кладовщик"), 2, QString()};
    TfrmDefOptions w;
    // Child widgets of a window that was never shown report themselves invisible, so without this
    // the two checks on the user edit and its button would pass for nothing.
    w.show();
    EXPECT_EQ(w.userId(), clerk);
    EXPECT_FALSE(edit(w, "edtUser")->isVisible());
    EXPECT_FALSE(w.findChild<QToolButton*>("btnSelUser")->isVisible());
    EXPECT_TRUE(w.pages()->isTabVisible(0));
    EXPECT_FALSE(w.pages()->isTabVisible(1));
    EXPECT_FALSE(w.pages()->isTabVisible(2));
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    EXPECT_EQ(edit(w, "leSkladReal")->text(), QStringLiteral("Магазин"));

    // Whatever reaches the hidden pages (a language file, a plug-in) does not
    // become his rights; another user's Tag in the user edit is not his either.
    list(w, "cbDocReal")->setAll(true);
    w.findChild<QCheckBox*>("cbFreeQ")->setChecked(false);
    // The hidden button's handler is called directly and still must not open the list of users.
    w.btnSelUserClick();
    EXPECT_TRUE(asked.empty());
    deliver(edit(w, "leSkladPost"), sklad, QStringLiteral("Склад"));
    w.btnSaveClick();
    EXPECT_EQ(stored(clerk, defopt::SkladPrichod), sklad);
    // Still 20 although every box was ticked, which would have given 63: for an ordinary user,
    // saving leaves the rights and restrictions as they were stored.
    EXPECT_EQ(stored(clerk, defopt::RightsRaschod), 16 + 4);
    EXPECT_EQ(stored(clerk, defopt::NoFreeQuery), 1);
    // No row at all for the administrator: the save went to the clerk alone.
    EXPECT_EQ(stored(1, defopt::SkladPrichod), -1);
}

TEST_F(DefOptionsTest, ClosingWithoutSavingSaysNothing) {
    {
        // The inner block also destroys the window before the check, so a message shown from its
        // destructor would be caught as well. The hint depends on a save having been made.
        TfrmDefOptions w;
        w.close();
    }
    EXPECT_TRUE(hook.shown().empty());
}

} // namespace
} // namespace lv::test
