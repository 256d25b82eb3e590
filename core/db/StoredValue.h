#pragma once

// The one conversion of a value into what the database keeps, for a
// statement's parameters and a stream's rows alike (internal to core/db).
#include "core/db/Query.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lv::db {

// The stored form of a date-time as the engine takes it. A posting binds the
// same date into every row it writes: the last one is kept.
const QByteArray& storedDateTime(const QDateTime& dt);

// What is bound as NULL: nothing, a null text or bytes, an invalid date.
bool boundAsNull(const QVariant& v);

// Hands `v` to `to` in its stored form: to.null(), to.integer(qint64),
// to.real(double), to.text(utf8) or to.bytes(bytes). A number neither engine
// should keep and a text holding a NUL are refused (DbError) naming the
// field `label()` gives, of the statement `sql`, before anything is written.
template <class To, class Label> void putStored(const QVariant& v, To&& to, const QString& sql, const Label& label) {
    if (boundAsNull(v)) {
        to.null();
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        to.integer(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // One rule for both engines: what neither should keep is refused
        // before anything is written.
        const double d = v.toDouble();
        if (!isStorableNumber(d))
            refuseUnstorableNumber(d, sql, label());
        to.real(d);
        return;
    }
    case QMetaType::QDateTime:
        to.text(storedDateTime(*static_cast<const QDateTime*>(v.constData())));
        return;
    case QMetaType::QDate:
        to.text(storedDateTime(dayStart(v.toDate())));
        return;
    case QMetaType::QByteArray:
        to.bytes(*static_cast<const QByteArray*>(v.constData()));
        return;
    default: {
        // Neither engine keeps a NUL in a text the same way (the server
        // none at all): refused, naming the field.
        const QString text = v.toString();
        if (text.contains(QChar(0)))
            refuseNulText(text, sql, label());
        to.text(text.toUtf8());
        return;
    }
    }
}

} // namespace lv::db
