#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <variant>

namespace lv {

class IniFile;

// One key of a workstation settings file bound to the program-wide value of
// the same name: the back office's "AplConf.ini" and the cash desk's
// "AplConfK.ini" are each a table of these, read and written by the same
// routines so that a key the two programs share behaves alike in both.
namespace conf {

// A folder setting: always ends in '/', so that file names can be appended.
struct Folder {
    QString* value;
};

using Target = std::variant<QString*, Folder, int*, bool*, quint8*, quint16*, QDateTime*>;
using Default = QVariant (*)();

struct Setting {
    const char* section;
    const char* key; // nullptr: a placeholder the file's owner fills itself
    Target target;
    Default def;
};

// Today at 00:00: the default of a stored report period.
QDateTime today();

void assignDefault(const Setting& s);
// A missing key, a value that is not a number or not a date gives the
// default; a number wider than its setting keeps only its low bits.
void readSetting(const IniFile& ini, const Setting& s);
void writeSetting(IniFile& ini, const Setting& s);

} // namespace conf
} // namespace lv

#define LV_CONF_DEF(expr) [] { return QVariant(expr); }
