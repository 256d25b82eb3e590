#pragma once

#include "core/documents/ReserveRecord.h"
#include "documents/DocWindow.h"

class QLabel;
class QPushButton;

namespace lv::documents {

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

    QLabel* labTypeCen() const { return m_labTypeCen; }
    QLabel* labNDS() const { return m_labNDS; }
    QLabel* infoDocOsn() const { return m_infoDocOsn; }
    QPushButton* btnCenaDoc() const { return m_btnCenaDoc; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString addGoods(int goods) override;
    QString replaceGoods(int key, int goods) override;
    bool editableField(const QString& field) const override;
    QString commitCell(int key, const QString& field, double value) override;
    QString dropRefusedSelection(int code) override;

private:
    void SetNDSMode();

    QPushButton* m_btnCenaDoc;
    QLabel* m_labTypeCen;
    QLabel* m_labNDS;
    QLabel* m_infoDocOsn;
};

} // namespace lv::documents
