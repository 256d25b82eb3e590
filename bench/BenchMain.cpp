/*
 * Drives a benchmark program from the BenchProgram that benchProgram() returns. Arguments are read
 * in stages: each take function closes the gaps in argv and lowers argc, so that the next reader
 * sees only what is left, and whatever Google Benchmark does not know at the end stops the
 * program. The work folder and the databases live in main, and workFolder(), workFile() and
 * databases() reach them through pointers set just before run, so a program's command and
 * arguments must not call them.
 */
#include "bench/BenchMain.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/util/TimeZone.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace lv::bench {

namespace {

QTemporaryDir* g_folder = nullptr;
BenchDatabases* g_databases = nullptr;

// File and Server leave argc and argv alone, so an --engine= given to such a program stays there
// and is refused as unrecognized, unless the program's own arguments take it.
std::vector<Engine> enginesOf(BenchProgram::Engines asked, int& argc, char** argv) {
    switch (asked) {
    case BenchProgram::Engines::File:
        return {Engine::SQLite};
    case BenchProgram::Engines::Asked:
        return takeEngineArgument(argc, argv);
    case BenchProgram::Engines::Synced:
        return takeSyncedEngineArgument(argc, argv);
    case BenchProgram::Engines::Server:
        return {Engine::Server};
    }
    return {};
}

// What ended a run early, said on the error output.
template <typename Work> bool said(Work work) {
    // True means that work was cut short by one of the exceptions below; one of another type
    // passes through to the caller.
    try {
        work();
        return false;
    } catch (const Stopped& s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.why));
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return true;
}

} // namespace

QString workFolder() {
    return g_folder->path();
}

QString workFile(const QString& name) {
    return g_folder->filePath(name);
}

BenchDatabases& databases() {
    return *g_databases;
}

// The last of several wins, and a text that is no number reads as 0 before the lower limit
// applies: with least 1, both "--days=0" and "--days=x" give 1. The fallback is not held to the
// limit.
int takeIntArgument(int& argc, char** argv, const char* prefix, int fallback, int least) {
    int value = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String(prefix)))
            value = std::max(least, arg.mid(int(std::strlen(prefix))).toInt());
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return value;
}

double takeNumberArgument(int& argc, char** argv, const char* prefix, double fallback) {
    double value = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String(prefix)))
            value = std::max(0.0, arg.mid(int(std::strlen(prefix))).toDouble());
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return value;
}

std::vector<int> takeListArgument(int& argc, char** argv, const char* prefix) {
    std::vector<int> values;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String(prefix))) {
            // "--size=1,,x,4" gives 1 and 4: the empty part is skipped, and "x" reads as 0 and is
            // dropped. A repeated argument adds to the list.
            for (const QString& s : arg.mid(int(std::strlen(prefix))).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (s.toInt() > 0)
                    values.push_back(s.toInt());
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    return values;
}

std::vector<int> takeSizesArgument(int& argc, char** argv) {
    std::vector<int> sizes = takeListArgument(argc, argv, "--size=");
    if (sizes.empty())
        sizes = {1, 4};
    return sizes;
}

} // namespace lv::bench

int main(int argc, char** argv) {
    using namespace lv::bench;
    const BenchProgram program = benchProgram();
    // Set before the application object exists, since Qt picks its platform plugin while
    // constructing it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    lv::keepTimeZoneRead(); // as the programs do
    const std::unique_ptr<QCoreApplication> app = program.application(argc, argv);
    takeOnceArgument(argc, argv);
    if (program.command)
        if (const std::optional<int> code = program.command(argc, argv))
            return *code;
    std::vector<Engine> engines;
    if (said([&] {
            engines = enginesOf(program.engines, argc, argv);
            if (program.arguments)
                program.arguments(argc, argv);
        }))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    QTemporaryDir folder;
    const bool keep = qEnvironmentVariableIsSet("LV_BENCH_KEEP");
    if (keep) {
        folder.setAutoRemove(false);
        std::fprintf(stderr, "the databases stay in %s\n", qPrintable(folder.path()));
    }
    // Declared after folder, so destroyed before it: the databases go while their folder still
    // exists.
    BenchDatabases dbs(folder.path());
    g_folder = &folder;
    g_databases = &dbs;
    // A measure that cannot go on stops the program through stop(): the
    // databases made so far are dropped and the server stopped all the same.
    const bool stopped = said([&] { program.run(engines); });
    benchmark::Shutdown();
    // The shared connection is closed before dbs ends its databases at the return.
    lv::db::closeShared();
    if (!stopped && std::find(engines.begin(), engines.end(), Engine::Server) != engines.end())
        std::printf("\nserver: %s\n", qPrintable(dbs.serverDescription()));
    if (keep)
        dbs.keep();
    return stopped ? 2 : 0;
}
