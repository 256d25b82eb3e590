#pragma once

#include "core/db/Database.h"

#include <QString>

#include <vector>

namespace lv::refbooks {

// Reference elements are deleted only when nothing refers to them. The
// places that can hold an element's ID are found in the schema by column
// name, so a table added later is checked without anyone remembering to.

// One place an element of a kind may be referred to.
struct RefPlace {
    QString table;
    QString column;
    QString condition; // further condition, "" when none (e.g. "(vid_tov=0)")
};

// The table of a deletable kind ("" for a kind that is not deleted this way).
QString elementTable(int kind);

// Every place holding an element of the kind: each column of the current
// schema that names the kind, outside scratch tables, working copies, the
// event log and the rows deleted together with the element; plus the user
// defaults that name it.
std::vector<RefPlace> referencePlaces(int kind);

// How many rows refer to the element.
int countReferences(int kind, int id, db::Connection& c = db::current());

struct ElementDeletion {
    enum Outcome { Deleted, Locked, Referenced, CurrentUser, Missing, Restricted } outcome = Deleted;
    int references = 0;
};

// Deletes an element of a reference book (warehouses 1, units 2, projects 3,
// users 4, goods 10, counterparties 11, banks 17, cash desks 19, seasons 32,
// property values 18) after the lock and reference checks, together with the
// rows that belong to it (prices and composition of goods, bank accounts of
// a counterparty, a user's defaults, a season's months), and logs it, all in
// one transaction. Users are deleted by the administrator only (Restricted
// for anyone else). Database errors propagate after the rollback.
ElementDeletion deleteElement(int kind, int id, db::Connection& c = db::current());

// The refusal shown for an outcome other than Deleted ("" for Deleted).
QString deletionMessage(const ElementDeletion& d);

// "Имеются ссылки на элемент!\rУдаление запрещено!", with the number of
// references on a line of its own when there are any.
QString referencesMessage(int count);

// A refusal's text as the system words it, then "<countCaption><count>" on a
// line of its own when the count is above 0.
QString refusalWithCount(const QString& text, const QString& countCaption, int count);

} // namespace lv::refbooks
