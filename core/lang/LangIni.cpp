/*
 * Gives access to the texts of a language file and takes apart the forms they come in.
 * TLangIni::section hands out a window's raw key and value pairs, parseLangKey tells what such a
 * key addresses, and commaTextToList splits a value that holds a whole list. The parsers keep no
 * state and report unusable input through their result, not by throwing.
 */
#include "core/lang/LangIni.h"

#include <QFileInfo>

namespace lv {

std::unique_ptr<TLangIni> gLangIni;

bool isValidIdent(const QString& s) {
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s.at(i).unicode();
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
        const bool digit = ch >= u'0' && ch <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

LangKey parseLangKey(const QString& key) {
    LangKey k;
    // Only the first dot splits the key. A second one stays in the rest and fails the identifier
    // check, so "a.b.c" comes back as Skip.
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        if (isValidIdent(key)) {
            k.kind = LangKey::Kind::Name;
            k.component = key;
        }
        return k;
    }
    const QString component = key.left(dot);
    const QString rest = key.mid(dot + 1);
    if (!isValidIdent(component))
        return k;
    if (isValidIdent(rest)) {
        k.kind = LangKey::Kind::Property;
        k.component = component;
        k.property = rest;
        return k;
    }
    const qsizetype open = rest.indexOf(QLatin1Char('['));
    const qsizetype close = rest.lastIndexOf(QLatin1Char(']'));
    // An opening bracket at 0 would mean an empty property name, and nothing may follow the
    // closing one. For "Items[2]" open is 5 and close is 7 of 8 characters, so the single
    // character "2" is read as the index.
    if (open <= 0 || close != rest.size() - 1 || close < open)
        return k;
    bool ok = false;
    const int index = rest.mid(open + 1, close - open - 1).toInt(&ok);
    const QString property = rest.left(open);
    if (!ok || !isValidIdent(property))
        return k;
    k.kind = LangKey::Kind::ListLine;
    k.component = component;
    k.property = property;
    k.index = index;
    return k;
}

QStringList commaTextToList(const QString& text) {
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype at) { return at < n && text.at(at).unicode() <= u' '; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An item that starts at a comma stays empty, so "a,,b" gives "a", "" and "b".
            const qsizetype start = i;
            while (i < n && text.at(i).unicode() > u' ' && text.at(i) != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start);
        }
        out << item;
        while (blank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            // A comma that ends the text stands for one more empty item, which the outer loop
            // would not reach: "a," gives "a" and "".
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

TLangIni::TLangIni(const QString& fileName) : m_fileName(fileName), m_ini(std::make_unique<IniFile>(fileName)) {}

std::vector<std::pair<QString, QString>> TLangIni::section(const QString& formName) const {
    std::vector<std::pair<QString, QString>> out;
    for (const QString& key : m_ini->keys(formName))
        out.emplace_back(key, m_ini->readString(formName, key, QString()));
    return out;
}

QString languageFilePath(const QString& pathApl, const QString& setting) {
    // The parts are joined as they stand, so pathApl must end with a separator. A folder of that
    // name fails isFile and leads to the default.
    if (!setting.isEmpty() && QFileInfo(pathApl + setting).isFile())
        return pathApl + setting;
    return pathApl + QStringLiteral("LngRUS.ini");
}

} // namespace lv
