#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// The document's price type and VAT: "Цены" (btnCenaDoc) opens the price
// dialog, labTypeCen shows the type, labNDS the VAT mode. After a change the
// user is asked "Пересчитать таблицу?" and `reprice` prices the lines again.
class PriceSettings : public QWidget {
    Q_OBJECT
public:
    PriceSettings(DocumentRecord& record, std::function<void()> reprice, QWidget* parent);

    void showRecord();
    // The price dialog (editDocPrices); `applied` follows, so that the VAT
    // columns, the lines and the totals of the window follow the settings.
    void btnCenaDocClick();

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
