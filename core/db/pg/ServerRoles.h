#pragma once

// The roles a shop's database on a server is used with, and their rights:
//  - the owner: owns the tables; makes, copies and upgrades the structure
//    (LorvaneDb, on the administrator's computer only);
//  - the programs' role: what the programs log in as on every workstation:
//    rows of every table and the ID counters, nothing of the structure;
//  - the query editor's role: what statements typed by a user run as: rows
//    of the tables the editor shows, no ID counter (an insert still takes
//    its ID), no membership in any other role.
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv::db {

// The query editor's role of a server location: its own name when the
// settings give one, else the programs' role's with "_query" after it.
QString queryRoleOf(const Location& where);
// The location the query editor's statements log in at.
Location queryLocationOf(const Location& where);
// The role libpq logs in as for a location: the one it names, else libpq's
// default (PGUSER, else the system user's name).
QString loginRoleOf(const Location& where);

// Whether the connection's server has a role of that name.
bool roleExists(Connection& c, const QString& role);
// Whether the query editor's role of the connection's location has been made
// on its server (false on the file, which has no roles).
bool queryRoleMade(Connection& c);

struct ServerRoles {
    QString programs; // empty: the connection's own role (then it owns the tables)
    QString query;    // empty: none
    // Tables the query editor's role may neither read nor change.
    QStringList hiddenFromQueries;
};

// Gives the roles their rights on every table and ID counter of the
// connection's database (the connection's role must own them); rights given
// before are taken back first, so that a table hidden later is hidden. Also
// takes from everyone the rights the server gives every role by default that
// the programs need not (temporary tables; creating in the schema, where the
// server lets its owner take it). A role that does not exist is named in the
// DbError thrown. Returns what it could not do and why (empty: all done).
QStringList grantServerRoles(Connection& owner, const ServerRoles& roles);

// True when the connection's role may change the database's structure: the
// file, or a server role that owns the tables (or is a superuser).
bool ownsStructure(Connection& c);

// Refuses (DbError Refused) a query editor's session whose role could do more
// than the editor may: a superuser, a role that owns the tables or the
// database, creates in the schema, may make roles or databases, is a member
// of another role (it could switch to it), or may read a hidden table.
void refuseWiderQueryRole(Connection& c, const QStringList& hiddenTables);

// A server's refusal of a user's statement (no right on a table, a column, an
// ID counter, a function) said in the programs' words; other texts as they are.
QString serverRefusalText(const QString& serverText, const Location& where);

} // namespace lv::db
