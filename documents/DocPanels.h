#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// Header parts that several document windows carry alike, each over the
// window's document record.

// The payment made with the document: "Оплата" (cbOplata), the amount (sOpl)
// and the cash desk (stKassa, chosen by a double click or its button), the
// amount and the desk shown only while "Оплата" is ticked.
class PaymentPanel : public QWidget {
    Q_OBJECT
public:
    PaymentPanel(DocumentRecord& record, QWidget* parent);

    // The record's payment and cash desk shown. The first time, a cash desk
    // that does not exist is told ("Не определена касса!"): the document can
    // still be saved with it.
    void showRecord();
    // The amount typed taken into the record; "" when taken, else the
    // refusal (the amount is no number).
    QString readRecord();
    void setReadOnly(bool readOnly);

    // Ticking fills the amount with the document's sum; unticking sets 0.
    void cbOplataClick();
    void stKassaDblClick();

    QCheckBox* cbOplata() const { return m_cbOplata; }
    QLineEdit* sOpl() const { return m_sOpl; }
    QLabel* stKassa() const { return m_stKassa; }

signals:
    // The user changed the payment or its cash desk (the record is marked changed).
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showKassa();

    DocumentRecord& m_record;
    QCheckBox* m_cbOplata;
    QLineEdit* m_sOpl;
    QLabel* m_stKassa;
    QToolButton* m_btnKassa;
    bool m_kassaChecked = false;
};

// The price settings of a priced document: "Цены" (btnCenaDoc) with the
// price type (labTypeCen) and the VAT mode (labNDS). The dialog's choice goes
// into the record; when it changed anything, "Пересчитать таблицу?" and Yes
// runs the window's re-pricing.
class PricePanel : public QWidget {
    Q_OBJECT
public:
    PricePanel(DocumentRecord& record, QWidget* parent);

    void showRecord();
    void setRepricing(std::function<void()> reprice) { m_reprice = std::move(reprice); }
    void btnCenaDocClick();

    QPushButton* btnCenaDoc() const { return m_btnCenaDoc; }
    QLabel* labTypeCen() const { return m_labTypeCen; }
    QLabel* labNDS() const { return m_labNDS; }

signals:
    // The dialog was accepted: the window shows the lines and totals again.
    void edited();

private:
    DocumentRecord& m_record;
    QPushButton* m_btnCenaDoc;
    QLabel* m_labTypeCen;
    QLabel* m_labNDS;
    std::function<void()> m_reprice;
};

// A sum with two decimals and the decimal comma, as the payment edits show it.
QString twoPlaces(double v);

} // namespace lv::documents
