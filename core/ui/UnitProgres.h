#pragma once

#include "core/work/WorkJob.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace lv::ui {

// The modal window that runs one long job on a worker thread and shows its
// progress. While the job runs the user has only "Прервать"; the window
// closes itself 100 ms after the job has ended.
class TfrmProgres : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgres(QWidget* parent = nullptr);
    ~TfrmProgres() override;

    // Job 0: the job given by setJob (group posting); job 1: the production
    // calculation of the lines added with AddItem.
    void SetMode(int job);
    void AddItem(const QString& lineId);
    void setJob(WorkJob* job) { m_job = job; }

    bool isRunning() const { return m_running; }
    int mode() const { return m_mode; }

    // Makes the production calculation's job for job 1 (plugged in by the
    // production library).
    using ProductionJobFactory = std::function<std::unique_ptr<WorkJob>(const QStringList& lineIds)>;
    static void setProductionJobFactory(ProductionJobFactory f);

    // Installs this window as the runner of lv::runJob.
    static void installAsJobRunner();

    QLabel* stSpeedText;
    QLabel* StatusText;
    QProgressBar* ProgresGauge;
    QPushButton* btnCancel;
    QTimer* TimerDone;

public slots:
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    class Reporter;
    void FormShow();
    void DoneProcWork();
    void TimerDoneTimer();

    int m_mode = 0;
    QStringList m_items;
    WorkJob* m_job = nullptr;
    std::unique_ptr<WorkJob> m_ownJob;
    std::unique_ptr<Reporter> m_reporter;
    QThread* m_thread = nullptr;
    bool m_running = false;
    bool m_started = false;
};

} // namespace lv::ui
