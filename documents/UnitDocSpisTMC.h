#pragma once

#include "core/documents/WriteOffRecord.h"
#include "documents/DocWindow.h"

namespace lv::documents {

// "Списание ТМЦ": goods taken off the books from one warehouse, goods and
// quantities only. Besides the common document window: the fill from a
// transfer ("Перемещение ТМЦ") and the write-off act, valued at the batches'
// purchase prices or at a chosen price type.
class TfrmDocSpisTMC : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocSpisTMC(QWidget* parent = nullptr);

    WriteOffRecord& spis() { return static_cast<WriteOffRecord&>(record()); }

    // "Перемещение ТМЦ": picks a transfer of the last 60 days and copies its
    // lines, after the existing ones or in their place.
    void N_ImpTovarClick();
    // "Печать": the write-off act.
    void btnPrintClick();

    ui::SplitButton* btnLoadTablDoc() const { return m_btnLoadTablDoc; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    bool editableField(const QString& field) const override;
    void setKindReadOnly(bool readOnly) override;

private:
    ui::SplitButton* m_btnLoadTablDoc;
};

} // namespace lv::documents
