#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace lv::reports::fq {

// ---------------------------------------------------------------------------
// Parameters of a free query: a name written after a colon in the text, a
// description, a type and a value kept as text.

enum ParamType : int { String = 0, DateTime = 1, Integer = 2, Float = 3 };
// "Строка", "Дата/Время", "Целое", "Вещественный", in the order of the codes.
QStringList paramTypeNames();
// The name of a type code; empty for an unknown one.
QString paramTypeName(int type);

// A typed value in the form it is kept in: a date and time in the short date
// form (without the time at midnight; today when it is no date), a whole
// number (0 when it is none), a number with the decimal comma (0 when none),
// a string as it is.
QString convertParamValue(int type, const QString& text);

// The value bound for a kept text; nullopt when the text does not read as its
// type (a value loaded from a query file is kept as the file had it).
std::optional<QVariant> paramBindValue(int type, const QString& text);

// The names written after a colon in a statement, outside quoted texts and
// comments, as they are spelled there.
QStringList placeholderNames(const QString& sql);

// ---------------------------------------------------------------------------
// The statement typed by the user.

enum class StatementKind {
    Nothing,      // no text, or a first line too short to say
    Unidentified, // the first line starts with none of the known words
    Query,        // SELECT
    Command,      // DELETE, INSERT, UPDATE, ALTER
};
// By the first six characters of the first line, in capitals.
StatementKind classifyStatement(const QStringList& lines);

// The lines as one statement, each preceded by a blank and ended by a line
// break, so that a comment at the end of a line ends with it.
QString buildQueryText(const QStringList& lines);

// The tables a typed statement can never reach: users and their passwords,
// user defaults and rights, work sessions, document kinds.
QStringList hiddenTables();

// ---------------------------------------------------------------------------
// The working set of parameters (tParFQ rows with id_str 0), shared by every
// workstation, and the saved queries (tStrFQ with their own tParFQ rows).

struct Param {
    int id = 0;
    QString name;
    QString koment;
    int type = 0;
    QString value;
};

// Widths of the stored texts.
inline constexpr int kParamNameWidth = 30;
inline constexpr int kParamKomentWidth = 50;
inline constexpr int kParamValueWidth = 150;
inline constexpr int kQueryNameWidth = 50;

// Rows of a set (0 the working set), in the order the database returns them.
std::vector<Param> loadParams(int queryId = 0, db::Connection& c = db::current());
void addWorkParam(const Param& p, db::Connection& c = db::current());
void setWorkParamValue(int id, const QString& value, db::Connection& c = db::current());
void deleteWorkParam(int id, db::Connection& c = db::current());
// Replaces the working set with these parameters, all or none. Throws
// db::DbError when one of them cannot be stored; the set is then unchanged.
void replaceWorkParams(const std::vector<Param>& params, db::Connection& c = db::current());

struct SavedQuery {
    int id = 0;
    QString name;
};
std::vector<SavedQuery> savedQueries(db::Connection& c = db::current());

// Loads a saved query: its parameters become the working set and its text is
// returned; for an ID without a row (0: none chosen) the working set is
// emptied and the text is "Строка запроса".
QString loadSavedQuery(int id, db::Connection& c = db::current());

enum class SaveOutcome { Saved, NameTaken, NameTooLong, EmptyName };
// Stores the text under the name with a copy of the working set, in one
// transaction. `newId` receives the new query's ID.
SaveOutcome saveQuery(const QString& name, const QString& text, int* newId = nullptr,
                      db::Connection& c = db::current());
SaveOutcome renameQuery(int id, const QString& name, db::Connection& c = db::current());
// The query and its parameters, in one transaction.
void deleteQuery(int id, db::Connection& c = db::current());

// ---------------------------------------------------------------------------
// Query files (".tfq", initialisation-file form).

struct QueryFile {
    QString name; // "NameQuery"; "Запрос из файла: " and the file's name when missing
    QStringList lines;
    std::vector<Param> params; // empty when the file has none
};
QueryFile readQueryFile(const QString& path);
// Writes the keys of the file into it, keeping whatever else it holds.
// Returns false when the file could not be written.
bool writeQueryFile(const QString& path, const QString& name, const QStringList& lines,
                    const std::vector<Param>& params);

} // namespace lv::reports::fq
