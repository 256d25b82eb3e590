#pragma once

#include "exchange/ImportWizard.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace lv::ui {
class BackgroundJob;
class SplitButton;
} // namespace lv::ui

namespace lv::exchange {

class ImportGridModel;

// The import wizard: a spreadsheet or delimited text file shown in a grid,
// the user clicking the first data row and then the column of each
// parameter, and the import of goods or of one receipt's lines on a worker
// thread while the program stays usable. One window at a time; it cannot
// close while its import runs.
class TfrmImport : public QWidget {
    Q_OBJECT
public:
    explicit TfrmImport(QWidget* parent = nullptr);
    ~TfrmImport() override;

    int tag() const;
    void setTag(int tag);

    QPushButton* btnOpen;
    QLabel* lbListSeets;
    QComboBox* cbListSeets;
    QLineEdit* leRasdelitel;
    ui::SplitButton* btnImpSTART;
    QPushButton* btnSTOP;
    QPushButton* btnNext;
    QSpinBox* edtNumStarStr;
    QLabel* PanParamRow;
    QComboBox* cbParamName;
    QLineEdit* edtNunColumn;
    QLabel* PanParamCol;
    QToolButton* btnDopPar;
    QGroupBox* PanDopPar;
    QButtonGroup* GModeSearch;
    QToolButton* btnSaveParam;
    QToolButton* btnLoadParam;
    QPushButton* btnImport;
    QTableView* GridImport;
    QLabel* MessageSTR;
    QProgressBar* ProgressBottom;
    QPushButton* btnClose;

    const ImportWizard& wizard() const { return m_wizard; }
    ImportGridModel* grid() const { return m_grid; }
    bool isImporting() const;
    // Waits for a running import and delivers its end (tests).
    void waitForImport();
    // The file of the last open, its caption "Импорт: " + name.
    const QString& fileName() const { return m_fileName; }

    // The handlers.
    bool openFile(const QString& path);
    void btnOpenClick();
    void cbListSeetsChange(int index);
    void SetModeImport(int mode);
    void startWizard(int mode); // N_ImpTovarClick, N_ImpPostDocClick
    void GridImportClick(int gridRow, int column);
    void btnNextClick();
    void btnSTOPClick();
    void cbParamNameChange(int index);
    void btnDopParClick();
    void btnSaveParamClick();
    void btnLoadParamClick();
    void btnImportClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildControls();
    void readSettings();
    void writeSettings();
    void showPrompt(const QString& text, bool blue);
    // Shows the wizard's state: prompt, buttons, parameter display, colours.
    void syncWizard();
    // The column and colour of a parameter beside the list.
    void showParam(int index);
    void fileLoaded();
    bool loadSheet(int index);
    void importFinished(int errors);

    ImportWizard m_wizard;
    ImportGridModel* m_grid;
    ui::BackgroundJob* m_runner;
    QString m_fileName;
    QString m_fileDir;
    QString m_paramDir;
};

} // namespace lv::exchange
