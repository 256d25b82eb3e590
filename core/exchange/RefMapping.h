#pragma once

#include "core/db/Database.h"
#include "core/db/RowWriter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace lv::exchange {

// A row of the exchange file the import cannot take, with the text to show.
class FileRowError : public std::runtime_error {
public:
    explicit FileRowError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A reference row of the exchange file that could not be stored here: the
// import cannot go on without it (every later document may need it).
class MappingError : public FileRowError {
public:
    using FileRowError::FileRowError;
};

// A reference row of the file that no window would take (no name, a group
// that is its own ancestor, numbers no card holds), or that the user may not
// create: the document that needs it is refused for that reason, the others
// go on.
class RefusedRow : public FileRowError {
public:
    using FileRowError::FileRowError;
};

// Turns the IDs of an exchange file's reference rows into the IDs of this
// database's rows: found by name without regard to letter case (in any
// alphabet), else inserted as a copy with a new code, its group chain and
// units first. A file without the row gives the importing user's default of
// the mode asked for (or the workstation's cash desk). Never takes over a
// foreign ID and never changes an existing row. The file's texts are taken
// as the columns keep them (see columnText): what had to be cut or cleaned
// is told by cleanedTexts().
//
// Rows are created inside the caller's transaction on `base` (one document
// at a time): the caller says whether that unit was kept (keep) or rolled
// back (forget), so that a later document never refers to a row that is
// gone.
class RefMapping {
public:
    enum Mode : int { Receipt = 0, Sale = 1 };

    RefMapping(db::Connection& file, db::Connection& base, int userId, int defaultKassa);

    int MapKontra(int mode, int fileId);
    int MapSklad(int mode, int fileId);
    int MapProect(int mode, int fileId);
    int MapKassa(int fileId);
    int MapOKEI(int fileId);
    int MapTovar(int fileId);
    // kind 10 goods groups, 11 counterparty groups; 0 for any other kind.
    int MapGroup(int kind, int fileId);
    // This database's value of a goods property (1..3) by its name; 0 when
    // it has none of that name.
    int propertyValue(int number, const QString& name);

    // The caller's unit of work was committed, or rolled back.
    void keep();
    void forget();

    // Groups that could not be stored (their elements went outside any group).
    int failedGroups() const { return m_failedGroups; }
    // The rows stored with a name or text cut to its column or cleaned of
    // control characters, as the summary names them.
    const QStringList& cleanedTexts() const { return m_cleaned; }

private:
    // The file's reference tables, each read whole at its first use: a row
    // asked for by its own statement costs more than its share of one read.
    struct FileTable {
        QHash<QString, int> columns; // a column's place by its case-folded name
        std::unordered_map<int, QVariantList> rows;
    };
    // A row of such a table; a column it lacks reads as null.
    class FileRow {
    public:
        FileRow(const FileTable& table, const QVariantList& values) : m_table(&table), m_values(&values) {}
        QVariant value(const QString& column) const;

    private:
        const FileTable* m_table;
        const QVariantList* m_values;
    };

    std::optional<FileRow> fileRow(const QString& table, int fileId);
    int localByName(const QString& table, const QString& name, const QString& extra = {});
    std::optional<int> known(const QString& table, int fileId) const;
    int remember(const QString& table, int fileId, int localId);
    int insertCopy(const QString& table, const db::ColumnValues& values);
    int insertGroup(const QString& table, int kind, const int (&ancestors)[4], const QString& name,
                    const QString& koment);
    // The row's name as the table keeps it; a row without one is refused.
    QString nameOf(const QString& table, int fileId, const FileRow& row);
    // The row's texts of these columns as the table keeps them.
    db::ColumnValues texts(const QString& table, const QString& name, const FileRow& row,
                           std::initializer_list<const char*> columns);

    db::Connection& m_file;
    db::Connection& m_base;
    int m_defaults[9] = {}; // user defaults by code 1..8
    int m_defaultKassa = 0;
    int m_failedGroups = 0;
    using Map = std::map<QString, std::map<int, int>>;
    Map m_kept;
    Map m_pending;
    QStringList m_cleaned;
    QStringList m_cleanedPending;
    std::map<QString, FileTable> m_fileTables;
    struct InsertText {
        QStringList columns;
        QString sql;
    };
    std::map<QString, InsertText> m_insertTexts; // insertCopy's statement by table
};

} // namespace lv::exchange
