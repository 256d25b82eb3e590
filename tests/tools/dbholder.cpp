// Opens a database (shared or exclusive) and holds it until its standard
// input closes. Prints "ready" once open, or "failed: <text>".
//   lv_dbholder shared|exclusive <path>
#include "core/db/Database.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool exclusive = qstrcmp(argv[1], "exclusive") == 0;
    try {
        lv::db::openShared(QString::fromLocal8Bit(argv[2]),
                           exclusive ? lv::db::OpenMode::Exclusive : lv::db::OpenMode::Shared);
    } catch (const lv::db::DbError& e) {
        std::printf("failed: %s\n", qPrintable(e.text()));
        std::fflush(stdout);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    lv::db::closeShared();
    return 0;
}
