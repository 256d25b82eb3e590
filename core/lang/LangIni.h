#pragma once

#include "core/util/IniFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace lv {

// What a key of a window's section addresses.
struct LangKey {
    enum class Kind {
        Skip,     // not a key the language file knows: ignored
        Name,     // "btnSave": a control's default text, else a property of the window ("Caption")
        Property, // "btnSave.Hint": a property of a control
        ListLine, // "cbMode.Items[2]": one line of a control's list, counted from 0
    };
    Kind kind = Kind::Skip;
    QString component;
    QString property;
    int index = -1;
};

// A name of letters, digits and underscores that does not start with a digit.
bool isValidIdent(const QString& s);
LangKey parseLangKey(const QString& key);

// Items of a list written in one line: separated by commas or blanks, an item
// with blanks or commas in double quotes ("" inside quotes is one quote).
QStringList commaTextToList(const QString& text);

// The language file: an initialisation file with one section per window,
// named after the window's object name. The program never writes it.
class TLangIni {
public:
    // A missing file reads as an empty one.
    explicit TLangIni(const QString& fileName);

    const QString& fileName() const { return m_fileName; }
    // The lines of a window's section, in file order.
    std::vector<std::pair<QString, QString>> section(const QString& formName) const;

private:
    QString m_fileName;
    std::unique_ptr<IniFile> m_ini;
};

// The language file of the running program, set up by the main window.
extern std::unique_ptr<TLangIni> gLangIni;

// The language file a setting names, relative to the program folder, or
// "LngRUS.ini" there when it names no existing file.
QString languageFilePath(const QString& pathApl, const QString& setting);

} // namespace lv
