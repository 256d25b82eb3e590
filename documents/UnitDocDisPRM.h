#pragma once

#include "core/documents/DisassemblyRecord.h"
#include "documents/DocWindow.h"

namespace lv::documents {

// "Разборка изделия": made products (lines of production orders) taken apart
// again, their materials back into stock when it is posted. Number, date,
// project and comment; lines are made products with a quantity, stored as
// they change (the first one stores the document). Saving a posted
// disassembly unposts it, saves it and posts it again at once.
class TfrmDocDisassPRM : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocDisassPRM(QWidget* parent = nullptr);

    DisassemblyRecord& disassembly() { return static_cast<DisassemblyRecord&>(record()); }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    QString goodsColumn() const override { return QStringLiteral("NamePROD"); }
    bool lineTakesOtherGoods(int) const override { return false; }
    bool editableField(const QString& field) const override;
};

} // namespace lv::documents
