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

// Header pieces of the priced document windows (receipt, return to
// supplier), each bound to the window's record.

// The payment made with the document through a cash desk: "Оплата"
// (cbOplata), the amount (sOpl, shown while ticked; ticking proposes the
// document's total) and the desk (stKassa: double-click, or "...", picks
// another). `edited` follows every change the user makes.
class PaymentPanel : public QWidget {
    Q_OBJECT
public:
    PaymentPanel(DocumentRecord& record, QWidget* parent);

    // The record's payment and desk shown. The first time, a desk that does
    // not exist is told ("Не определена касса!"); the document keeps it.
    void showRecord();
    // The amount typed goes into the record (0 while unticked); "" when it
    // did, else the refusal to show.
    QString readRecord();

    void cbOplataClick();
    void stKassaDblClick();

    QCheckBox* cbOplata() const { return m_cbOplata; }
    QLineEdit* sOpl() const { return m_sOpl; }
    QLabel* stKassa() const { return m_stKassa; }

signals:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDesk();

    DocumentRecord& m_record;
    QCheckBox* m_cbOplata;
    QLineEdit* m_sOpl;
    QLabel* m_stKassa;
    QToolButton* m_btnKassa;
    bool m_deskChecked = false;
};

// The document's price type and VAT: "Цены" (btnCenaDoc) opens the price
// dialog, labTypeCen shows the type, labNDS the VAT mode. After a change the
// user is asked "Пересчитать таблицу?" and `reprice` prices the lines again.
class PriceSettings : public QWidget {
    Q_OBJECT
public:
    PriceSettings(DocumentRecord& record, std::function<void()> reprice, QWidget* parent);

    void showRecord();
    // The dialog; true when the price type or VAT changed. `applied`
    // follows once the dialog was confirmed (the VAT columns, the lines and
    // the totals of the window follow the new settings).
    bool btnCenaDocClick();

    QPushButton* btnCenaDoc() const { return m_btnCenaDoc; }
    QLabel* labTypeCen() const { return m_labTypeCen; }
    QLabel* labNDS() const { return m_labNDS; }

signals:
    void applied();

private:
    DocumentRecord& m_record;
    std::function<void()> m_reprice;
    QPushButton* m_btnCenaDoc;
    QLabel* m_labTypeCen;
    QLabel* m_labNDS;
};

} // namespace lv::documents
