#pragma once

// The one main() of every benchmark program (BenchMain.cpp): the application
// object, the arguments every program takes (--once, --engine=, Google
// Benchmark's own), a work folder and the databases in it, and the end, kept
// with LV_BENCH_KEEP. A program gives what is its own by defining
// benchProgram().

#include "bench/Engines.h"
#include "datakit/SyntheticData.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lv::bench {

// The application object of a program: `App` (QCoreApplication, or
// QApplication for one that shows windows, offscreen unless QT_QPA_PLATFORM
// says otherwise).
template <typename App> std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<App>(argc, argv);
}
// The programs' own application (ui::Application: its handler of what a slot
// throws) in the Russian locale, as the till and the back office run.
template <typename App> std::unique_ptr<QCoreApplication> makeProgramsApplication(int& argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return std::make_unique<App>(argc, argv);
}

struct BenchProgram {
    std::unique_ptr<QCoreApplication> (*application)(int& argc, char** argv) = makeApplication<QCoreApplication>;
    // The engines it measures: the file alone (no --engine=), what --engine=
    // asks, the same less sqlite-normal (it measures the file only as the
    // programs open it), or the server alone.
    enum class Engines { File, Asked, Synced, Server };
    Engines engines = Engines::File;
    // A command of the program's own run in place of its measures (another
    // process of it, lv_till_bench's "read-log"): its exit code when the
    // arguments name it.
    std::function<std::optional<int>(int argc, char** argv)> command;
    // Takes the program's own arguments ("--lines=1000") out of argc and argv
    // before Google Benchmark reads them.
    std::function<void(int& argc, char** argv)> arguments;
    // Registers the measures, runs them (runRegisteredBenchmarks, once or an
    // engine at a time) and prints what they found.
    std::function<void(const std::vector<Engine>& engines)> run;
};

// Defined by each benchmark program.
BenchProgram benchProgram();

// The program's work folder, removed at its end (kept with LV_BENCH_KEEP).
QString workFolder();
// A file's path in it.
QString workFile(const QString& name);
// The program's databases: files in the work folder, databases on the server.
BenchDatabases& databases();

// A measure registered as every program registers it: its time measured by
// itself (UseManualTime), `iterations` runs (one after --once), reported in
// milliseconds; the rest of the arguments as RegisterBenchmark takes them.
template <typename... Args>
benchmark::internal::Benchmark* addMeasure(const std::string& name, int iterations, Args&&... args) {
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->UseManualTime()
        ->Iterations(runs(iterations))
        ->Unit(benchmark::kMillisecond);
}

// The program's own arguments, each taken out of argc and argv so that Google
// Benchmark does not see it.
// "--name=N": N (at least `least`), `fallback` without it.
int takeIntArgument(int& argc, char** argv, const char* prefix, int fallback, int least = 1);
// "--name=X" for a number of seconds and the like: X (at least 0).
double takeNumberArgument(int& argc, char** argv, const char* prefix, double fallback);
// "--name=1,4": the numbers (each at least 1), none without it.
std::vector<int> takeListArgument(int& argc, char** argv, const char* prefix);
// "--size=1,4": the sizes, 1 and 4 without it.
std::vector<int> takeSizesArgument(int& argc, char** argv);
// "--days=N": the days of every synthetic year made from now on (365 without
// it), for a smoke run that walks a benchmark's code in seconds.
inline void takeDaysArgument(int& argc, char** argv) {
    syntheticDays() = takeIntArgument(argc, argv, "--days=", syntheticDays());
}

} // namespace lv::bench
