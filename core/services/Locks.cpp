/*
 * Keeps record locks as rows of tBlockingSprDoc, where a row for an element type, kind and record
 * ID means the record is taken. The check, the insert and the delete address that row by the same
 * three integers.
 */
#include "core/services/Locks.h"

#include "core/db/Query.h"

namespace lv {

namespace {
QString whereRecord(int elementType, int kind, int id) {
    return QStringLiteral(" WHERE kodTypeElementa=%1 AND kodTypeSprDoc=%2 AND id_sprdoc=%3")
        .arg(elementType)
        .arg(kind)
        .arg(id);
}
} // namespace

bool IsBlocked(int elementType, int kind, int id, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT 1 FROM tBlockingSprDoc") + whereRecord(elementType, kind, id), {}, c)
        .isValid();
}

bool SetBlocking(int elementType, int kind, int id, bool lock, db::Connection& c) {
    db::Query q(c);
    if (lock)
        q.prepare(QStringLiteral("INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, id_sprdoc) "
                                 "VALUES (%1, %2, %3) ON CONFLICT DO NOTHING")
                      .arg(elementType)
                      .arg(kind)
                      .arg(id));
    else
        q.prepare(QStringLiteral("DELETE FROM tBlockingSprDoc") + whereRecord(elementType, kind, id));
    q.exec();
    // An insert that met an existing row and a delete that found none both affect zero rows, so
    // either returns false.
    return q.numRowsAffected() > 0;
}

} // namespace lv
