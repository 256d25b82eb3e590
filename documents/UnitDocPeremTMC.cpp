#include "documents/UnitDocPeremTMC.h"

#include "core/kinds/Kinds.h"
#include "documents/DocParts.h"
#include "documents/TransferPrint.h"
#include "platform/SplitButton.h"

namespace lv::documents {

TfrmDocPeremTMC::TfrmDocPeremTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<TransferRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocPeremTMC"));
    addPrintForm(QStringLiteral("Перемещение"), [this] { btnPrintClick(); });
    printButton()->setObjectName(QStringLiteral("btnPrint"));
}

QString TfrmDocPeremTMC::gridSql() const {
    return goodsGridSql({QStringLiteral("kolvo")});
}

std::vector<ui::QueryRowsModel::Column> TfrmDocPeremTMC::gridColumns() const {
    return goodsGridColumns(40);
}

QString TfrmDocPeremTMC::addGoods(int goods) {
    return transfer().addGoods(goods);
}

QString TfrmDocPeremTMC::replaceGoods(int key, int goods) {
    return transfer().replaceGoods(key, goods);
}

bool TfrmDocPeremTMC::editableField(const QString& field) const {
    return field == QLatin1String("kolvo");
}

QString TfrmDocPeremTMC::commitCell(int key, const QString& field, double value) {
    return field == QLatin1String("kolvo") ? transfer().setQuantity(key, value) : QString();
}

QString TfrmDocPeremTMC::dropRefusedSelection(int code) {
    return transfer().dropServices(code);
}

void TfrmDocPeremTMC::btnPrintClick() {
    if (!printAllowed())
        return;
    const TElementRef type = pickFromList(listkind::TypeCena, this).value_or(TElementRef{});
    showReport(transferNote(transfer(), type));
}

} // namespace lv::documents
