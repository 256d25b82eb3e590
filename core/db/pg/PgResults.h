#pragma once

// What the server side of a connection reads in a request's results, shared by
// its files (PgConnection.cpp, PgRequests.cpp).
#include "core/db/DbError.h"

#include <QString>

#include <libpq-fe.h>

namespace lv::db {

// A request while another's answer is awaited (the program's windows are
// painted meanwhile) would mix the two on one connection.
inline DbError busyNow(const QString& sql) {
    return DbError(DbError::Kind::Statement,
                   QStringLiteral("Программа ждет ответа сервера базы данных: повторите действие, когда он ответит."),
                   sql);
}

inline bool failedStatus(ExecStatusType st) {
    return st == PGRES_BAD_RESPONSE || st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR;
}

// A failure that ends the session with it: the server is shutting down or
// restarting, or an administrator ended the session (its connection closes
// right after).
inline bool endsTheSession(const PGresult* r) {
    if (!r || !failedStatus(PQresultStatus(r)))
        return false;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && (qstrncmp(state, "08", 2) == 0 || qstrncmp(state, "57P0", 4) == 0);
}

} // namespace lv::db
