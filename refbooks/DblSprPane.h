#pragma once

#include "refbooks/DblSprLogic.h"
#include "refbooks/GroupTree.h"
#include "refbooks/SelectionBuilder.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lv::ui {
class DataGrid;
}

namespace lv::refbooks {

// For this run only: the search box filters instead of positioning, and the
// goods picker asks for quantities.
extern bool gSelSearchFilter;
extern bool gQueryKolvoSel;

// The two-pane reference book of goods (kind 10) and counterparties (11):
// the group tree on the left, the current group's subgroups and elements on
// the right, the goods information panel under them, search, columns, and
// in modes 1 and 2 the choosing. The MDI book (TfrmDblSpr) and the modal
// picker (TfrmDSprMR) are this pane in a window of their own; the modal one
// neither edits, copies nor deletes.
class DblSprPane : public QWidget {
    Q_OBJECT
public:
    enum class Host { Mdi, Modal };
    DblSprPane(Host host, QWidget* parent = nullptr);
    ~DblSprPane() override;

    // ---- set-up, in this order ----
    void SetKindSpr(int kind);
    void SetModeSelect(int mode);
    void setAllowGroupSelect(bool allow) { m_allowGroupSelect = allow; }

    int KindSpr() const { return m_kind; }
    int ModeSelect() const { return m_mode; }
    int IdGroup() const { return m_idGroup; }
    int LevelGroup() const { return m_levelGroup; }
    bool GroupsOn() const { return m_groupsOn; }
    bool isModal() const { return m_host == Host::Modal; }
    // The caption the window shows ("Справочник: Номенклатура (ВЫБОР)").
    QString caption() const { return m_caption; }
    // Multiple choice: the selection being built.
    SelectionBuilder* selection() const { return m_selection.get(); }
    // Starts the selection anew for another asking window (its context).
    void restartSelection();

    // ---- tree and list ----
    void LoadGroupTree();
    void RefreshDoublTab();
    void RequeryKeepPos();
    void RequeryAndFindKod(int code);
    void FindKod(int code);
    int CheckGroupID(int group) const;
    void OpenGroup(int group);
    void SetGroupsOn(bool on);
    const std::vector<GroupNode>& groupNodes() const { return m_nodes; }
    ui::DataGrid* grid() const { return m_grid; }
    QTreeWidget* tree() const { return m_tree; }

    // Row under the cursor: its ID and whether it is a group; -1 on an empty list.
    int currentId() const;
    bool currentIsGroup() const;
    QString currentName() const;
    // Marks the current row when it is not marked, then the marked rows in
    // marking order (ID and whether it is a group).
    struct Marked {
        int id;
        bool group;
    };
    std::vector<Marked> GetSelectedIDs();

    // ---- information panel ----
    void afterScroll();
    void TimerCalcTimeTimer();
    void TimerWorkTimer();
    void ShowTovarInfo();
    QString infoText(int box) const; // 0 stock, 1 reserve, 2 price

    // ---- search ----
    void setSearchField(int index);
    void setSearchFilter(bool on);
    void setSearchText(const QString& text);
    // Enter in the search box while it searches by code: the element of that
    // code is added (multiple choice), chosen (single) or shown (browsing);
    // a code nobody has adds nothing and is said.
    void codeEntered();

    // ---- commands ----
    void btnSelectClick(); // "Выбрать" / "Готово"
    void btnAddSelClick(); // "Добавить строку в подбор"
    void btnDelSelClick(); // "Удалить строку из подбора"
    void AddToSelection(int goodsId);
    void activateRow(); // double-click or Enter on the list
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnNewGroupClick();
    void btnCopyClick();
    void btnMoveClick(); // "Перенести в группу"
    void N_MoveClick();  // "Переместить в группу" (context menu)
    void btnColumnsClick();
    void btnRecountClick();
    void cbHideClick(bool hide);
    void selectAll();

    // Writes the book's settings back (group, columns, quantity prompt).
    void saveSettings();

signals:
    // Mode 1: an element (or, when allowed, minus a group's ID) was chosen.
    void chosen(int tag, const QString& text);
    // Mode 2: "Готово" with the selection code.
    void finished(int code);
    // Ctrl+Enter in browse mode on an element: the window just closes.
    void closeRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void buildMenus();
    void applyColumnFlags();
    void updateCommands();
    void treeChanged(QTreeWidgetItem* item);
    bool treeFocused() const;
    void editGroup(int groupId, bool requery);
    void deleteGroupAsked(int groupId);
    void deleteMarked();
    void moveMarkedTo(int group, const std::vector<Marked>& marked);
    void refreshSelected();
    QString searchFieldName() const;
    int elementFormKind() const;
    void setInfo(const dblspr::Info& info);
    // Puts the list on an element, opening its group when it is elsewhere.
    void showElement(int id, int group);

    Host m_host;
    int m_kind = 0;
    int m_mode = 0;
    int m_idGroup = 0;
    int m_levelGroup = 0;
    bool m_treeReady = false;
    bool m_treeFocused = false;
    bool m_groupsOn = true;
    bool m_allowGroupSelect = false;
    int m_idTypeCenaR = 0;
    int m_scrollCount = 0;
    int m_scrollSnapshot = 0;
    QString m_caption;
    std::vector<bool> m_columnFlags;
    std::vector<GroupNode> m_nodes;
    std::map<int, QTreeWidgetItem*> m_items;
    std::unique_ptr<SelectionBuilder> m_selection;

    QTreeWidget* m_tree;
    ui::DataGrid* m_grid;
    ui::DataGrid* m_gridSel;
    QWidget* m_infoPanel;
    QLabel* m_info[3];
    QWidget* m_selectPanel;
    QWidget* m_selPanel;
    QSplitter* m_vsplit;
    QPushButton* m_btnSelect;
    QPushButton* m_btnAddSel;
    QPushButton* m_btnDelSel;
    QToolButton* m_btnQueryKolvo;
    QComboBox* m_findField;
    QLineEdit* m_findStr;
    QCheckBox* m_filter;
    QCheckBox* m_hide;
    QToolButton* m_btnNew;
    QToolButton* m_btnEdit;
    QToolButton* m_btnDel;
    QToolButton* m_btnNewGroup;
    QToolButton* m_btnCopy;
    QToolButton* m_btnMove;
    QToolButton* m_btnGroups;
    QToolButton* m_btnRefresh;
    QToolButton* m_btnColumns;
    QToolButton* m_btnRecount;
    QTimer* m_timerCalc;
    QTimer* m_timerWork;
    std::map<QString, QAction*> m_actions;
};

} // namespace lv::refbooks
