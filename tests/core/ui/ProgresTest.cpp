/*
 * Runs worker jobs behind the progress window, and once without it, and checks how reports, a
 * cancel and an exception reach the window and the global error state. A window test gives the
 * window its job, or lets the production factory make one, opens it without blocking and serves
 * the event loop until the window hides itself. The outcome is then read from the job, the window,
 * gWorkErrors and lastError(). Those last two are shared by the whole process, so every test
 * starts with resetGlobals().
 */
#include "core/app/Globals.h"
#include "core/ui/UnitProgres.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>

using namespace lv;
using lv::ui::TfrmProgres;

namespace {

// Serves the event loop until the condition holds (or ten seconds pass).
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock and once more on return, so a job that hangs gives
    // false after ten seconds instead of blocking the test run.
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Reports again and again until it is told to stop, or until `total` reports.
class CountingJob : public WorkJob {
public:
    explicit CountingJob(int total) : m_total(total) {}
    void execute(WorkReporter& r) override {
        r.setRange(m_total);
        for (int i = 0; i < m_total; ++i) {
            // Counted before the report is made, so the report that is told to stop is counted
            // too.
            ++reports;
            if (!reportOrStop(r, i, QStringLiteral("Документ %1").arg(i), QStringLiteral("Скорость: 1,00 док/сек")))
                return;
        }
    }
    // Atomic because the test reads it while the job is still counting on its worker thread.
    std::atomic<int> reports{0};

private:
    int m_total;
};

class ThrowingJob : public WorkJob {
public:
    void execute(WorkReporter&) override { throw std::runtime_error("диск полон"); }
};

} // namespace

TEST(ProgressWindow, CancelStopsTheJobAtItsNextReport) {
    resetGlobals();
    // A million reports leave ample time to cancel: the test waits for the fourth one, and the
    // final count must stay below the total.
    CountingJob job(1000000);
    TfrmProgres w;
    w.setJob(&job);
    w.open();
    ASSERT_TRUE(waitUntil([&] { return job.reports > 3; }));
    EXPECT_TRUE(w.isRunning());

    // Esc and the close box do nothing while the job runs.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    w.close();
    EXPECT_TRUE(w.isVisible());

    w.btnCancel->click();
    // The click does not hide the window at once. The job has to reach its next report and return
    // first, so the event loop must keep running.
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_LT(job.reports.load(), 1000000);
    EXPECT_EQ(job.errors(), 1);
    EXPECT_EQ(gWorkErrors.load(), 1);
    EXPECT_EQ(lastError(), QStringLiteral("Прервано пользователем!"));
    // A cancel is told by the error count and the error text, not by the dialog result, which is
    // Accepted here as well.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(ProgressWindow, ShowsReportsAndClosesAfterTheJob) {
    resetGlobals();
    CountingJob job(3);
    TfrmProgres w;
    w.setWindowTitle(QStringLiteral("Пакетная обработка проведения документов"));
    w.setJob(&job);
    w.open();
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(job.errors(), 0);
    EXPECT_EQ(gWorkErrors.load(), 0);
    // Reports are numbered from 0, so the last of three reads "Документ 2" while the gauge's
    // maximum is 3.
    EXPECT_EQ(w.StatusText->text(), QStringLiteral("Документ 2"));
    EXPECT_EQ(w.ProgresGauge->maximum(), 3);
}

TEST(ProgressWindow, AJobThatThrowsCountsAsAnError) {
    resetGlobals();
    ThrowingJob job;
    TfrmProgres w;
    w.setJob(&job);
    w.open();
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(gWorkErrors.load(), 1);
    EXPECT_EQ(lastError(), QStringLiteral("диск полон"));
}

TEST(ProgressWindow, ProductionModeRunsThePluggedInCalculation) {
    resetGlobals();
    QStringList seen;
    // The factory belongs to the class, not to one window, and this lambda holds a reference to
    // the local list. The empty factory set at the end keeps it from being called after the list
    // is gone.
    TfrmProgres::setProductionJobFactory([&](const QStringList& ids) {
        seen = ids;
        return std::make_unique<CountingJob>(2);
    });
    TfrmProgres w;
    w.SetMode(1);
    w.AddItem(QStringLiteral("17"));
    w.AddItem(QStringLiteral("18"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Расчет комплектации и цены"));
    w.open();
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("17"), QStringLiteral("18")}));
    EXPECT_EQ(gWorkErrors.load(), 0);
    TfrmProgres::setProductionJobFactory({});
}

TEST(ProgressWindow, HeadlessRunnerRunsTheJobOnAWorkerThread) {
    resetGlobals();
    CountingJob job(10);
    // No event loop is served here: the call returns after the job has ended, so the counts can be
    // read at once.
    runJobHeadless(job, QString());
    EXPECT_EQ(job.reports.load(), 10);
    EXPECT_EQ(gWorkErrors.load(), 0);
}
