#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace lv::fiscal {

class FiscalDesk;

// The till's settings the shift window shows and changes.
struct ParFRValues {
    int typeDrv = 0;
    std::array<int, 4> nalGroups{};
    bool autoConnect = false;
    bool queryPrint = true;
    bool calcChange = true;
};

// "Параметры работы фискального регистратора": the register's shift (open,
// X and Z reports), the driver, the cashier, three switches of the till and
// the departments of the tax groups.
class TfrmParFR : public QDialog {
    Q_OBJECT
public:
    // `desk` may be null (no fiscal register this run). `autoKassa`: fiscal
    // printing is used at this workstation. `onTypeDrv` is told a newly
    // chosen driver at once, so the shift buttons act on it.
    TfrmParFR(FiscalDesk* desk, bool autoKassa, const ParFRValues& values, std::function<void(int)> onTypeDrv,
              QWidget* parent = nullptr);

    // The values as the window leaves them; valid once it was accepted.
    ParFRValues values() const { return m_values; }

    void cbTypeDRV_FRChange(int index);
    void btnOpenSmenaClick();
    void btnXRepClick();
    void btnZRepClick();
    void btnParamDrvAtolClick();
    void BitBtn3Click();
    // "Закрыть": takes the values back; a tax-group department that is not
    // a number keeps the window open on that field.
    void btnCloseClick();

    QString statusText(int panel) const;

protected:
    void reject() override { btnCloseClick(); }

private:
    void FormCreate(bool autoKassa);
    void setShiftButtons(bool on);
    void showDone(bool done, const QString& notDone);

    FiscalDesk* m_desk;
    ParFRValues m_values;
    std::function<void(int)> m_onTypeDrv;
    QTabWidget* m_pages;
    QWidget* m_tabPlus;
    QComboBox* m_typeDrv;
    QLineEdit* m_name;
    QLineEdit* m_code;
    QCheckBox* m_autoReg;
    QCheckBox* m_queryPrint;
    QCheckBox* m_calcChange;
    QPushButton* m_paramDrv;
    QPushButton* m_openShift;
    QPushButton* m_xRep;
    QPushButton* m_xRepOtd;
    QPushButton* m_zRep;
    std::array<QComboBox*, 4> m_ng{};
    std::array<QLineEdit*, 5> m_ns{};
    QStatusBar* m_status;
    std::array<QLabel*, 2> m_panels{};
};

// The tax-group departments typed into the four fields: each a whole number
// 0..9 (0: none). On a field that is not, its number (1..4) and nothing else
// is changed.
int parseNalGroups(const std::array<QString, 4>& texts, std::array<int, 4>& groups);

// The shift button of the till: checks the cashier's password against the
// stored hash, connects the register and shows the window; true when the
// values were taken back into `values`.
bool runShiftButton(FiscalDesk* desk, bool autoKassa, ParFRValues& values, std::function<void(int)> onTypeDrv);

} // namespace lv::fiscal
