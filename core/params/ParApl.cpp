/*
 * Stores application parameters as rows of tParApl, one per code, with the value in one of three
 * typed columns that parAplColumn picks for reading and writing alike. GetParApl queries a single
 * row or, while a ParAplHeld lives on the thread, answers from a map of the whole table kept per
 * connection. SetParApl drops that map before it writes, so the next read under a holder loads the
 * table again. Whether a row was found travels beside the value in gParAplMissing, which the next
 * read overwrites.
 */
#include "core/params/ParApl.h"

#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/Transaction.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <map>

namespace lv {

std::atomic<int> gParAplMissing{0};

// A code that is not listed counts as text. A new integer or date code has to be added here, or it
// is both written to and read from snachStr.
ParAplColumn parAplColumn(int code) {
    switch (code) {
    case 2:
    case 3:
    case 15:
    case 18:
    case 19:
    case 24:
    case 25:
    case 30:
    case 31:
    case 32:
    case 33:
    case 40:
    case 41:
    case 63:
    case 65:
    case 66:
    case 67:
    case 69:
    case 71:
    case 100:
        return ParAplColumn::Int;
    case 4:
        return ParAplColumn::DateTime;
    default:
        return ParAplColumn::Str;
    }
}

namespace {

// The values held by ParAplHeld, per connection: every code's, read at once.
thread_local int t_heldDepth = 0;
thread_local std::map<const db::Connection*, std::map<int, QVariant>> t_held;
// The outermost one's read, sent ahead; dropped by a change of a parameter.
thread_local std::unique_ptr<db::Read> t_ahead;

db::Read allRead(db::Connection& c) {
    return db::Read(c, QStringLiteral("SELECT ParKod, snachInt, snachDT, snachStr FROM tParApl"));
}

// Only the column of the code's type is looked at. A NULL in an integer column becomes 0.0, yet
// the row still counts as found.
QVariant typedValue(int code, const QVariant& i, const QVariant& dt, const QVariant& str) {
    switch (parAplColumn(code)) {
    case ParAplColumn::Int:
        return QVariant(i.toDouble());
    case ParAplColumn::DateTime:
        return QVariant(db::fromDbDateTime(dt));
    case ParAplColumn::Str:
        return QVariant(str.toString());
    }
    return {};
}

QVariant readParApl(int code, db::Connection& c, bool& missing) {
    // Read at every posting: prepared once per connection.
    db::CachedQuery q(QStringLiteral("SELECT snachInt, snachDT, snachStr FROM tParApl WHERE ParKod=%1").arg(code), c);
    q->exec();
    missing = !q->next();
    if (missing)
        return QVariant(0);
    return typedValue(code, q->value(0), q->value(1), q->value(2));
}

// Every parameter of the connection's database, in one statement.
std::map<int, QVariant> readAll(db::Connection& c) {
    std::map<int, QVariant> all;
    db::Read own = allRead(c);
    // t_ahead is null when the holder got no connection, when sending failed or after SetParApl,
    // so a read of the same statement stands by as the alternative.
    db::Rows q = db::sentOr(t_ahead.get(), own).take();
    while (q->next()) {
        const int code = q->value(0).toInt();
        all.emplace(code, typedValue(code, q->value(1), q->value(2), q->value(3)));
    }
    return all;
}

} // namespace

ParAplHeld::ParAplHeld() {
    ++t_heldDepth;
}

ParAplHeld::ParAplHeld(db::Connection& c) {
    // The depth is raised before the early return, so that the destructor's decrement balances for
    // nested holders too. Only the outermost one sends a read.
    if (t_heldDepth++ > 0)
        return;
    try {
        t_ahead = std::make_unique<db::Read>(allRead(c));
        t_ahead->send();
    } catch (const db::DbError&) {
        // Nothing sent ahead: the first need reads, and says what fails.
        t_ahead.reset();
    }
}

ParAplHeld::~ParAplHeld() {
    // The values go with the outermost holder; an inner one ending must not take them from the
    // action still running around it.
    if (--t_heldDepth == 0) {
        t_held.clear();
        t_ahead.reset();
    }
}

QVariant GetParApl(int code, db::Connection& c) {
    if (t_heldDepth > 0) {
        auto held = t_held.find(&c);
        // The table is read on first need. If readAll throws, no entry is made and the next call
        // tries again.
        if (held == t_held.end())
            held = t_held.emplace(&c, readAll(c)).first;
        // The map holds the whole table, so a code absent from it has no row and needs no query to
        // prove it.
        const auto it = held->second.find(code);
        gParAplMissing = it == held->second.end() ? 1 : 0;
        return it == held->second.end() ? QVariant(0) : it->second;
    }
    bool missing = false;
    QVariant v = readParApl(code, c, missing);
    gParAplMissing = missing ? 1 : 0;
    return v;
}

namespace {

[[noreturn]] void notConvertible(int code, const QVariant& v) {
    throw db::DbError(db::DbError::Kind::Value,
                      QStringLiteral("Значение \"%1\" не подходит для параметра %2").arg(v.toString()).arg(code));
}

QVariant convertFor(int code, const QVariant& value) {
    switch (parAplColumn(code)) {
    case ParAplColumn::Int: {
        bool ok = false;
        double d = 0;
        if (value.metaType().id() == QMetaType::QString)
            d = parseNumber(value.toString(), &ok);
        else if (value.metaType().id() == QMetaType::Bool) {
            d = value.toBool() ? 1 : 0;
            ok = true;
        } else
            d = value.toDouble(&ok);
        if (!ok)
            notConvertible(code, value);
        // The column takes whole numbers, so a fraction is rounded and not cut off: 2.6 is stored
        // as 3.
        return QVariant(static_cast<qint64>(roundTo(d, 0)));
    }
    case ParAplColumn::DateTime: {
        QDateTime dt;
        if (value.metaType().id() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.metaType().id() == QMetaType::QDate)
            dt = db::dayStart(value.toDate());
        else {
            // Text is tried in the user's notation first; only if that fails is the value read in
            // the database's form.
            dt = parseDateTime(value.toString());
            if (!dt.isValid())
                dt = db::fromDbDateTime(value);
        }
        if (!dt.isValid())
            notConvertible(code, value);
        return QVariant(dt);
    }
    case ParAplColumn::Str:
        if (value.metaType().id() == QMetaType::Double)
            return QVariant(formatNumber(value.toDouble()));
        return QVariant(value.toString());
    }
    return value;
}

} // namespace

QString parAplText(int code, db::Connection& c) {
    // The flag belongs to this very call, so it is tested before anything else reads a parameter.
    const QVariant v = GetParApl(code, c);
    if (gParAplMissing)
        return {};
    // The parameters window stores "0" in every text it was not given: no
    // firm is called so, and no form prints a director "0".
    const QString text = v.toString();
    // The trim serves the comparison only: " 0 " gives an empty text, while other texts keep their
    // blanks. A zero of an integer code also prints as "0" and comes back empty.
    return text.trimmed() == QLatin1String("0") ? QString() : text;
}

void SetParApl(int code, const QVariant& value, db::Connection& c) {
    // Conversion comes first, so a refused value leaves both the held values and the table as they
    // were.
    const QVariant v = convertFor(code, value);
    t_held.erase(&c); // read again, whole, when next asked
    t_ahead.reset();  // and not from an answer read before this change
    QString column;
    QString param;
    switch (parAplColumn(code)) {
    case ParAplColumn::Int:
        column = QStringLiteral("snachInt");
        param = QStringLiteral(":pInt");
        break;
    case ParAplColumn::DateTime:
        column = QStringLiteral("snachDT");
        param = QStringLiteral(":pDateTimeDoc");
        break;
    case ParAplColumn::Str:
        column = QStringLiteral("snachStr");
        param = QStringLiteral(":pStr");
        break;
    }
    // Update-or-insert inside one transaction; the unique key on ParKod keeps
    // a second workstation from adding a twin row meanwhile.
    db::Transaction tr(c);
    // Column and placeholder come from the fixed names above and only the value is bound. Code 4
    // gives "UPDATE tParApl SET snachDT=:pDateTimeDoc WHERE ParKod=4".
    db::Query upd(QStringLiteral("UPDATE tParApl SET %1=%2 WHERE ParKod=%3").arg(column, param).arg(code), c);
    upd.bind(param, v).exec();
    // No row touched is taken to mean that the code has none yet. The insert names just the code
    // and its own column.
    if (upd.numRowsAffected() == 0) {
        db::Query ins(
            QStringLiteral("INSERT INTO tParApl (ParKod, %1) VALUES (%2, %3)").arg(column).arg(code).arg(param), c);
        ins.bind(param, v).exec();
    }
    tr.commit();
}

} // namespace lv
