#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// Money paid out or in together with a goods document, from a cash desk:
// "Оплата" (cbOplata), the amount (sOpl) and the desk (stKassa, chosen by a
// double-click on it or by its button), shown only while "Оплата" is
// ticked. Ticking proposes the sum of the lines. The record keeps the amount
// (SumOplata) and the desk (id_kassa).
class PaymentBox : public QWidget {
    Q_OBJECT
public:
    PaymentBox(DocumentRecord& record, QWidget* parent);

    // The record's payment shown. The first time (the document was just
    // opened) a desk that does not exist is told once.
    void showRecord();
    // The amount into the record; the refusal to show when it is no number.
    QString readRecord();
    void setReadOnly(bool readOnly);

    void cbOplataClick();
    void stKassaDblClick();

    QCheckBox* cbOplata() const { return m_cbOplata; }
    QLineEdit* sOpl() const { return m_sOpl; }
    QLabel* stKassa() const { return m_stKassa; }

signals:
    // The user changed the payment.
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
    bool m_checked = false;
    bool m_readOnly = false;
};

} // namespace lv::documents
