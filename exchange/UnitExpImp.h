#pragma once

#include "core/exchange/ExportDocs.h"

#include <QDate>
#include <QDialog>
#include <QSet>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace lv::ui {
class BackgroundJob;
class DataGrid;
} // namespace lv::ui

namespace lv::exchange {

// "Выгрузка/Загрузка данных...": exports the chosen documents of a period
// into an exchange file, and imports an exchange file on a worker thread
// while the window stays open (it cannot close, nor start a second import,
// until the import has ended). A file loaded before is loaded again only
// when the user says so, and then stores only what it did not store before.
// The documents to export are ticked in the list by their IDs; changing the
// kind clears the ticks.
class TfrmExpImp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpImp(QWidget* parent = nullptr);
    ~TfrmExpImp() override;

    QTabWidget* TypeDo;
    QWidget* tsExport;
    QWidget* tsImport;
    QWidget* TabSheet1;
    QComboBox* cbVidDocExport;
    QPushButton* btnPeriod;
    ui::DataGrid* TabDoc;
    QLineEdit* PathFileExp;
    QToolButton* btnFileExp;
    QPushButton* btnExport;
    QPushButton* btnClose;
    QPushButton* btnPrint;
    QLineEdit* FileImport;
    QToolButton* btnFileImp;
    QPushButton* btnLoad;
    QPushButton* btnClose2;
    QProgressBar* pbProcess;
    QLabel* MessageText;
    QLineEdit* edtTypeCenPerem;
    QToolButton* btnTypeCen;
    QToolButton* btnDelTC;
    QTimer* TimerLoadF;

    // ---- state ----
    int GetVidDoc() const;
    QDate periodBegin() const { return m_begin; }
    QDate periodEnd() const { return m_end; }
    // The IDs ticked in the list (transfers or sales).
    const QSet<int>& ticked() const { return m_ticked; }
    bool isTicked(int id) const { return m_ticked.contains(id); }
    // The chosen price type of exported receipts; below 1: "По ценам прихода".
    int priceType() const { return m_priceType; }
    bool isImporting() const;
    // Waits for a running import and delivers its end (tests).
    void waitForImport();

    // ---- handlers ----
    void SetVidDoc(int kind);
    void RefreshList();
    void setPeriod(const QDate& begin, const QDate& end);
    void btnPeriodClick();
    // A click on a cell of the list: the ID column ticks or unticks the row.
    void TabDocCellClick(int row, int column);
    void btnFileExpClick();
    void btnFileImpClick();
    void btnTypeCenClick();
    void btnDelTCClick();
    void btnExportClick();
    void btnLoadClick();
    void DoneLoadF();
    void TimerLoadFTimer();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    QWidget* buildExportTab();
    QWidget* buildImportTab();
    QWidget* buildParamsTab();
    bool refuseWhileImporting();
    bool ticks() const;
    void toggleTick(int row);
    bool eventFilter(QObject* watched, QEvent* e) override;

    ui::BackgroundJob* m_runner;
    QDate m_begin;
    QDate m_end;
    QSet<int> m_ticked;
    int m_priceType = 0;
    int m_kind = -1; // the kind the list shows
    bool m_shown = false;
};

} // namespace lv::exchange
