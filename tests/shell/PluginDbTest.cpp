// A plug-in module's statements go through the host's database layer on
// either engine; on the file the Qt connection a module gets reads only.
#include "core/plugins/PlugIn.h"

#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/MessageHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace lv {
namespace {

class PluginDb : public test::DbTest {
protected:
    void SetUp() override {
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/SamplePlugin.plu");
        ASSERT_TRUE(QFile::copy(built, folder.path() + QStringLiteral("SamplePlugin.plu")));
    }
    test::MessageHook hook;
};

TEST_F(PluginDb, AModuleReadsAndWritesThroughTheHostsStatements) {
    TPlugIn module(QStringLiteral("SamplePlugin.plu"), folder.path());
    ASSERT_TRUE(module.Load());
    QLibrary same(folder.path() + QStringLiteral("SamplePlugin.plu"));
    const auto run = reinterpret_cast<void (*)()>(same.resolve("ProcWriteAndRead"));
    ASSERT_NE(run, nullptr);
    hook.clear();
    run();
    // Written once, read back with the columns as the table spells them,
    // NULL as NULL; a failing statement gives its text.
    EXPECT_EQ(hook.texts(),
              QStringList({QStringLiteral("name=Склад модуля|koment=-"), QStringLiteral("failed: text")}));
    EXPECT_EQ(test::rowCount(QStringLiteral("tSklad"), QStringLiteral("name='Склад модуля'")), 1);
    module.Unload();
}

TEST_F(PluginDb, TheModulesQtConnectionOnTheFileOnlyReads) {
    TPlugIn module(QStringLiteral("SamplePlugin.plu"), folder.path());
    ASSERT_TRUE(module.Load());
    QLibrary same(folder.path() + QStringLiteral("SamplePlugin.plu"));
    const auto info = reinterpret_cast<const char* (*)()>(same.resolve("SampleInitInfo"));
    ASSERT_NE(info, nullptr);
    const QStringList parts = QString::fromUtf8(info()).split(QLatin1Char('|'));
    if (test::onServer()) {
        // No Qt connection on a server: the host's statements serve.
        EXPECT_TRUE(parts.contains(QStringLiteral("no qt connection")));
        return;
    }
    const QString name = parts.last();
    QSqlDatabase qt = QSqlDatabase::database(name, false);
    ASSERT_TRUE(qt.isOpen()) << name.toStdString();
    QSqlQuery read(qt);
    EXPECT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM tSklad")) && read.next());
    QSqlQuery write(qt);
    EXPECT_FALSE(write.exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('в обход')")));
    EXPECT_EQ(test::rowCount(QStringLiteral("tSklad"), QStringLiteral("name='в обход'")), 0);
    module.Unload();
}

} // namespace
} // namespace lv
