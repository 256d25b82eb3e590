#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// The prices of a priced document in its header: "Цены" (btnCenaDoc) with
// the price type (labTypeCen) and the VAT label (labNDS). "Цены" opens the
// price settings; the window learns what was chosen from pricesChosen().
class PriceBar : public QWidget {
    Q_OBJECT
public:
    PriceBar(DocumentRecord& record, QWidget* parent);

    void showRecord();
    // "Цены": the dialog, its choice kept in the record and shown.
    void btnCenaDocClick();
    // Room for the kind's own price buttons after the labels.
    QHBoxLayout* tools() const { return m_lay; }

    QLabel* labTypeCen() const { return m_labTypeCen; }
    QLabel* labNDS() const { return m_labNDS; }

signals:
    // The settings were accepted; `reprice` when the user wants the lines
    // priced again.
    void pricesChosen(bool reprice);

private:
    DocumentRecord& m_record;
    QHBoxLayout* m_lay;
    QPushButton* m_btnCenaDoc;
    QLabel* m_labTypeCen;
    QLabel* m_labNDS;
};

} // namespace lv::documents
