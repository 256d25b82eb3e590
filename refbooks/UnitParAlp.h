#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace lv::ui {
class DataGrid;
class DateEdit;
class PluginHost;
} // namespace lv::ui

namespace lv::refbooks {

// "Параметры работы приложения": the database's application parameters and
// this workstation's settings, the accounting currency, the firm's own bank
// account, the discount thresholds, the editing-ban date (exclusive mode
// only), the workstation's cash desk, language file and default font, and the
// plug-in modules (not in the cash desk). Modal. "Сохранить" checks every
// field first and writes nothing when one is wrong; the currencies, bank
// accounts and thresholds are changed at once by their own buttons.
class TfrmParAlp : public QDialog {
    Q_OBJECT
public:
    // `plugins`: the main window's modules (none in the cash desk), with the
    // menu bar their menus go to.
    explicit TfrmParAlp(QWidget* parent = nullptr, ui::PluginHost* plugins = nullptr, QMenuBar* bar = nullptr);

    void btnSaveClick();

    // "Фирма"
    void LoadRSList();
    void btnNewRSClick();
    void btnSelKassaClick();
    void LoadValuta(int selectKod);
    void cbValChange();
    void btnEditValClick();
    void btnAddValClick();
    void btnDelValClick();
    void btnSelectLangClick();
    void btnFontClick();
    // "Скидки"
    void btnAddDCClick();
    void btnDelDCClick();
    void btnPathSKDClick();
    // "Оборудование"
    void cbTypeSkShCodaChange();
    // "Модули"
    void LoadPlugIns();
    void ListPlugInClick();
    void btnAddPlugInClick();
    void btnDelPlugInClick();
    // "Документ"
    void btnParPrnClick();

    // The value chosen in each list (its item data).
    int chosenAccount() const;
    int chosenValutaKod() const;
    int chosenKassa() const { return m_kassa; }

    QTabWidget* PageControlParApl;
    QTableWidget* VLE_ParApl;
    QComboBox* cbRS;
    ui::DateEdit* DateROL;
    QLabel* stKassa;
    QComboBox* cbModeSpis;
    QComboBox* cbVal;
    QLabel* stNameVal;
    QPushButton* btnEditVal;
    QPushButton* btnAddVal;
    QPushButton* btnDelVal;
    QLabel* stLanguage;
    QLabel* stFontInfo;
    QCheckBox* cbMesDC;
    QGroupBox* gbDC;
    ui::DataGrid* DBGridDC;
    QLineEdit* eSumma;
    QLineEdit* eSkidka;
    QLineEdit* leBegDC;
    QLineEdit* leEndDC;
    QCheckBox* cbSkidkaUstanovka;
    QLineEdit* edtRndToSumDOC;
    QLineEdit* edtPathSKD;
    QComboBox* cbTypeSkShCoda;
    QLabel* lblDopInfoSkan;
    QLineEdit* leDopInfoSkan;
    QWidget* TabSheetPlugIn = nullptr;
    QListWidget* ListPlugIn = nullptr;
    QPlainTextEdit* NotePlugIn = nullptr;
    QPushButton* btnAboutPlugIn = nullptr;
    QPushButton* btnParamPlugIn = nullptr;
    QComboBox* cbNewNumSakaz;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildFirmPage();
    QWidget* buildDiscountPage();
    QWidget* buildEquipmentPage();
    QWidget* buildPlugInPage();
    QWidget* buildDocumentPage();
    void fill();
    void showKassa(int id);
    void updateFontInfo();
    QString checkAll() const;
    void save();

    ui::PluginHost* m_plugins;
    QMenuBar* m_bar;
    int m_kassa = 0;
};

} // namespace lv::refbooks
