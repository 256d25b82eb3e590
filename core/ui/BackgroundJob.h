#pragma once

#include "core/work/WorkJob.h"

#include <QObject>

#include <memory>

class QThread;

namespace lv::ui {

// Runs one long job at a time on a worker thread of its own while the
// program stays usable: unlike the progress window, nothing is modal and the
// job never waits for its reports, which arrive as signals on the
// user-interface thread. The job reaches the database through the worker's
// own connection (db::current()). The owner must not go away while a job
// runs (isRunning()); destroying the runner waits for the job.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    // Starts the job; false (and nothing started) while another one runs.
    bool start(std::unique_ptr<WorkJob> job);
    bool isRunning() const { return m_thread != nullptr; }
    // The job of the last run, kept after it has finished.
    WorkJob* job() const { return m_job.get(); }
    // Waits until the running job has finished (its signals are delivered
    // by the event loop afterwards).
    void wait();

signals:
    void rangeSet(int max);
    void progress(int position, const QString& status);
    void finished(int errors);

private:
    class Reporter;
    void done();

    std::unique_ptr<WorkJob> m_job;
    std::unique_ptr<Reporter> m_reporter;
    QThread* m_thread = nullptr;
};

} // namespace lv::ui
