#pragma once

#include "reports/CennikLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lv::ui {
class CellEditor;
class DataGrid;
} // namespace lv::ui

namespace lv::reports {

// "Мастер печати ценников/этикеток": price tags and labels of the goods of
// the reference book, of a receipt, of a production order or of a free list
// the user puts together here (tListCeniks, shared by every workstation),
// in one of the forms of the "RepCenniks" project.
class TfrmCennik : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmCennik(QWidget* parent = nullptr);

    // The choices as the controls hold them.
    CennikOptions options() const;

    QComboBox* cbIstochnik;
    SelectionEdit* leTovar;
    SelectionEdit* leTC;
    QDateTimeEdit* dtCenPrint;
    QComboBox* cbTypeCennik;
    QCheckBox* cbCenAusDoc;
    QLineEdit* leKolvoCennik;
    QCheckBox* cbEstNaSclad;
    QCheckBox* cbPrnCenaEtiket;
    QCheckBox* cbOLDCena;
    QLineEdit* leSkidkaCena;
    QLabel* ProcTXT;
    QCheckBox* cbNG;
    QWidget* PanDopList;
    ui::DataGrid* TabDoc;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QPushButton* btnAddProd;
    QPushButton* btnDelALL;
    QPushButton* SpeedButton1;
    QLabel* stKolvoRec;
    QLineEdit* StrNomEdit;
    ui::CellEditor* EditTXT;
    QPushButton* btnMakeRep;
    QPushButton* btnCancel;

    void cbIstochnikChange();
    void cbTypeCennikChange();
    void btnMakeRepClick();

    // The free list.
    void OpenList();
    void RefreshList();
    void btnAddClick();
    void btnAddProdClick();
    void SpeedButton1Click();
    void btnDelClick();
    void btnDelALLClick();
    // The in-place editor over the current cell: the number of tags, or the
    // price for a user who may change sale prices.
    void editCell();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void storeCell(int rowId, int column, const QString& text);

    QLabel* m_plusLabel;
    QLabel* m_piecesLabel;
    QLabel* m_discountLabel;
    bool m_priceEditable = false;
    bool m_shown = false;
    QString m_picturePath; // set by the first form that carries the shop's picture
};

} // namespace lv::reports
