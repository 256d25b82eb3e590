#pragma once

#include "core/db/Database.h"
#include "core/db/Read.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace lv::posting {

// The largest magnitude a number column of a document holds: a quantity
// ("kolvo"), a price ("cena...") or, any other, a sum.
double numberLimit(const QString& column);

// The first value of a document that its column cannot hold (not a number,
// infinite, beyond numberLimit, or a quantity × price beyond a sum; an empty
// quantity or price, which is how SQLite keeps a NaN), told as the user reads
// it: "Строка 2 (Гвозди): недопустимое значение (количество: ∞)!\r..." or
// "Строка 2 (Гвозди): не указана цена!" for a line of `table` (rows whose
// id_doc is `id`), "Недопустимое значение в документе (...)" for the header
// (`table`'s row `id`). "" when every value fits.
QString numberFault(const QString& table, int id, bool header, db::Connection& c);
// The same in two steps: its read as a handle (none where `table` has no
// number to check), for a caller that sends it ahead; the fault from it.
db::Read numberFaultRead(const QString& table, int id, bool header, db::Connection& c);
QString numberFault(db::Read& read, const QString& table, bool header, db::Connection& c);

// The same for a header row already read, its values given by column name.
QString headerNumberFault(const QString& table, const std::function<QVariant(const QString&)>& field,
                          db::Connection& c);

// The same for a line given before it is stored (its values by column
// name), the `number`th of its document, naming `itemName()`: a text in a
// number column is refused here, before the server, whose number columns
// take none, refuses the write.
QString lineValuesFault(const QString& table, int number, const std::function<QString()>& itemName,
                        const std::function<QVariant(const QString&)>& field, db::Connection& c);

} // namespace lv::posting
