/*
 * Runs long jobs and turns their exceptions and cancels into an error count and a last error text.
 * runJob hands the job to the installed runner, or else to runJobHeadless, which waits for a
 * worker thread and leaves the count in gWorkErrors.
 */
#include "core/work/WorkJob.h"

#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/util/Messages.h"

#include <QThread>

namespace lv {

bool WorkJob::reportOrStop(WorkReporter& r, int position, const QString& status, const QString& speed) {
    if (r.report(position, status, speed))
        return true;
    setLastError(QStringLiteral("Прервано пользователем!"));
    addError();
    return false;
}

void WorkJob::run(WorkReporter& reporter) {
    try {
        execute(reporter);
    } catch (const db::DbError& e) {
        setLastError(e.text());
        addError();
    } catch (const std::exception& e) {
        // Exceptions are caught here because one leaving the thread function would end the
        // program.
        setLastError(QString::fromUtf8(e.what()));
        addError();
    }
}

namespace {

JobRunner g_runner;

// Reports straight to nothing; the cancel flag is read as the window would.
class HeadlessReporter final : public WorkReporter {
public:
    void setRange(int) override {}
    bool report(int, const QString&, const QString&) override { return !gCancelWork.load(); }
    void showMessage(const QString& text) override { m_messages << text; }
    QStringList m_messages;
};

} // namespace

void setJobRunner(JobRunner runner) { g_runner = std::move(runner); }

void runJobHeadless(WorkJob& job, const QString&) {
    HeadlessReporter reporter;
    // A cancel left from an earlier job would stop this one at its first report.
    gCancelWork = false;
    QThread* t = QThread::create([&] { job.run(reporter); });
    t->start();
    t->wait();
    delete t;
    // Messages are shown after wait(), so on the caller's thread and with the list no longer being
    // written.
    for (const QString& m : reporter.m_messages)
        ShowMessage(m);
    gWorkErrors = job.errors();
}

void runJob(WorkJob& job, const QString& caption) {
    if (g_runner)
        g_runner(job, caption);
    else
        runJobHeadless(job, caption);
}

} // namespace lv
