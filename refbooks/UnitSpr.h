#pragma once

#include "shell/Dispatch.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lv::ui {
class DataGrid;
class DateEdit;
} // namespace lv::ui

namespace lv::refbooks {

struct SprKindConfig;

// The MDI window of one flat reference book (warehouses, units, projects,
// users, discount cards, banks, cash desks, made products, seasons,
// reminders): browses (mode 0) or hands one element to the window that
// asked (mode 1). New and changed elements are edited in the kind's own
// editor (through the dispatcher) or in the generic record editor.
class TfrmSpr : public QWidget, public shell::SprListWindow {
    Q_OBJECT
public:
    explicit TfrmSpr(QWidget* parent = nullptr);

    // The dispatcher's order: target control, kind, mode, owner.
    void setTargetControl(QWidget* control) { m_target = control; }
    void SetKindSpr(int kind);
    void SetModeSelect(int mode);
    void setOwnerTag(int tag) { m_ownerTag = tag; }

    void RefreshSpr();
    ui::DataGrid* grid() const { return m_grid; }
    QDateTime DateProd() const { return m_dateProd; }

    // Commands.
    void btnSelectClick();
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void activateRow(); // double-click or Enter
    void setStartDate(const QDate& d);

    // shell::SprListWindow
    int sprKind() const override { return m_kind; }
    int selectMode() const override { return m_mode; }
    int ownerTag() const override { return m_ownerTag; }
    void refreshSpr() override { RefreshSpr(); }
    void rebindSelection(QWidget* control, int ownerTag) override;

    QSize sizeHint() const override { return {760, 420}; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool editable() const;
    void openEditor(int id);
    void updateCommands();

    int m_kind = 0;
    int m_mode = 0;
    int m_ownerTag = 0;
    const SprKindConfig* m_cfg = nullptr;
    QPointer<QWidget> m_target;
    QDateTime m_dateProd;
    QDateTime m_dateMin;

    ui::DataGrid* m_grid;
    QToolButton* m_btnNew;
    QToolButton* m_btnEdit;
    QToolButton* m_btnDel;
    QToolButton* m_btnRefresh;
    QWidget* m_searchPanel;
    QComboBox* m_findField;
    QLineEdit* m_findStr;
    ui::DateEdit* m_dateBegin;
    QWidget* m_selectPanel;
    QPushButton* m_btnSelect;
};

} // namespace lv::refbooks
