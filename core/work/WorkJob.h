#pragma once

#include <QString>

#include <functional>

namespace lv {

// What a long job running on a worker thread reports through. Each report is
// a synchronous call on the user-interface thread (the job waits for it), as
// the window's controls may only be touched there.
class WorkReporter {
public:
    virtual ~WorkReporter() = default;
    // The gauge's range, 0..max; position 0.
    virtual void setRange(int max) = 0;
    // Shows the position and texts and reads the cancel request. Returns false
    // when the user asked to stop; the job then ends at once.
    virtual bool report(int position, const QString& status, const QString& speed) = 0;
    // Shows a message box on the user-interface thread.
    virtual void showMessage(const QString& text) = 0;
};

// A long job: group posting, production calculation. execute() runs on a
// worker thread with a database connection of that thread (db::current()).
class WorkJob {
public:
    virtual ~WorkJob() = default;
    virtual void execute(WorkReporter& reporter) = 0;
    // Runs execute(); what it throws ends the run as one more error, with the
    // exception's text as the last error.
    void run(WorkReporter& reporter);
    // Errors of the run; 0 means success. A cancel counts as one.
    int errors() const { return m_errors; }

protected:
    void addError() { ++m_errors; }
    // Reports and, when the user asked to stop, records "Прервано
    // пользователем!" as the last error and counts it. Returns false then.
    bool reportOrStop(WorkReporter& r, int position, const QString& status, const QString& speed);

private:
    int m_errors = 0;
};

// Runs a job under the program's progress window, modally, and returns when
// it has ended. The error count is left in gWorkErrors. The windowed runner
// is installed by the programs; without one (tests, benchmarks) the job runs
// on a worker thread and the caller waits for it.
using JobRunner = std::function<void(WorkJob& job, const QString& caption)>;
void setJobRunner(JobRunner runner);
void runJob(WorkJob& job, const QString& caption);

// The runner used when no window is installed.
void runJobHeadless(WorkJob& job, const QString& caption);

} // namespace lv
