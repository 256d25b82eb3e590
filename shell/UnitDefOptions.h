#pragma once

#include "shell/UserDefaults.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace lv::ui {
class CheckList;
}

namespace lv::shell {

// "Настройки пользователя": the defaults new receipts and sales start with,
// and, for an administrator, any user's parameters and document rights. Any
// other user sees only his own defaults. Rights take effect at the next start.
class TfrmDefOptions : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDefOptions(QWidget* parent = nullptr);

    // The user whose settings are shown.
    int userId() const { return m_userId; }
    // Loads the settings of the user in edtUser.
    void edtUserChange();
    // Stores every shown value for that user.
    void btnSaveClick();
    void btnCancelClick();

    // The pickers of the user and of the eight elements.
    void btnSelUserClick();
    void pickElement(int code);
    QToolButton* pickerButton(int code) const { return m_pickers[code - 1]; }
    QLineEdit* elementEdit(int code) const { return m_edits[code - 1]; }

    QTabWidget* pages() const { return m_pages; }
    bool isChanged() const { return m_changed; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildDefaultsPage();
    QWidget* buildParamsPage();
    QWidget* buildRightsPage();
    QWidget* elementRow(int code, const QString& editName, const QString& caption, const QString& buttonName);
    void showValues(const UserDefaults& d);
    UserDefaults shownValues() const;

    int m_userId = 0;
    bool m_changed = true; // until the first save
    bool m_shownOnce = false;

    QLineEdit* m_edtUser;
    QToolButton* m_btnSelUser;
    QTabWidget* m_pages;
    std::array<QLineEdit*, 8> m_edits{};
    std::array<QToolButton*, 8> m_pickers{};
    QComboBox* m_cbEditCenReal;
    ui::CheckList* m_cbReport;
    QCheckBox* m_cbDisablePribCalc;
    QCheckBox* m_cbFreeQ;
    QCheckBox* m_cbFreeCom;
    std::array<ui::CheckList*, 4> m_docRights{};
    QCheckBox* m_cbEnPrnNoProvDOC;
    QPushButton* m_btnSave;
    QPushButton* m_btnCancel;
};

} // namespace lv::shell
