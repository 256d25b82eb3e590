#pragma once

#include "core/documents/TransferRecord.h"
#include "documents/DocWindow.h"

namespace lv::documents {

// "Перемещение ТМЦ": goods leaving a source warehouse ("Склад источник:")
// for a receiving one, quantities only. Posting takes them out batch by
// batch and books them in; it needs a stored document without unsaved
// changes. Services are refused however they are picked (the record's line
// entry). The note prints what the posting booked.
class TfrmDocPeremTMC : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocPeremTMC(QWidget* parent = nullptr);

    TransferRecord& transfer() { return static_cast<TransferRecord&>(record()); }

    // "Печать": the transfer note of a posted transfer, at the costs of its
    // batches or at the prices of a price type chosen in the list.
    void btnPrintClick();

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    bool editableField(const QString& field) const override;
    QString dropRefusedSelection(int code) override;
};

} // namespace lv::documents
