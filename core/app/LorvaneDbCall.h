#pragma once

#include "core/db/Location.h"

#include <QString>
#include <QStringList>

namespace lv {

// What LorvaneDb, the server tool, is asked to do: its command line over the
// server that the settings file beside it names.
struct LorvaneDbCall {
    enum class Command { Create, Copy, Discounts, Grant, Upgrade, AdminSql, Balances };
    Command command = Command::Create;
    QString file;         // Copy: the shop's database file; Balances: a database file checked instead of a server's
    bool rebuild = false; // Balances: the kept balances that differ are rebuilt (--rebuild)
    db::Location where;   // the database on the server, logged in as its owner (--owner, else as the programs)
    // The role the programs log in as (--user, else DBUser, else libpq's
    // default) and the query editor's two (--query-user, else DBQueryUser,
    // else the programs' role with "_query" after it; --query-write-user,
    // else DBQueryWriteUser, else "_query_write" after it): they get rights
    // on rows.
    QString programs;
    QString query;
    QString queryWrite;
    // Why the call cannot run, as the tool says it before it ends with code 2
    // (its usage for a command line it does not understand); empty when it can.
    QString refusal;
};

// What the tool's exit code tells a script: done; failed, nothing made or
// given; the command line refused before any server was asked; done (a
// database made, rights given), with something left that the server's
// administrator does (a role to make, the administrator's step), said on
// the error output. The balances' check ends with 1 when the balances
// differ and were not rebuilt.
inline constexpr int kLorvaneDbDone = 0;
inline constexpr int kLorvaneDbFailed = 1;
inline constexpr int kLorvaneDbRefused = 2;
inline constexpr int kLorvaneDbLeft = 3;

// The port a server location is reached at: the one it names, else libpq's
// default (PGPORT, else 5432).
int serverPortOf(const db::Location& where);

// Reads the command line `args` (without the program's name). What the
// options leave out comes from the settings file in `folder`, AplConf.ini or
// else AplConfK.ini, read into the program-wide settings. A port, given or
// read, is a whole number from 1 to 65535 (in the file also 0: libpq's
// default).
LorvaneDbCall readLorvaneDbCall(const QStringList& args, const QString& folder);

} // namespace lv
