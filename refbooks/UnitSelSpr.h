#pragma once

#include "refbooks/SelSprKinds.h"

#include <QDialog>

class QPushButton;
class QWidget;

namespace lv::ui {
class DataGrid;
}

namespace lv::refbooks {

// "Выбор элемента справочника": a small modal list from which a window picks
// one row (a project, a price type, a bank, a recent document ...). It
// writes into no control: after OK the asking window reads ChosenID() and
// ChosenText(). Goods property values (kind 18) can also be added, renamed
// and deleted here.
class TfrmSelSpr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelSpr(QWidget* parent = nullptr);

    // Inputs, set before SetKindSpr.
    selspr::Inputs& inputs() { return m_in; }
    void setDate(const QDateTime& d) { m_in.date = d; }
    void setKontra(int id) { m_in.kontra = id; }
    void setNumSV(int n) { m_in.numSV = n; }
    void setDaysBack(int n) { m_in.daysBack = n; }
    void setTargetKind(int k) { m_in.targetKind = k; }

    void SetKindSpr(int kind);
    int KindSpr() const { return m_kind; }

    int ChosenID() const { return m_chosenId; }
    QString ChosenText() const { return m_chosenText; }
    ui::DataGrid* grid() const { return m_grid; }

    void btnSelectClick();
    void btnNewClick();
    void btnEditElemClick();
    void btnDelElemClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void fitTexts();

    int m_kind = 0;
    selspr::Inputs m_in;
    int m_chosenId = 0;
    QString m_chosenText;
    ui::DataGrid* m_grid;
    QPushButton* m_btnSelect;
    QWidget* m_propertyButtons;
};

} // namespace lv::refbooks
