// Opens a database (shared or exclusive) and holds it until its standard
// input closes. Prints "ready" once open, or "failed: <text>".
//   lv_dbholder shared|exclusive <path or server location as db::Location::toText>
// With "group" it opens the database shared, prints "ready", and at the next
// line of its input starts a group posting of every date: "running" once the
// posting is under way (it then waits for one more line before it does the
// work), "ran" or "refused" when RunGroupPosting has returned.
//   lv_dbholder group <path>
// With "import" it opens the database shared, prints "ready", and imports the
// exchange file named by the next line of its input as the administrator
// would, printing "stored <n>" after each document of the file and
// "imported" at the end (a test kills it half-way).
//   lv_dbholder import <path>
// With "write" it opens the database shared, prints "ready", and at each line
// of its input writes: "write" adds a project and prints "wrote", "count"
// prints "count <n>", the projects it reads (a neighbour whose own writes,
// and the other program's, must stay in the one database).
//   lv_dbholder write <path>
#include "core/app/UserRights.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ImportDocs.h"
#include "core/posting/GroupPosting.h"
#include "core/work/WorkJob.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool waitForLine() {
    char buf[64];
    return std::fgets(buf, sizeof buf, stdin) != nullptr;
}

void groupPosting() {
    lv::setJobRunner([](lv::WorkJob& job, const QString& caption) {
        say("running");
        waitForLine();
        lv::runJobHeadless(job, caption);
    });
    if (!waitForLine())
        return;
    const bool ran =
        lv::RunGroupPosting(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
    say(ran ? "ran" : "refused");
}

void importFile() {
    char buf[4096];
    if (!std::fgets(buf, sizeof buf, stdin))
        return;
    const QString path = QString::fromUtf8(buf).trimmed();
    lv::gRightsPost.fill(true);
    lv::gRightsReal.fill(true);
    auto file = lv::exchange::openForImport(path);
    lv::exchange::ImportProgress progress;
    progress.position = [](int done) { say(("stored " + std::to_string(done)).c_str()); };
    progress.groupDocuments = 3; // killed between groups and inside one
    lv::exchange::importDocuments(*file, lv::exchange::fileChecksum(path), lv::db::current(), progress);
    say("imported");
}

void writeOnRequest() {
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
        const QByteArray line = QByteArray(buf).trimmed();
        if (line == "write") {
            lv::db::exec(QStringLiteral("INSERT INTO tProect (name) VALUES (:pName)"),
                         {{":pName", QStringLiteral("Сосед")}});
            say("wrote");
        } else if (line == "count") {
            const int n = lv::db::scalar(QStringLiteral("SELECT COUNT(*) FROM tProect")).toInt();
            say(("count " + std::to_string(n)).c_str());
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool exclusive = qstrcmp(argv[1], "exclusive") == 0;
    const bool group = qstrcmp(argv[1], "group") == 0;
    const bool import = qstrcmp(argv[1], "import") == 0;
    const bool write = qstrcmp(argv[1], "write") == 0;
    try {
        lv::db::openShared(lv::db::Location::fromText(QString::fromLocal8Bit(argv[2])),
                           exclusive ? lv::db::OpenMode::Exclusive : lv::db::OpenMode::Shared);
    } catch (const lv::db::DbError& e) {
        std::printf("failed: %s\n", qPrintable(e.text()));
        std::fflush(stdout);
        return 1;
    }
    say("ready");
    if (group)
        groupPosting();
    if (import)
        importFile();
    if (write)
        writeOnRequest();
    while (waitForLine()) {
    }
    lv::db::closeShared();
    return 0;
}
