/*
 * Converts single settings between an ini file and the variables they point to. Each of the three
 * operations visits the row's target, and the pointer type held there picks the matching lambda,
 * which assigns the default, reads the key or writes it. Reading takes the row's default as its
 * fallback, so one call always leaves the variable set.
 */
#include "core/app/ConfTable.h"

#include "core/util/IniFile.h"

namespace lv::conf {

namespace {

// "Base" becomes "Base/", while "Base/" stays as it is. An empty folder stays empty, because a
// lone slash would turn it into the root folder.
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Merges several lambdas into one object whose call operator is chosen by argument type.
// std::visit needs every alternative of the target handled, so a new setting type will not compile
// until all three functions below have a lambda for it.
template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

} // namespace

// Midnight matches what readSetting makes of a stored date, so defaulted and stored report periods
// compare alike.
QDateTime today() {
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// Folder defaults are stored unchanged here, so a row's default must already end in a slash.
void assignDefault(const Setting& s) {
    const QVariant d = s.def();
    std::visit(Overload{[&](QString* v) { *v = d.toString(); }, [&](Folder f) { *f.value = d.toString(); },
                        [&](int* v) { *v = d.toInt(); }, [&](bool* v) { *v = d.toBool(); },
                        [&](quint8* v) { *v = static_cast<quint8>(d.toInt()); },
                        [&](quint16* v) { *v = static_cast<quint16>(d.toInt()); },
                        [&](QDateTime* v) { *v = d.toDateTime(); }},
               s.target);
}

// Narrow settings are masked: 300 read into a quint8 becomes 44, and 65536 into a quint16 becomes
// 0.
void readSetting(const IniFile& ini, const Setting& s) {
    const QString sec = QString::fromLatin1(s.section);
    const QString key = QString::fromLatin1(s.key);
    const QVariant d = s.def();
    // The narrow settings keep only their low bits, as a wider number stored
    // into them always did.
    std::visit(Overload{[&](QString* v) { *v = ini.readString(sec, key, d.toString()); },
                        [&](Folder f) { *f.value = withSlash(ini.readString(sec, key, d.toString())); },
                        [&](int* v) { *v = ini.readInteger(sec, key, d.toInt()); },
                        [&](bool* v) { *v = ini.readBool(sec, key, d.toBool()); },
                        [&](quint8* v) { *v = static_cast<quint8>(ini.readInteger(sec, key, d.toInt()) & 0xFF); },
                        [&](quint16* v) { *v = static_cast<quint16>(ini.readInteger(sec, key, d.toInt()) & 0xFFFF); },
                        [&](QDateTime* v) {
                            const QDateTime def = d.toDateTime();
                            // The invalid date serves as a marker for a missing or unreadable key.
                            // Passing the default itself would drop its time of day.
                            const QDate read = ini.readDate(sec, key, QDate());
                            *v = read.isValid() ? QDateTime(read, QTime(0, 0)) : def;
                        }},
               s.target);
}

// Only the day of a date is written, so a period set to 15:30 comes back as midnight.
void writeSetting(IniFile& ini, const Setting& s) {
    const QString sec = QString::fromLatin1(s.section);
    const QString key = QString::fromLatin1(s.key);
    std::visit(Overload{[&](QString* v) { ini.writeString(sec, key, *v); },
                        [&](Folder f) { ini.writeString(sec, key, *f.value); },
                        [&](int* v) { ini.writeInteger(sec, key, *v); }, [&](bool* v) { ini.writeBool(sec, key, *v); },
                        [&](quint8* v) { ini.writeInteger(sec, key, *v); },
                        [&](quint16* v) { ini.writeInteger(sec, key, *v); },
                        [&](QDateTime* v) { ini.writeDate(sec, key, v->date()); }},
               s.target);
}

} // namespace lv::conf
