#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lv::cashdesk {

// "Печать кассового чека": the payment of a posted sale. In mode 0 the
// cashier types the cash tendered, sees the change and asks for the fiscal
// receipt ("Печать"); in mode 1 the same window is a change calculator.
// Nothing it shows is stored.
class TfrmPrintChek : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintChek(QWidget* parent = nullptr);

    void SetMode(int mode);
    void SetSumDoc(double sum);
    void SetSumNal(double cash);

    int mode() const { return m_mode; }
    double sumDoc() const { return m_sumDoc; }
    double sumNal() const { return m_sumNal; }
    double change() const { return m_sumNal - m_sumDoc; }
    bool printRequested() const { return m_print; }
    bool openDrawer() const;
    void setOpenDrawer(bool open);

    QLineEdit* cashEdit() const { return m_leSumNAL; }
    QPushButton* cancelButton() const { return m_bitCancel; }
    QPushButton* printButton() const { return m_btnPrint; }

    // The cash text as a number, whichever decimal mark was typed; a text
    // that is no number is 0.
    static double parseCash(const QString& text);

    void leSumNALExit();
    void btnPrintClick();
    void BitCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setCalculate(bool next);

    int m_mode = 0;
    double m_sumDoc = 0;
    double m_sumNal = 0;
    bool m_print = false;
    bool m_calcNext = false;
    QComboBox* m_cbOtdel;
    QLabel* m_label4;
    QCheckBox* m_cbDYash;
    QLabel* m_stSumDoc;
    QLineEdit* m_leSumNAL;
    QLabel* m_stSdacha;
    QPushButton* m_bitCancel;
    QPushButton* m_btnPrint;
};

} // namespace lv::cashdesk
