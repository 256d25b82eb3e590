#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace lv::db {
class ReadAhead;
}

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
// The read of numberFault for the lines of `table` whose id_doc is `id`,
// sent ahead (db::ReadAhead).
void sendNumberFaultAhead(db::ReadAhead& ahead, const QString& table, int id, db::Connection& c);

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
