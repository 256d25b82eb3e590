/*
 * Keeps the installed wait notice, the doubt handler and the wait threshold in variables shared by
 * the whole process. Only the threshold is atomic.
 */
#include "core/db/Ports.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace lv::db {

namespace {

DatabaseWaitNotice* g_notice = nullptr;
std::atomic<int> g_waitShownAfterMs{2000};
DoubtResolvedHandler g_doubtHandler;

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void setDatabaseWaitNotice(DatabaseWaitNotice* notice) {
    g_notice = notice;
}

DatabaseWaitNotice* databaseWaitNotice() {
    // Null off the main thread and before the application object exists, so a wait on a worker
    // thread never reaches the program's windows.
    return onMainThread() ? g_notice : nullptr;
}

int databaseWaitShownAfterMs() {
    return g_waitShownAfterMs;
}

void setDatabaseWaitShownAfterMs(int ms) {
    g_waitShownAfterMs = ms;
}

void setDoubtResolvedHandler(DoubtResolvedHandler handler) {
    g_doubtHandler = std::move(handler);
}

const DoubtResolvedHandler& doubtResolvedHandler() {
    return g_doubtHandler;
}

} // namespace lv::db
