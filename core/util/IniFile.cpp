/*
 * Holds an ini file in memory as an ordered list of sections, each an ordered list of lines, so
 * that comments, blank lines and order survive a rewrite. Reads and writes work on this copy; the
 * typed readers fall back to the caller's default when a key is missing or its text does not
 * parse, and the typed writers all pass through writeString. Changes set m_modified, and the file
 * is rewritten whole by save(), at the latest from the destructor.
 */
#include "core/util/IniFile.h"

#include "core/util/Format.h"

#include <QFile>
#include <QSaveFile>

namespace lv {

IniFile::IniFile(const QString& path) : m_path(path) { load(); }

// The result of save() is dropped here, so a caller that must know whether the write succeeded has
// to call save() itself beforehand.
IniFile::~IniFile() {
    if (m_modified)
        save();
}

void IniFile::load() {
    m_sections.clear();
    // The nameless section is added before the file is opened. Lines ahead of the first header
    // thus have a place to go, and a file that cannot be opened simply reads as empty.
    m_sections.push_back({QString(), {}});
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString textAll = decodeUtf8OrCp1251(f.readAll());
    const QStringList lines = textAll.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Text ending in a newline splits into one extra empty piece; keeping it would add a blank
        // line with every load and save.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Comments, blank lines and lines without a usable key are kept raw, with an empty key as
        // their mark.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq <= 0 || line.left(eq).trimmed().isEmpty()) {
            m_sections.back().lines.push_back({QString(), QString(), line});
            continue;
        }
        // Only the key is trimmed. "a = 1" gives the key "a" and the value " 1", and is saved as
        // "a= 1".
        m_sections.back().lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1), QString()});
    }
}

// Names compare without case, and of several sections with one name the first is found.
const IniFile::Section* IniFile::findSection(const QString& section) const {
    // The first entry holds the lines before any section and has no name.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return &m_sections[i];
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& section) {
    // Casting const away is sound because this overload runs only on a non-const object.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(section));
}

const IniFile::Line* IniFile::find(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    // Raw lines have an empty key, so without the first test a search for an empty key would
    // return a comment or blank line.
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = find(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Line* l = find(section, key);
    if (!l)
        return def;
    const QString v = l->value.trimmed();
    bool ok = false;
    int n = v.toInt(&ok);
    // Hexadecimal is tried only after decimal has failed: "$1F" and "0x1F" both give 31.
    if (!ok && (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || v.startsWith(QLatin1Char('$'))))
        n = v.mid(v.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer is true; a word such as "true" is not an integer and yields the
    // default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    const Line* l = find(section, key);
    if (!l)
        return def;
    bool ok = false;
    // Takes a comma or a dot, so what writeFloat stores as "12,5" reads back as 12.5.
    const double v = parseNumber(l->value, &ok);
    return ok ? v : def;
}

QDate IniFile::readDate(const QString& section, const QString& key, const QDate& def) const {
    const Line* l = find(section, key);
    if (!l)
        return def;
    const QDate d = parseDate(l->value);
    return d.isValid() ? d : def;
}

QDateTime IniFile::readDateTime(const QString& section, const QString& key, const QDateTime& def) const {
    const Line* l = find(section, key);
    if (!l)
        return def;
    const QDateTime d = parseDateTime(l->value);
    return d.isValid() ? d : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        // Taken only after the push, which may move the existing sections in memory.
        s = &m_sections.back();
    }
    for (Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Writing an equal value leaves m_modified alone, so it causes no rewrite of the file.
            if (l.value != value) {
                l.value = value;
                m_modified = true;
            }
            return;
        }
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->lines.end();
    // Steps back over blank lines only; a comment stops it. With "a=1" and two blank lines, the
    // new key lands right under "a=1" and the gap before the next section remains.
    while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->raw.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, Line{key, value, QString()});
    m_modified = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, formatNumber(value));
}

void IniFile::writeDate(const QString& section, const QString& key, const QDate& value) {
    // An invalid date is stored as empty text, which readDate answers with its default.
    writeString(section, key, formatDate(value));
}

void IniFile::writeDateTime(const QString& section, const QString& key, const QDateTime& value) {
    writeString(section, key, formatDateTime(value));
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const { return find(section, key) != nullptr; }

QStringList IniFile::sections() const {
    QStringList out;
    for (size_t i = 1; i < m_sections.size(); ++i)
        out << m_sections[i].name;
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

void IniFile::eraseSection(const QString& section) {
    // Starts at 1, so the lines before the first header cannot be erased. Only the first section
    // of that name goes.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.erase(m_sections.begin() + static_cast<long>(i));
            m_modified = true;
            return;
        }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (!it->key.isEmpty() && it->key.compare(key, Qt::CaseInsensitive) == 0) {
            s->lines.erase(it);
            m_modified = true;
            // Returning at once matters, as the erase invalidates the loop's iterator. A later
            // duplicate of the key stays and is found from then on.
            return;
        }
}

bool IniFile::save() {
    QString out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        // The nameless first section gets no header, so its lines return to the top of the file.
        if (i > 0)
            out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Line& l : s.lines)
            out += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) + QLatin1Char('\n');
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The text goes out as UTF-8 with plain "\n" line ends, whatever the file had when it was
    // loaded.
    f.write(out.toUtf8());
    // QSaveFile replaces the old file only on a successful commit. After a failure the old
    // contents remain and m_modified stays as it was, so pending changes are tried again by the
    // destructor.
    if (!f.commit())
        return false;
    m_modified = false;
    return true;
}

} // namespace lv
