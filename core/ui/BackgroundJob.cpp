/*
 * Runs a WorkJob on a QThread and posts its reports as queued calls to the thread the runner lives
 * in. The worker uses raw pointers to the job and reporter, so both stay members until the next
 * start() replaces them. When the thread ends, done() frees it and emits finished with the job's
 * error count. A non-null m_thread marks a run, so after wait() a new start() still fails until
 * the event loop has delivered done().
 */
#include "core/ui/BackgroundJob.h"

#include "core/util/Messages.h"

#include <QThread>

namespace lv::ui {

// Hands the job's reports to the user-interface thread without waiting.
class BackgroundJob::Reporter final : public WorkReporter {
public:
    explicit Reporter(BackgroundJob* owner) : m_owner(owner) {}
    void setRange(int max) override {
        QMetaObject::invokeMethod(
            m_owner, [o = m_owner, max] { emit o->rangeSet(max); }, Qt::QueuedConnection);
    }
    bool report(int position, const QString& status, const QString&) override {
        QMetaObject::invokeMethod(
            m_owner, [o = m_owner, position, status] { emit o->progress(position, status); }, Qt::QueuedConnection);
        return true;
    }
    void showMessage(const QString& text) override {
        QMetaObject::invokeMethod(
            m_owner, [text] { ShowMessage(text); }, Qt::QueuedConnection);
    }

private:
    BackgroundJob* m_owner;
};

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundJob::start(std::unique_ptr<WorkJob> job) {
    if (m_thread || !job)
        return false;
    m_job = std::move(job);
    m_reporter = std::make_unique<Reporter>(this);
    WorkJob* j = m_job.get();
    Reporter* r = m_reporter.get();
    m_thread = QThread::create([j, r] { j->run(*r); });
    connect(m_thread, &QThread::finished, this, &BackgroundJob::done);
    m_thread->start();
    return true;
}

void BackgroundJob::wait() {
    if (m_thread)
        m_thread->wait();
}

void BackgroundJob::done() {
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    // Cleared before the signal goes out, so a slot connected to finished can already start the
    // next job.
    m_thread = nullptr;
    emit finished(m_job ? m_job->errors() : 0);
}

} // namespace lv::ui
