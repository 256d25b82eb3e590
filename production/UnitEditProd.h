#pragma once

#include "core/production/ProdComposition.h"
#include "core/production/VarGroups.h"
#include "refbooks/ElementEditor.h"

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lv::ui {
class CellEditor;
class DataGrid;
} // namespace lv::ui

namespace lv::production {

class VarGroupDialog;

// "Состав изделия: <name>": how a product (goods of kind 2) is made. Its bill
// of materials is written at each action (add, pick several, delete, move,
// letter, quantity or formula, rounding digit); "Сохранить" writes only the
// product's own columns of tTovar: the price formula with its rounding, the
// two variable groups, the extra price conditions, the cost price type and
// the cost. Opened by form kind 26 (the goods card's "Комплектация") with the
// goods ID and its name as the caption. Without the goods-editing permission
// the card is read-only.
class TfrmEditProd : public refbooks::TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditProd(const QString& captionBase, QWidget* parent = nullptr);
    ~TfrmEditProd() override;

    void SetReadOnly(bool readOnly) override;
    void SetCost(double cost);
    double cost() const { return m_cost; }
    int costPriceType() const { return m_calcIDTC; }
    ProdComposition* composition() const { return m_composition.get(); }

    void LoadGroupsA();
    void LoadGroupsB();
    void SelectGroupA(int groupId);
    void SelectGroupB(int groupId);
    void ListPeremA(int groupId);
    void ListPeremB(int groupId);
    void LoadComposition();
    void RefreshComposition();

    void btnAddTovarClick();
    void btnPodborClick();
    void btnDelTovarClick();
    void btnUpClick();
    void btnDownClick();
    void btnNewGrAAClick();
    void BitBtn1Click();
    void btnCenaClick();
    void btnCalcCenaClick();

    QComboBox* cbCroupPerA;
    QComboBox* cbCroupPerB;
    QPushButton* btnNewGrAA;
    QPushButton* BitBtn1;
    QLabel* stList1;
    QLabel* stList2;
    ui::DataGrid* TabDoc;
    QWidget* PanLeft;
    QPushButton* btnPodbor;
    QPushButton* btnAddTovar;
    QPushButton* btnDelTovar;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QLineEdit* StrNomEdit;
    QLineEdit* leCena;
    QLineEdit* leRC;
    QLineEdit* leDopUSL;
    QPushButton* btnCena;
    QPushButton* btnCalcCena;
    QLabel* StrCena;

protected:
    void clearForNew() override;
    void fillFields(const QSqlRecord& row) override;
    void rowMissing() override;
    void setFieldsReadOnly(bool readOnly) override;
    QString validate() override;
    refbooks::ColumnValues columnValues() const override;
    bool canSave() const override;
    void saveAlso(int id, bool wasNew) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct GroupCombo {
        QComboBox* box;
        QLabel* letters;
        GroupKind kind;
        std::vector<int> ids; // parallel to the items after "НЕТ"
        int tag = 0;          // the chosen group; 0 none
    };
    QGroupBox* buildGroups();
    QGroupBox* buildComposition();
    void loadGroups(GroupCombo& g);
    void selectGroup(GroupCombo& g, int groupId);
    void groupChosen(GroupCombo& g);
    void editGroup(GroupCombo& g);
    void editCell();
    void storeCell(int rowId, int column, const QString& text);
    void moveRow(int step);
    bool compositionEditable() const;

    GroupCombo m_groupA;
    GroupCombo m_groupB;
    std::unique_ptr<ProdComposition> m_composition;
    ui::CellEditor* EditTXT;
    int m_calcIDTC = 0;
    double m_cost = 0;
    QString m_name;
    int m_kod = 0;
    bool m_rowMissing = false;
    bool m_loadingGroups = false;
};

} // namespace lv::production
