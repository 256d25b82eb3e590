#pragma once

#include "platform/DataGrid.h"

#include <QString>

#include <vector>

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// The lines grid of the goods documents: what its statement reads and the
// columns it shows, for the working copy (keys idStrTMP and ID_Str_tab) and
// for stored lines (key idStr) alike.

using GridColumns = std::vector<ui::QueryRowsModel::Column>;

// The lines of the record's lines table now: the key, the goods' ID (idTov),
// code and name (TovarName), then `columns` over the line T1 and the unit
// tOKEI, in the order the lines were entered. Lines whose goods or unit is
// gone still show. Where the kind's lines may be made products (vid_tov),
// idTov is the line's id_tovar, the statement ends with VT, its vid_tov (0
// for goods), and a made product shows its own name with the code and unit
// of the goods it is made as.
enum class LinesOf {
    // The document's lines, its ID written into the text.
    Document,
    // The same, its ID bound as :pLinesDoc: one text for every document of
    // the kind, kept prepared by a grid that shows one after another.
    BoundDocument,
    // Only the lines entered after the line whose ID is bound as
    // :pAfterLine (those appended to a grid showing the statement), the
    // document's ID bound as :pLinesDoc.
    AfterLine,
};
QString linesGridSql(const DocumentRecord& r, const QString& columns, LinesOf which = LinesOf::Document);
// The key and goods columns of that statement: code and name shown.
GridColumns linesGridKeys(const DocumentRecord& r, int nameWidth = 40);

// The priced lines: quantity, unit, price, sum, VAT rate and VAT sum (the
// last two shown only while the document counts VAT).
inline const QString kPricedLineFields =
    QStringLiteral("T1.kolvo, tOKEI.Name as NameEI, T1.cena, T1.summa, T1.ndsStavka, T1.ndsSumma");
void addPricedColumns(const DocumentRecord& r, GridColumns& columns);

// The last, hidden column of lines that may be made products: VT.
void addMadeProductColumn(GridColumns& columns);

// The quantity lines (transfer, write-off): quantity and unit.
inline const QString kQuantityLineFields = QStringLiteral("T1.kolvo, tOKEI.Name as NameEI");
void addQuantityColumns(GridColumns& columns);

} // namespace lv::documents
