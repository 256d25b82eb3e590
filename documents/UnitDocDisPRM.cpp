/*
 * Fits the general document window to the taking apart of made products by supplying the record
 * type, the control names, the line query and its columns. The base constructor has built the
 * controls by the time they are renamed here.
 */
#include "documents/UnitDocDisPRM.h"

#include "documents/LineGrids.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"

#include <QLineEdit>

namespace lv::documents {

TfrmDocDisassPRM::TfrmDocDisassPRM(QWidget* parent) : TfrmDocWindow(std::make_unique<DisassemblyRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocDisassPRM"));
    // The names its controls have always had, for the language file and
    // the plug-ins.
    refEdit(QStringLiteral("id_proect"))
        ->setNames(QStringLiteral("stProect"), QStringLiteral("btnSelProekt"), QStringLiteral("btnDelProekt"));
    leKoment()->setObjectName(QStringLiteral("edtKoment"));
    btnAddSTR()->setObjectName(QStringLiteral("btnAddProdukt"));
}

// The left joins keep a line visible when its product, goods or unit row is missing; with inner
// joins it would vanish from the grid while still being in the document.
QString TfrmDocDisassPRM::gridSql() const {
    // The code and unit are those of the goods the product is made as.
    return QStringLiteral("SELECT T1.ID as idStr, T2.ID as idPROD, tTovar.kod, T2.name_prod as NamePROD, tOKEI.Name as "
                          "NameOKEI, T1.kolvo FROM ((tTabDisasPRM T1 LEFT JOIN tPRMDocSakTab T2 ON T1.id_prod=T2.ID) "
                          "LEFT JOIN tTovar ON T2.id_product_bas=tTovar.ID) LEFT JOIN tOKEI ON "
                          "tTovar.id_bas_ei=tOKEI.ID WHERE T1.id_doc=%1 ORDER BY T1.ID")
        .arg(record().id());
}

// Field names must match the aliases in gridSql, and kolvo also the name tested in editableField.
// The quantity shows three decimals, so 2.5 appears with two trailing zeros.
GridColumns TfrmDocDisassPRM::gridColumns() const {
    return {{QStringLiteral("idStr"), {}, 0, {}, true},
            {QStringLiteral("idPROD"), {}, 0, {}, true},
            {QStringLiteral("kod"), QStringLiteral("Код"), 8},
            {QStringLiteral("NamePROD"), QStringLiteral("Наименование издения"), 40},
            {QStringLiteral("NameOKEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter},
            {QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 9, QStringLiteral("#0.000")}};
}

bool TfrmDocDisassPRM::editableField(const QString& field) const {
    return field == QLatin1String("kolvo");
}

} // namespace lv::documents
