#pragma once

#include "core/documents/ReserveRecord.h"
#include "documents/DocWindow.h"

class QLabel;
class QPushButton;

namespace lv::documents {

class PriceSettings;

// "Резерв ТМЦ": goods of one warehouse set aside for a buyer at sale prices.
// Besides the common document window: the price type and VAT ("Цены") and
// the sale that realised the reserve (infoDocOsn), which makes it read-only.
class TfrmDocReservTMC : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocReservTMC(QWidget* parent = nullptr);

    ReserveRecord& reserve() { return static_cast<ReserveRecord&>(record()); }

    // "Цены": price type and VAT of the reserve.
    void btnCenaDocClick();

    QLabel* labTypeCen() const;
    QLabel* labNDS() const;
    QPushButton* btnCenaDoc() const;
    QLabel* infoDocOsn() const { return m_infoDocOsn; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    bool editableField(const QString& field) const override;
    QString dropRefusedSelection(int code) override;

private:
    PriceSettings* m_prices;
    QLabel* m_infoDocOsn;
};

} // namespace lv::documents
