// Each engine's wing of the database layer (core/db/sqlite, core/db/pg) is
// reached through one door: the table of engines (core/db/Engines.cpp). Only
// the wing itself, that table, the room above both wings (core/db/admin),
// tests and benchmarks include a wing's headers; a window, a service, the
// layer's front or the other wing that did would depend on an engine again.
// The room stands above the layer: nothing of the layer outside it includes
// its headers, or the front and the wings would depend on both wings.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QStringList kWings = {QStringLiteral("core/db/sqlite/"), QStringLiteral("core/db/pg/")};
const QLatin1String kRoom("core/db/admin/");
const QLatin1String kLayer("core/db/");

// The wing a path (from the source root) lies in, empty for none.
QString wingOf(const QString& path) {
    for (const QString& wing : kWings)
        if (path.startsWith(wing))
            return wing;
    return {};
}

// Files that may include any wing's headers.
bool opensEveryWing(const QString& path) {
    return path == QLatin1String("core/db/Engines.cpp") || path.startsWith(kRoom) ||
           path.startsWith(QLatin1String("tests/")) || path.startsWith(QLatin1String("bench/"));
}

bool isSource(const QString& name) {
    static const QStringList kinds = {QStringLiteral(".cpp"), QStringLiteral(".h"),   QStringLiteral(".hpp"),
                                      QStringLiteral(".cc"),  QStringLiteral(".cxx"), QStringLiteral(".inl")};
    for (const QString& k : kinds)
        if (name.endsWith(k))
            return true;
    return false;
}

// The file an include names, from the source root: the one beside the
// including file when there is one (a quoted include), else as named from
// the root.
QString includedPath(const QDir& root, const QString& from, const QString& named, bool quoted) {
    if (quoted) {
        const QString beside = QDir::cleanPath(QFileInfo(from).path() + QLatin1Char('/') + named);
        if (!beside.startsWith(QLatin1String("../")) && QFileInfo::exists(root.filePath(beside)))
            return beside;
    }
    return QDir::cleanPath(named);
}

// Whether `path` may include `target` (both from the source root).
bool mayInclude(const QString& path, const QString& target) {
    const QString wing = wingOf(target);
    if (!wing.isEmpty())
        return wing == wingOf(path) || opensEveryWing(path);
    if (target.startsWith(kRoom))
        return path.startsWith(kRoom) || !path.startsWith(kLayer);
    return true;
}

// Every include of a wing's header by a file that may not include it, and of
// the room's by the layer below it, as "file:line: include", walking the
// sources under `rootPath` (build trees, those holding a CMakeCache.txt, and
// hidden folders left out).
QStringList wingIncludeFaults(const QString& rootPath) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^\">]+)[\">]"));
    const QDir root(rootPath);
    QStringList faults;
    std::vector<QString> folders{QString()};
    while (!folders.empty()) {
        const QString folder = folders.back();
        folders.pop_back();
        const QDir dir(root.filePath(folder));
        if (!folder.isEmpty() && dir.exists(QStringLiteral("CMakeCache.txt")))
            continue;
        const auto entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString path = folder.isEmpty() ? entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
            if (entry.isDir()) {
                if (!entry.fileName().startsWith(QLatin1Char('.')))
                    folders.push_back(path);
                continue;
            }
            if (!isSource(entry.fileName()))
                continue;
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            int line = 0;
            while (!file.atEnd()) {
                const QString text = QString::fromUtf8(file.readLine());
                ++line;
                const QRegularExpressionMatch m = include.match(text);
                if (!m.hasMatch())
                    continue;
                const QString target = includedPath(root, path, m.captured(2), m.captured(1) == QLatin1String("\""));
                if (!mayInclude(path, target))
                    faults << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(text.trimmed());
            }
        }
    }
    return faults;
}

TEST(WingIncludes, TheSourcesReachEachWingAndTheRoomOnlyThroughTheirDoors) {
    const QStringList faults = wingIncludeFaults(QStringLiteral(LV_SOURCE_DIR));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // The walk reached the sources: the table of engines includes both wings.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(LV_SOURCE_DIR "/core/db/Engines.cpp")));
}

// One file planted in a tree of its own beside the wings' headers, and
// whether its include is a fault.
struct Planted {
    const char* file;
    const char* text;
    bool fault;
};

const Planted kPlanted[] = {
    {"shell/DbBackup.cpp", "#include \"core/db/pg/PgConnection.h\"\n", true},
    {"programs/LorvaneDb/main.cpp", "#include <core/db/sqlite/SqliteConnection.h>\n", true},
    {"core/db/Database.h", "#pragma once\n  #  include \"core/db/sqlite/SqliteConnection.h\"\n", true},
    // Named from the including file's own folder.
    {"core/db/Database.cpp", "#include \"pg/PgConnection.h\"\n", true},
    {"core/db/sqlite/StatementGuardFile.cpp", "#include \"../pg/PgConnection.h\"\n", true},
    {"core/db/pg/ServerCopy.cpp", "#include \"core/db/sqlite/SqliteConnection.h\"\n", true},
    {"core/db/admin-tools/Copy.cpp", "#include \"core/db/pg/PgConnection.h\"\n", true},
    {"core/db/pg/PgStatement.cpp", "#include \"core/db/pg/PgConnection.h\"\n", false},
    {"core/db/sqlite/SqliteStatement.cpp", "#include \"SqliteConnection.h\"\n", false},
    {"core/db/Engines.cpp", "#include \"core/db/pg/PgConnection.h\"\n#include \"core/db/sqlite/SqliteConnection.h\"\n",
     false},
    {"core/db/admin/ServerCopy.cpp",
     "#include \"core/db/pg/PgConnection.h\"\n#include \"core/db/sqlite/SqliteConnection.h\"\n", false},
    {"tests/core/DbLayerTest.cpp", "#include \"core/db/pg/PgConnection.h\"\n", false},
    {"bench/Engines.cpp", "#include \"core/db/sqlite/SqliteConnection.h\"\n", false},
    // The room above the layer, included by the tools and not from below.
    {"programs/LorvaneDb/main.cpp", "#include \"core/db/admin/ServerCopy.h\"\n", false},
    {"core/upgrade/Upgrade.cpp", "#include \"core/db/admin/ServerRoles.h\"\n", false},
    {"core/db/admin/ServerRoles.cpp", "#include \"core/db/admin/ServerCopy.h\"\n", false},
    {"core/db/pg/StatementGuardServer.cpp", "#include \"core/db/admin/ServerRoles.h\"\n", true},
    {"core/db/Database.cpp", "#include \"admin/ServerCopy.h\"\n", true},
    {"core/db/Query.cpp", "#include \"core/db/Query.h\"\n#include \"core/db/pgsql.h\"\n", false},
    {"shell/Login.cpp", "// #include \"core/db/pg/PgConnection.h\"\nint x; // core/db/pg/PgConnection.h\n", false},
    {"shell/Notes.txt", "#include \"core/db/pg/PgConnection.h\"\n", false},
    // A build tree's generated sources (moc) include what they were made of.
    {"build/core/moc_PgConnection.cpp", "#include \"../../core/db/pg/PgConnection.h\"\n", false},
};

TEST(WingIncludes, APlantedIncludeIsFoundWhereverItStands) {
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(p.file);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QDir root(tree.path());
        const auto write = [&](const QString& path, const QByteArray& text) {
            ASSERT_TRUE(root.mkpath(QFileInfo(path).path()));
            QFile f(root.filePath(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("core/db/pg/PgConnection.h"), "#pragma once\n");
        write(QStringLiteral("core/db/sqlite/SqliteConnection.h"), "#pragma once\n");
        write(QStringLiteral("core/db/Query.h"), "#pragma once\n");
        write(QStringLiteral("core/db/admin/ServerCopy.h"), "#pragma once\n");
        write(QStringLiteral("build/CMakeCache.txt"), "");
        write(QString::fromUtf8(p.file), p.text);
        const QStringList faults = wingIncludeFaults(tree.path());
        EXPECT_EQ(faults.size(), p.fault ? 1 : 0) << faults.join(QLatin1Char('\n')).toStdString();
        if (p.fault && faults.size() == 1) {
            EXPECT_TRUE(faults.first().startsWith(QString::fromUtf8(p.file) + QLatin1Char(':')))
                << faults.first().toStdString();
        }
    }
}

} // namespace
