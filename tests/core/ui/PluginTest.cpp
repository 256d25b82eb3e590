// Plug-in modules: the sample modules built from tests/plugins are copied
// into a temporary program folder and loaded as the main window loads them.
#include "core/ui/PluginHost.h"

#include "core/util/IniFile.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace lv {
namespace {

using ui::PluginHost;

// Each test gets a fresh folder, message hook and menu bar. The tests create their PluginHost
// locally, so it is destroyed before these members and can still reach them while it shuts down.
class PluginTest : public ::testing::Test {
protected:
    // File names are appended to folder.path() without a separator, so that path has to end with a
    // slash.
    void SetUp() override {
        const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
        for (const QString& f : built.entryList({QStringLiteral("*.plu")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(built.filePath(f), folder.path() + f)) << f.toStdString();
        // With no built modules the loop above would pass without copying anything, so one module
        // is checked by name.
        ASSERT_TRUE(QFile::exists(folder.path() + QStringLiteral("SamplePlugin.plu")));
    }

    // Captions of the module menus in the menu bar, and of their items.
    QStringList menuTexts() const {
        QStringList out;
        // A top menu gives its bare caption; an item gives an indented line such as "  N_PI_1_3
        // Всем tag=3". The order is that of the menu bar, so comparisons also check the order of
        // items.
        for (QAction* top : bar.actions()) {
            out << top->text();
            if (QMenu* m = top->menu())
                for (QAction* a : m->actions())
                    out << QStringLiteral("  %1 %2 tag=%3")
                               .arg(a->objectName(), a->text())
                               .arg(a->property("Tag").toInt());
        }
        return out;
    }

    // findChild() searches the whole tree under the bar, so it finds items inside module menus,
    // and it returns null once an item has been deleted.
    QAction* item(const QString& name) const { return bar.findChild<QAction*>(name); }

    test::TestProgramFolder folder;
    test::MessageHook hook;
    QMenuBar bar;
};

// One user level with the item lines expected for it, written as menuTexts() returns them. A lower
// number allows more: level 0 sees six items, level 1 five and level 2 four.
struct LevelCase {
    int level;
    QStringList items;
};

// PluginTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PluginMenuByLevel : public PluginTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PluginMenuByLevel, ShowsTheItemsTheUsersLevelAllows) {
    TUser user;
    user.ID = 7;
    user.Login = QStringLiteral("Петров");
    user.Level = GetParam().level;
    PluginHost host;
    // setList() only names the modules and their folder; load() then starts them and builds the
    // menus, so the list has to come first.
    host.setList({QStringLiteral("SamplePlugin.plu")}, folder.path());
    host.load(&bar, user);

    QStringList expected{QStringLiteral("Пример")};
    expected << GetParam().items;
    EXPECT_EQ(menuTexts(), expected);
    EXPECT_EQ(bar.actions().value(0)->property("Tag").toInt(), 100);
    EXPECT_TRUE(hook.texts().isEmpty());
}

// Items 3 and 4 share tag 3 on purpose: both must be shown, and the tag decides which procedure
// runs. The suffix function names the cases level0 to level2, so the levels must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Levels, PluginMenuByLevel,
    ::testing::Values(LevelCase{0,
                                {"  N_PI_1_1 Только администратору tag=1", "  N_PI_1_2 Опытному пользователю tag=2",
                                 "  N_PI_1_3 Всем tag=3", "  N_PI_1_4 Всем, тот же тег tag=3",
                                 "  N_PI_1_5 Без процедуры tag=5", "  N_PI_1_6 Сбой tag=6"}},
                      LevelCase{1,
                                {"  N_PI_1_2 Опытному пользователю tag=2", "  N_PI_1_3 Всем tag=3",
                                 "  N_PI_1_4 Всем, тот же тег tag=3", "  N_PI_1_5 Без процедуры tag=5",
                                 "  N_PI_1_6 Сбой tag=6"}},
                      LevelCase{2,
                                {"  N_PI_1_3 Всем tag=3", "  N_PI_1_4 Всем, тот же тег tag=3",
                                 "  N_PI_1_5 Без процедуры tag=5", "  N_PI_1_6 Сбой tag=6"}}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return "level" + std::to_string(i.param.level); });

TEST_F(PluginTest, ModuleGetsTheUserTheConnectionAndTheProgram) {
    TUser user;
    user.ID = 7;
    user.Login = QStringLiteral("Петров");
    user.Level = 1;
    user.FullName = QStringLiteral("Петров Петр");
    PluginHost host;
    host.setList({QStringLiteral("SamplePlugin.plu")}, folder.path());
    host.load(&bar, user);
    const TPlugIn& m = *host.modules().at(0);
    ASSERT_TRUE(m.isLoaded());
    EXPECT_EQ(m.GetModuleName(), QStringLiteral("Пример модуля"));
    EXPECT_EQ(m.GetNotes(), (QStringList{QStringLiteral("Первая строка"), QStringLiteral("Вторая строка")}));
    // The parts are joined with a carriage return alone, not a line feed, and the file name stands
    // between two dashed rules.
    EXPECT_EQ(m.description(), QStringLiteral("Пример модуля\r---------------------\rИмя файла: SamplePlugin.plu\r"
                                              "---------------------\rПервая строка\rВторая строка"));

    // Opening a library that is already loaded gives the same instance, so SampleInitInfo() can
    // report what the module received when the host started it.
    QLibrary lib(folder.path() + QStringLiteral("SamplePlugin.plu"));
    auto info = reinterpret_cast<const char* (*)()>(lib.resolve("SampleInitInfo"));
    ASSERT_NE(info, nullptr);
    // The login goes over in the single-byte code page of the record.
    const QByteArray login = encodeCp1251(QStringLiteral("Петров"));
    // The fourth field is the length of the full name in bytes, not the name: "Петров Петр" gives
    // 11 in the single-byte code page, where UTF-8 would give 21.
    const QByteArray expected = "7|" + login + "|1|" + QByteArray::number(encodeCp1251(user.FullName).size()) +
                                "|app|" + folder.dbPath().toUtf8() + "|" + folder.path().toUtf8();
    // Then where the database is and the name of the module's read-only Qt connection.
    EXPECT_TRUE(QByteArray(info()).startsWith(expected + "|" + folder.dbPath().toUtf8() + "|lv_conn_")) << info();
    // This drops the test's own reference; the library stays loaded as long as the host has it
    // open.
    lib.unload();
}

TEST_F(PluginTest, MenuItemsCallTheirProceduresAndAFailingOneUnloadsTheModule) {
    PluginHost host;
    host.setList({QStringLiteral("SamplePlugin.plu")}, folder.path());
    host.load(&bar);

    item(QStringLiteral("N_PI_1_3"))->trigger();
    // Same tag: the procedure of the first item with it.
    item(QStringLiteral("N_PI_1_4"))->trigger();
    // This item has no procedure behind it. That is only reported, and the module stays loaded, as
    // the two calls after it show.
    item(QStringLiteral("N_PI_1_5"))->trigger();
    host.modules().at(0)->ShowAbout();
    host.modules().at(0)->ShowParams();
    EXPECT_EQ(hook.texts(), (QStringList{QStringLiteral("ProcAll"), QStringLiteral("ProcAll"),
                                         QStringLiteral("Не обнаружена процедура!"), QStringLiteral("AboutBox"),
                                         QStringLiteral("ParamProc")}));
    // Emptied so that the next comparison holds only what the failing item causes.
    hook.clear();

    // The failing procedure is reported first, then the module's CloseDLL still runs before the
    // module is unloaded and its menu leaves the bar.
    item(QStringLiteral("N_PI_1_6"))->trigger();
    EXPECT_EQ(hook.texts(), (QStringList{QStringLiteral("Ошибка загрузки процедуры!"), QStringLiteral("CloseDLL")}));
    EXPECT_FALSE(host.modules().at(0)->isLoaded());
    EXPECT_TRUE(bar.actions().isEmpty());
    // Objects released with deleteLater() go away only when their deferred events are handled. No
    // event loop runs here, so the events are delivered by hand before the item is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item(QStringLiteral("N_PI_1_3")), nullptr);
    // The holder stays listed for the settings file.
    EXPECT_EQ(host.fileNames(), QStringList{QStringLiteral("SamplePlugin.plu")});
}

TEST_F(PluginTest, ModulesThatCannotStartAreReportedAndTheOthersLoad) {
    QFile broken(folder.path() + QStringLiteral("Broken.plu"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object");
    // Closing flushes the text to disk, so the loader finds a file that exists but is no library,
    // which is a different case from a missing one.
    broken.close();

    PluginHost host;
    host.setList({QStringLiteral("Broken.plu"), QStringLiteral("SampleNoInit.plu"), QStringLiteral("SampleNoNotes.plu"),
                  QStringLiteral("SampleDeclines.plu"), QStringLiteral("SampleMenuThrows.plu")},
                 folder.path());
    host.load(&bar);
    // Five modules give six messages: one load error, three initialisation errors and two CloseDLL
    // calls. SampleDeclines.plu is named in no error, yet it ends up unloaded like the others.
    EXPECT_EQ(hook.texts(), (QStringList{
                                QStringLiteral("Ошибка при загрузки модуля:\rBroken.plu"),
                                QStringLiteral("Ошибка инициализации в модуле:\rSampleNoInit.plu"),
                                QStringLiteral("Ошибка инициализации в модуле:\rSampleNoNotes.plu"),
                                QStringLiteral("CloseDLL"),
                                QStringLiteral("Ошибка инициализации в модуле:\rSampleMenuThrows.plu"),
                                QStringLiteral("CloseDLL"),
                            }));
    for (const auto& m : host.modules()) {
        EXPECT_FALSE(m->isLoaded()) << m->GetFileName().toStdString();
        EXPECT_FALSE(m->hasMenu()) << m->GetFileName().toStdString();
    }
    EXPECT_TRUE(bar.actions().isEmpty());
    // Modules that failed keep their places in the list, so the settings file would still name all
    // five.
    EXPECT_EQ(host.fileNames().size(), 5);

    // The program goes on: a good module added afterwards works.
    hook.clear();
    // The five failed modules fill the list, so the limit is reached: addModule() returns null and
    // reports it before this module is started.
    TPlugIn* good = host.addModule(QStringLiteral("SamplePlugin.plu"), &bar);
    EXPECT_EQ(good, nullptr);
    EXPECT_EQ(hook.texts(), QStringList{QStringLiteral("Можно подключить не более 5 модулей!")});
}

TEST_F(PluginTest, ModuleWithoutMenuKeepsItsNameAndNotes) {
    PluginHost host;
    host.setList({QStringLiteral("SampleNoMenuNoClose.plu")}, folder.path());
    host.load(&bar);
    // The reference is used again after unloadAll(), which is possible because unloading keeps the
    // holder in the list.
    const TPlugIn& m = *host.modules().at(0);
    EXPECT_TRUE(m.isLoaded());
    EXPECT_FALSE(m.hasMenu());
    EXPECT_EQ(m.GetModuleName(), QStringLiteral("Пример модуля"));
    EXPECT_EQ(m.GetNotes().size(), 2);
    EXPECT_FALSE(m.hasAbout());
    EXPECT_TRUE(bar.actions().isEmpty());
    // A missing menu or about box is no error at load time; nothing is reported until something
    // asks for the absent procedure.
    EXPECT_TRUE(hook.texts().isEmpty());

    host.modules().at(0)->ShowAbout();
    // Without a CloseDLL procedure the host reports its absence but unloads the module all the
    // same.
    host.unloadAll();
    EXPECT_EQ(hook.texts(), (QStringList{QStringLiteral("Не обнаружена процедура!"),
                                         QStringLiteral("Не найдена процедура \"CloseDLL\" в модуле: "
                                                        "SampleNoMenuNoClose.plu")}));
    EXPECT_FALSE(m.isLoaded());
}

TEST_F(PluginTest, UnloadAllStopsEveryModuleInListOrderAndKeepsTheList) {
    // The copy has the same contents under another file name, so the host treats it as a module of
    // its own.
    ASSERT_TRUE(
        QFile::copy(folder.path() + QStringLiteral("SamplePlugin.plu"), folder.path() + QStringLiteral("Second.plu")));
    PluginHost host;
    host.setList({QStringLiteral("SamplePlugin.plu"), QStringLiteral("Second.plu")}, folder.path());
    host.load(&bar);
    ASSERT_EQ(bar.actions().size(), 2);
    // The first number in an item name is the module's place in the list and the second the
    // item's, so equal modules get distinct names: N_PI_1_3 and N_PI_2_3.
    EXPECT_NE(item(QStringLiteral("N_PI_2_3")), nullptr);
    EXPECT_EQ(host.menuOf(host.modules().at(1).get())->objectName(), QStringLiteral("N_PI_2"));

    host.unloadAll();
    EXPECT_EQ(hook.texts(), (QStringList{QStringLiteral("CloseDLL"), QStringLiteral("CloseDLL")}));
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_EQ(host.fileNames(), (QStringList{QStringLiteral("SamplePlugin.plu"), QStringLiteral("Second.plu")}));
}

TEST_F(PluginTest, ListedTwiceLoadsOnceAndTheListIsWrittenBackWithoutStaleKeys) {
    const QString longName = QStringLiteral("Модуль_с_очень_длинным_именем_файла_номер_45.plu");
    // Guards the test data: the name must stay longer than 40 characters to show that long names
    // survive reading and writing.
    ASSERT_GT(longName.size(), 40);
    ASSERT_TRUE(QFile::copy(folder.path() + QStringLiteral("SamplePlugin.plu"), folder.path() + longName));

    IniFile ini(folder.path() + QStringLiteral("AplConf.ini"));
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_1"), QStringLiteral("SamplePlugin.plu"));
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_2"), QStringLiteral("Missing.plu"));
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_3"), QStringLiteral("./SamplePlugin.plu"));
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_4"), longName);
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_5"), QStringLiteral("SamplePlugin.plu"));
    ini.writeString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_6"), QStringLiteral("SampleNoInit.plu"));

    // Of the six keys two names remain. Missing.plu has no file, "./SamplePlugin.plu" and PlugIn_5
    // repeat the first module, and PlugIn_6 is not taken although only two names were accepted.
    const QStringList listed = readPlugInList(ini, folder.path());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("SamplePlugin.plu"), longName}));

    PluginHost host;
    // The host drops repeats on its own as well, without help from readPlugInList(): three names
    // give two modules.
    host.setList({QStringLiteral("SamplePlugin.plu"), QStringLiteral("SamplePlugin.plu"), longName}, folder.path());
    host.load(&bar);
    EXPECT_EQ(host.modules().size(), 2u);
    EXPECT_EQ(bar.actions().size(), 2);
    EXPECT_TRUE(host.modules().at(1)->isLoaded());

    // Names are numbered afresh from 1, so the long name moves from PlugIn_4 to PlugIn_2 and the
    // keys PlugIn_3 to PlugIn_6 must disappear.
    writePlugInList(ini, host.fileNames());
    EXPECT_EQ(ini.keys(QStringLiteral("PlugInList")),
              (QStringList{QStringLiteral("PlugIn_1"), QStringLiteral("PlugIn_2")}));
    EXPECT_EQ(ini.readString(QStringLiteral("PlugInList"), QStringLiteral("PlugIn_2"), QString()), longName);
    // An empty list has to clear the section too, or modules removed by the user would return at
    // the next start.
    writePlugInList(ini, {});
    EXPECT_TRUE(ini.keys(QStringLiteral("PlugInList")).isEmpty());
}

TEST_F(PluginTest, ModuleAddedFromTheParametersWindowStartsAtOnce) {
    PluginHost host;
    // The list is empty, but the call still gives the host its program folder.
    host.setList({}, folder.path());
    // The hook answers the file dialog in place of a user. The answer serves one dialog, so the
    // last addFromDialog() below behaves as cancelled.
    hook.answerFile(folder.path() + QStringLiteral("SamplePlugin.plu"));
    TPlugIn* m = host.addFromDialog(&bar);
    ASSERT_NE(m, nullptr);
    // The dialog returned a full path, but a module in the program folder is kept by its bare file
    // name, the form the settings list uses.
    EXPECT_EQ(m->GetFileName(), QStringLiteral("SamplePlugin.plu"));
    EXPECT_TRUE(m->isLoaded());
    EXPECT_EQ(bar.actions().size(), 1);
    // Chosen again: the module is already there.
    EXPECT_EQ(host.addModule(folder.path() + QStringLiteral("SamplePlugin.plu"), &bar), m);
    EXPECT_EQ(host.modules().size(), 1u);
    // Cancelled dialog: nothing.
    EXPECT_EQ(host.addFromDialog(&bar), nullptr);
}

} // namespace
} // namespace lv
