#pragma once

// The roles a shop's database on a server is used with, and their rights:
//  - the owner: owns the tables; makes, copies and upgrades the structure
//    (LorvaneDb, on the administrator's computer only);
//  - the programs' role: what the programs log in as on every workstation:
//    rows of every table and the ID counters, nothing of the structure;
//  - the query editor's two roles: what statements typed by a user run as:
//    the read role reads the rows of the tables the editor shows and nothing
//    else, for a user without the right to change rows; the write role also
//    inserts, changes and deletes them, for a user with it. Neither has an ID
//    counter (an insert takes its ID from the column's own default, which
//    needs no right on the counter) nor membership in any other role.
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv::db {

// Whether the connection's server has a role of that name.
bool roleExists(Connection& c, const QString& role);
// The query editor's roles of the connection's location that have been made
// on its server, the read role first (none on the file, which has no roles).
QStringList queryRolesMade(Connection& c);

struct ServerRoles {
    // Empty: the connection's own role (then it owns the tables), unchecked;
    // named, even as the connection's own, it is checked as the programs'.
    QString programs;
    QString query;      // the editor's read role; empty: none
    QString queryWrite; // the editor's write role; empty: none
    // Tables the query editor's role may neither read nor change.
    QStringList hiddenFromQueries;
};

// Refuses (DbError Refused, naming it and why) a role the server does not
// have, a programs' role that is a superuser or one of the query editor's
// roles (named so, or holding what only an editor's role holds), and an
// editor's role that could do more than the editor may.
void checkServerRoles(Connection& owner, const ServerRoles& roles);

// Gives the roles their rights on every table and ID counter of the
// connection's database (the connection's role must own them); rights given
// before are taken back first, so that a table hidden later is hidden. Also
// takes from everyone the rights the server gives every role by default that
// the programs need not (connecting to the database, temporary tables;
// creating in the schema, where the server lets its owner take it). The
// roles are checked first (checkServerRoles): a refused one gets nothing,
// and all is one transaction, so that a failure gives nothing. Returns what
// it could not do and why (empty: all done).
QStringList grantServerRoles(Connection& owner, const ServerRoles& roles);

// True when the connection's role may change the database's structure: the
// file, or a server role that owns the tables (or is a superuser).
bool ownsStructure(Connection& c);

} // namespace lv::db
