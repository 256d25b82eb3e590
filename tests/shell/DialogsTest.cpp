/*
 * Drives the period, folder and about dialogs through their child widgets, found by object name,
 * and checks what a caller reads back afterwards. The period and folder tests set a starting
 * value, act on a control, then compare both the visible fields and the returned value. Answers to
 * the folder name prompt are handed to the message hook before the prompt opens. The about box
 * takes the last part of its version from the test database.
 */
#include "shell/AboutBox.h"
#include "shell/FormChanDir.h"
#include "shell/FrmPeriod.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

// Midnight of the given day. Whole QDateTime values are compared, so a time of day left in the
// dialog's result would fail the test.
QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

struct PeriodCase {
    const char* combo; // cbMount or cbKvart
    const char* spin;  // its year
    // Zero-based row of the combo: 2 in cbKvart is the third quarter, 1 July to 30 September, and
    // 1 in cbMount is February.
    int index;
    int year;
    QDate first;
    QDate last;
};

TEST(PeriodDialogTest, MonthAndQuarterSetTheDates) {
    const PeriodCase cases[] = {
        {"cbKvart", "cbYarK", 2, 2026, QDate(2026, 7, 1), QDate(2026, 9, 30)},
        {"cbKvart", "cbYarK", 0, 2025, QDate(2025, 1, 1), QDate(2025, 3, 31)},
        {"cbKvart", "cbYarK", 3, 2025, QDate(2025, 10, 1), QDate(2025, 12, 31)},
        {"cbMount", "seYarM", 1, 2028, QDate(2028, 2, 1), QDate(2028, 2, 29)},
        {"cbMount", "seYarM", 1, 2027, QDate(2027, 2, 1), QDate(2027, 2, 28)},
        {"cbMount", "seYarM", 11, 2026, QDate(2026, 12, 1), QDate(2026, 12, 31)},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(std::string(c.combo) + " " + std::to_string(c.year));
        TfrmPeriod dlg;
        // The starting period lies in 2020, outside every expected range, so dates left unchanged
        // cannot pass.
        dlg.SetPeriod(day(2020, 5, 5), day(2020, 5, 6));
        // The year goes in before the combo is used, so the dates must come from both: index 1
        // ends on 29 February with 2028 and on 28 February with 2027.
        dlg.findChild<QSpinBox*>(c.spin)->setValue(c.year);
        auto* combo = dlg.findChild<QComboBox*>(c.combo);
        combo->setCurrentIndex(c.index);
        // Qt emits activated only for a choice made by the user, so after setCurrentIndex the test
        // has to emit it itself.
        emit combo->activated(c.index);
        EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpFirst")->date(), c.first);
        EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpEnd")->date(), c.last);
        dlg.findChild<QPushButton*>("btnOk")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.DateBegin(), QDateTime(c.first, QTime(0, 0)));
        EXPECT_EQ(dlg.DateEnd(), QDateTime(c.last, QTime(0, 0)));
    }
}

TEST(PeriodDialogTest, PresetShortYearAndCancel) {
    TfrmPeriod dlg;
    EXPECT_EQ(dlg.windowTitle(), "Выбор периода отбора");
    // The 10:30 shows that cancelling gives back the exact value passed in; the accepted periods
    // above come back at midnight.
    const QDateTime begin(QDate(2024, 11, 3), QTime(10, 30));
    dlg.SetPeriod(begin, day(2024, 11, 20));
    EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpFirst")->date(), QDate(2024, 11, 3));
    EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpEnd")->date(), QDate(2024, 11, 20));
    EXPECT_EQ(dlg.findChild<QComboBox*>("cbMount")->currentText(), "Ноябрь");
    EXPECT_EQ(dlg.findChild<QSpinBox*>("seYarM")->value(), 2024);
    EXPECT_EQ(dlg.findChild<QSpinBox*>("cbYarK")->value(), 2024);

    // A year being typed changes nothing until it has four digits.
    auto* year = dlg.findChild<QSpinBox*>("seYarM")->findChild<QLineEdit*>();
    // Typing goes through the spin box's inner line edit because setValue would skip the
    // half-typed state. The selected 2024 is replaced by 20, and 26 then lands behind it to make
    // 2026.
    year->selectAll();
    year->insert("20");
    EXPECT_EQ(dlg.findChild<QSpinBox*>("seYarM")->value(), 20);
    EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpFirst")->date(), QDate(2024, 11, 3));
    year->insert("26");
    EXPECT_EQ(dlg.findChild<QDateTimeEdit*>("dtpFirst")->date(), QDate(2026, 11, 1));

    dlg.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.DateBegin(), begin) << "cancelling leaves the caller's period";
    EXPECT_EQ(dlg.DateEnd(), day(2024, 11, 20));
}

TEST(FolderDialogTest, CreatesAndChoosesFolders) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Архив");
    test::MessageHook hook;
    TFormChanDir dlg;
    EXPECT_EQ(dlg.windowTitle(), "Выбор каталога");
    // The slash at the end is dropped in listFolder(), while folder() adds one to the chosen path
    // at the end of the test.
    dlg.setFolder(dir.path() + "/");
    dlg.show();
    EXPECT_EQ(dlg.listFolder(), dir.path());

    hook.answerInput(QString("Архив"));
    dlg.ButNewDirClick();
    EXPECT_EQ(hook.last(), "Такая папка уже существует");

    hook.answerInput(QString(""));
    dlg.ButNewDirClick();
    EXPECT_EQ(hook.last(), "Укажите название папки");

    hook.clear();
    // A null answer is a cancelled prompt. Unlike the empty name above it brings no complaint, so
    // the prompt itself is the only text recorded.
    hook.answerInput(std::nullopt);
    dlg.ButNewDirClick();
    EXPECT_EQ(hook.texts(), QStringList{"Создание новой папки|Введите название папки:"});

    hook.answerInput(QString("Копии 2026"));
    dlg.ButNewDirClick();
    EXPECT_TRUE(QDir(dir.path() + "/Копии 2026").exists());
    EXPECT_EQ(dlg.listFolder(), dir.path() + "/Копии 2026");

    dlg.findChild<QPushButton*>("ButOk")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.folder(), dir.path() + "/Копии 2026/");
}

TEST(AboutBoxTest, VersionEndsInTheStructureVersion) {
    test::TestProgramFolder folder;
    {
        TAboutBox box;
        EXPECT_EQ(box.windowTitle(), "О программе");
        EXPECT_EQ(box.versionText(), QStringLiteral("v.2.2.9.%1").arg(db::schema::kVersion));
    }
    // Without this row the last part of the version becomes 0 and the rest stays. A second box is
    // built to read the changed table.
    db::exec("DELETE FROM tParApl WHERE ParKod=100");
    TAboutBox box;
    EXPECT_EQ(box.versionText(), "v.2.2.9.0");
}

TEST(FormChanDir, OpensOutDownToTheFolderItStartsAt) {
    QTemporaryDir dir;
    const QString deep = dir.path() + "/Архив/2026/Копии";
    ASSERT_TRUE(QDir().mkpath(deep));
    TFormChanDir dlg;
    dlg.setFolder(deep);
    dlg.show();
    auto* tree = dlg.findChild<QTreeView*>("DirectoryListBox1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    // The folders are read in the background; the tree opens out as they come.
    for (int i = 0; i < 200 && model->rowCount(model->index(dir.path() + "/Архив/2026")) == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The model now lists the deepest level, but the tree may still have to react to it, so a few
    // more rounds run before the selection is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(model->filePath(tree->currentIndex()), deep);
    // One collapsed ancestor would be enough to hide the folder, so each level up to the root is
    // tested.
    for (QModelIndex p = tree->currentIndex().parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(tree->isExpanded(p)) << model->filePath(p).toStdString();
    EXPECT_TRUE(tree->visualRect(tree->currentIndex()).isValid()) << "the folder is in view";
}

} // namespace
