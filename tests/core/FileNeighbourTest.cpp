// What the programs do to a database file as a whole (the exclusive claim,
// compaction, the backup, the copy onto a server) leaves every other
// connection on the file whole: each keeps its writes and the one log they
// share. Closing any descriptor of the file would drop every lock the process
// holds on it, SQLite's shared lock of the log mode among them; the next
// program to close would then take itself for the file's last user, copy and
// delete the log the first still writes, and the two would go on in two logs.
#include "core/db/Backup.h"
#include "core/db/Query.h"
#include "core/db/admin/ServerCopy.h"
#include "core/db/sqlite/Compaction.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace lv;

namespace {

// The log's identity on the disk: the same file while nobody deleted it.
ino_t logInode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &st) == 0 ? st.st_ino : 0;
}

int projects(db::Connection& c) {
    return test::rowCount(QStringLiteral("tProect"), {}, c);
}

void addProject(db::Connection& c) {
    db::exec(QStringLiteral("INSERT INTO tProect (name) VALUES (:pName)"), {{":pName", QStringLiteral("Своя")}}, c);
}

// Another program on the file (lv_dbholder) that writes when asked.
struct Neighbour {
    explicit Neighbour(const QString& path) : holder(QStringLiteral("write"), path) {}
    bool write() {
        holder.send("write");
        return holder.nextLine() == QLatin1String("wrote");
    }
    int count() {
        holder.send("count");
        return holder.nextLine().section(QLatin1Char(' '), 1).toInt();
    }
    test::DbHolder holder;
};

// The file, the folder beside it, and this program's own connection on the
// file (none where the operation runs in a program that has it closed).
struct Where {
    QString path;
    QString folder;
    db::Connection* own;
};

QString refusalOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const db::DbError& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

QString exclusiveClaim(const Where& w) {
    const db::FileClaim claim(w.path, db::OpenMode::Exclusive);
    return claim.held() ? QStringLiteral("ok") : QStringLiteral("refused");
}

QString exclusiveOpen(const Where& w) {
    return refusalOf([&] { db::openSeparate(w.path, db::OpenMode::Exclusive); });
}

QString compactionInPlace(const Where& w) {
    return db::CompactDatabase(w.path);
}

QString compactionIntoCopy(const Where& w) {
    return db::CompactDatabase(w.path, w.folder + QStringLiteral("/compacted.db"));
}

// The service's backup: the copy, then the file compacted in place.
QString backup(const Where& w) {
    const std::unique_ptr<db::Backup> b = db::backupOf(*w.own);
    const QString copied = b->copyTo(w.folder + QStringLiteral("/") + b->copyName());
    return copied == QLatin1String("ok") ? b->compactInPlace() : copied;
}

QString copyOntoServer(const Where& w) {
    const test::EmptyServerDatabase server;
    return refusalOf([&] { db::copyFileToServer(w.path, server.location()); });
}

// Each operation as the programs run it: by this program with the file open
// itself, or by one that has it closed (LorvaneDb's copy, a program asking
// for "Монопольно"), while another program has it open or alone.
struct Case {
    const char* name;
    QString (*run)(const Where&);
    bool ownConnection;
    bool neighbourMeanwhile;
    const char* answer; // the start of what the operation answers
    bool onServer;      // runs where the test server is: the copy onto it
};

const Case kCases[] = {
    {"ClaimBesideANeighbour", exclusiveClaim, true, true, "refused", false},
    {"ExclusiveOpenBesideANeighbour", exclusiveOpen, false, true, "Ошибка при доступе к базе данных!", false},
    {"CompactionInPlaceOfAnOpenFile", compactionInPlace, true, true, "База данных открыта!", false},
    {"CompactionInPlaceBesideANeighbour", compactionInPlace, false, true, "Ошибка при доступе к базе данных!", false},
    {"CompactionIntoACopy", compactionIntoCopy, true, false, "ok", false},
    {"CompactionIntoACopyBesideANeighbour", compactionIntoCopy, true, true, "ok", false},
    {"BackupBesideANeighbour", backup, true, true, "База данных открыта!", false},
    {"CopyOntoAServer", copyOntoServer, false, false, "ok", true},
    {"CopyOntoAServerBesideANeighbour", copyOntoServer, false, true, "Файл базы данных открыт другой программой", true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class FileNeighbour : public ::testing::TestWithParam<Case> {};

TEST_P(FileNeighbour, EveryConnectionKeepsItsWritesInTheOneLog) {
    const Case& c = GetParam();
    if (c.onServer)
        LV_SERVER_ONLY();
    else
        LV_FILE_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("basesklad.db"));
    test::copyDeliveredDatabase(path);
    int written = 0;
    std::unique_ptr<db::Connection> own;
    if (c.ownConnection) {
        own = db::openSeparate(path);
        written = projects(*own);
        addProject(*own);
        ++written;
    }
    {
        std::unique_ptr<Neighbour> during;
        if (c.neighbourMeanwhile) {
            during = std::make_unique<Neighbour>(path);
            ASSERT_TRUE(during->holder.ready()) << during->holder.firstLine().toStdString();
            if (!own)
                written = during->count();
            ASSERT_TRUE(during->write());
            ++written;
        }
        const ino_t log = logInode(path);
        const QString said = c.run({path, dir.path(), own.get()});
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.answer))) << said.toStdString();
        if (during) {
            ASSERT_TRUE(during->write());
            ++written;
        }
        if (own || during) {
            EXPECT_EQ(logInode(path), log) << "the log of the programs on the file was deleted";
        }
        // The neighbour closes here: while this program holds the file it is
        // not the last, and must leave the log alone.
    }
    const ino_t log = logInode(path);
    if (own) {
        EXPECT_NE(log, ino_t(0));
    }

    // One log: a program that comes now sees what the others wrote, and they
    // what it writes.
    {
        Neighbour after(path);
        ASSERT_TRUE(after.holder.ready()) << after.holder.firstLine().toStdString();
        if (!own && !c.neighbourMeanwhile)
            written = after.count();
        ASSERT_TRUE(after.write());
        ++written;
        if (own) {
            EXPECT_EQ(projects(*own), written);
            addProject(*own);
            ++written;
        }
        EXPECT_EQ(after.count(), written);
    }
    if (own) {
        EXPECT_EQ(logInode(path), log) << "the log of this program was deleted under it";
        own.reset();
    }
    EXPECT_EQ(projects(*db::openSeparate(path)), written);
}

INSTANTIATE_TEST_SUITE_P(Operations, FileNeighbour, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
