/*
 * Runs a WorkJob on its own thread behind a modal dialog and relays its reports to the widgets.
 * Showing the window queues FormShow, which picks the job and starts the thread; the thread's end
 * leads to DoneProcWork, and its timer to TimerDoneTimer, which frees the thread and ends the
 * modal loop. Cancelling is cooperative: the button sets the global gCancelWork, and report()
 * hands that flag to the job. The mode, lines and job must be set before showing, because FormShow
 * reads them once.
 */
#include "core/ui/UnitProgres.h"

#include "core/app/Globals.h"
#include "core/util/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace lv::ui {

namespace {
// Shared by all windows; while it is empty, a mode 1 window has no job and just closes itself.
TfrmProgres::ProductionJobFactory g_productionFactory;
}

// Carries the job's reports over to the window: each one waits until the
// window has shown it, as the job must read the cancel request in step.
class TfrmProgres::Reporter final : public WorkReporter {
public:
    explicit Reporter(TfrmProgres* w) : m_w(w) {}
    // Call the reporter from the worker thread only: a blocking queued call into the caller's own
    // thread deadlocks. A max of 0 gives Qt's busy indicator instead of a percentage.
    void setRange(int max) override {
        QMetaObject::invokeMethod(
            m_w,
            [w = m_w, max] {
                w->ProgresGauge->setRange(0, max);
                w->ProgresGauge->setValue(0);
            },
            Qt::BlockingQueuedConnection);
    }
    // Returns false once cancelling was requested. Capturing the locals by reference works because
    // the call returns only after the lambda has run.
    bool report(int position, const QString& status, const QString& speed) override {
        bool cancel = false;
        QMetaObject::invokeMethod(
            m_w,
            [&] {
                m_w->ProgresGauge->setValue(position);
                m_w->StatusText->setText(status);
                m_w->stSpeedText->setText(speed);
                cancel = gCancelWork.load();
            },
            Qt::BlockingQueuedConnection);
        return !cancel;
    }
    void showMessage(const QString& text) override {
        QMetaObject::invokeMethod(m_w, [&] { ShowMessage(text); }, Qt::BlockingQueuedConnection);
    }

private:
    TfrmProgres* m_w;
};

TfrmProgres::TfrmProgres(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmProgres"));
    setModal(true);
    QFont f(QStringLiteral("Tahoma"), 8);
    f.setBold(true);
    setFont(f);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    stSpeedText = new QLabel(panel);
    stSpeedText->setObjectName(QStringLiteral("stSpeedText"));
    StatusText = new QLabel(panel);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    for (QLabel* l : {stSpeedText, StatusText}) {
        l->setFrameShape(QFrame::Box);
        l->setMinimumWidth(330);
    }
    ProgresGauge = new QProgressBar(panel);
    ProgresGauge->setObjectName(QStringLiteral("ProgresGauge"));
    ProgresGauge->setTextVisible(false);
    ProgresGauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: navy; }"));
    btnCancel = new QPushButton(QStringLiteral("Прервать"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    TimerDone = new QTimer(this);
    TimerDone->setObjectName(QStringLiteral("TimerDone"));
    TimerDone->setInterval(100);

    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(stSpeedText);
    inner->addWidget(StatusText);
    inner->addWidget(ProgresGauge);
    inner->addWidget(btnCancel, 0, Qt::AlignHCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    setFixedWidth(354);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmProgres::btnCancelClick);
    connect(TimerDone, &QTimer::timeout, this, &TfrmProgres::TimerDoneTimer);
}

TfrmProgres::~TfrmProgres() {
    if (m_thread) {
        // A thread still set here means TimerDoneTimer has not run. The job and reporter are
        // members, so they outlive this loop.
        gCancelWork = true;
        // The job may be waiting for a report to be shown: keep serving them
        // until it has stopped.
        while (!m_thread->wait(10))
            QCoreApplication::processEvents();
        delete m_thread;
    }
}

void TfrmProgres::SetMode(int job) {
    m_mode = job;
    if (job == 1)
        setWindowTitle(QStringLiteral("Расчет комплектации и цены"));
}

void TfrmProgres::AddItem(const QString& lineId) { m_items << lineId; }

void TfrmProgres::setProductionJobFactory(ProductionJobFactory f) { g_productionFactory = std::move(f); }

void TfrmProgres::installAsJobRunner() {
    setJobRunner([](WorkJob& job, const QString& caption) {
        TfrmProgres w(QApplication::activeWindow());
        w.setWindowTitle(caption);
        // The mode stays 0, so FormShow takes this pointer without owning it; exec() returns
        // before the caller's job can go away.
        w.setJob(&job);
        w.exec();
        gWorkErrors = job.errors();
    });
}

void TfrmProgres::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window can be shown more than once, but the job must start once.
    if (!m_started) {
        m_started = true;
        // Start once the window is on screen, after the modal loop has begun.
        QTimer::singleShot(0, this, &TfrmProgres::FormShow);
    }
}

void TfrmProgres::FormShow() {
    if (m_mode == 1) {
        if (g_productionFactory)
            m_ownJob = g_productionFactory(m_items);
        m_job = m_ownJob.get();
    }
    // Clears a request left by an earlier job, before the new thread can read it.
    gCancelWork = false;
    if (!m_job) {
        DoneProcWork();
        return;
    }
    m_reporter = std::make_unique<Reporter>(this);
    WorkJob* job = m_job;
    Reporter* reporter = m_reporter.get();
    m_thread = QThread::create([job, reporter] { job->run(*reporter); });
    // The window lives in the GUI thread, so Qt queues this slot there.
    connect(m_thread, &QThread::finished, this, &TfrmProgres::DoneProcWork);
    m_running = true;
    m_thread->start();
}

void TfrmProgres::btnCancelClick() { gCancelWork = true; }

void TfrmProgres::DoneProcWork() {
    m_running = false;
    if (m_job)
        gWorkErrors = m_job->errors();
    // m_thread stays set until the timer fires, which keeps closing blocked meanwhile.
    TimerDone->start();
}

void TfrmProgres::TimerDoneTimer() {
    // The timer repeats by default.
    TimerDone->stop();
    if (m_thread) {
        // finished() is emitted shortly before the thread really ends, and deleting a running
        // QThread aborts the program.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    accept();
}

void TfrmProgres::closeEvent(QCloseEvent* e) {
    // No closing while the job runs: it ends through "Прервать" only.
    if (m_running || m_thread)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Esc calls reject() directly, without a close event, so closeEvent alone would not stop it.
void TfrmProgres::reject() {
    if (m_running || m_thread)
        return; // Esc does nothing while the job runs
    QDialog::reject();
}

} // namespace lv::ui
