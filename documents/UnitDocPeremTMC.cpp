/*
 * Gives the common document window what a transfer needs: a lines grid of key and quantity
 * columns, one editable field, and a printed note built from the TransferRecord for the chosen
 * price type.
 */
#include "documents/UnitDocPeremTMC.h"

#include "documents/LineGrids.h"
#include "documents/TransferPrint.h"
#include "platform/SplitButton.h"

namespace lv::documents {

TfrmDocPeremTMC::TfrmDocPeremTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<TransferRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocPeremTMC"));
    addPrintForm(QStringLiteral("Перемещение"), [this] { btnPrintClick(); });
    printButton()->setObjectName(QStringLiteral("btnPrint"));
}

QString TfrmDocPeremTMC::gridSql() const {
    return linesGridSql(record(), kQuantityLineFields);
}

std::vector<ui::QueryRowsModel::Column> TfrmDocPeremTMC::gridColumns() const {
    GridColumns c = linesGridKeys(record(), 40);
    addQuantityColumns(c);
    return c;
}

bool TfrmDocPeremTMC::editableField(const QString& field) const {
    // Only the quantity, kolvo, can be edited in the grid; every other field name, such as cena,
    // gives false.
    return field == QLatin1String("kolvo");
}

QString TfrmDocPeremTMC::dropRefusedSelection(int code) {
    return transfer().dropServices(code);
}

void TfrmDocPeremTMC::btnPrintClick() {
    printAtPriceType([this](const TElementRef& type) { return transferNote(transfer(), type); });
}

} // namespace lv::documents
