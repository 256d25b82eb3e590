#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace lv {

// Settings file in the classic initialisation-file form. Values are kept raw
// (no escaping, no quoting), sections and keys keep their file order and are
// found without regard to case. Reads UTF-8 or CP1251 (files written by the
// older programs); writes UTF-8. Lines that are neither a section, a key nor
// a comment are kept as they are and otherwise ignored.
//
// Changes stay in memory until save(); the destructor saves what is unsaved,
// as the original settings files did on every write.
class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& fileName() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // "0" is false, any other whole number true; anything else the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    double readFloat(const QString& section, const QString& key, double def) const;
    QDate readDate(const QString& section, const QString& key, const QDate& def) const;
    QDateTime readDateTime(const QString& section, const QString& key, const QDateTime& def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void writeDate(const QString& section, const QString& key, const QDate& value);
    void writeDateTime(const QString& section, const QString& key, const QDateTime& value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Writes the file (atomically) when anything changed. Returns false when
    // the file could not be written.
    bool save();
    bool isModified() const { return m_modified; }

private:
    struct Line {
        QString key;   // empty: not a key line (comment, blank, stray text)
        QString value;
        QString raw;   // the line as read, for non-key lines
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    void load();
    const Line* find(const QString& section, const QString& key) const;
    Section* findSection(const QString& section);
    const Section* findSection(const QString& section) const;

    QString m_path;
    std::vector<Section> m_sections; // the first has an empty name: lines before any section
    bool m_modified = false;
};

// Decodes bytes that are UTF-8 when they are valid UTF-8, CP1251 otherwise.
QString decodeUtf8OrCp1251(const QByteArray& bytes);
QString decodeCp1251(const QByteArray& bytes);
QByteArray encodeCp1251(const QString& text);

} // namespace lv
