#pragma once

#include <QString>
#include <stdexcept>

namespace lv::db {

// Every database failure surfaces as this exception. It carries the database's
// own text, so that the message a user sees (and the posting engine's last
// error) says what the engine said.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Statement,   // a statement failed
        Missing,     // the database file does not exist, or the server or its database cannot be reached
        NotDatabase, // the file is not a database of ours
        Newer,       // a database of ours, of a newer structure than this program knows
        ReadOnly,    // the file cannot be written
        Locked,      // another program holds the database exclusively, or it is in use
        Value,       // a value does not convert to the column's type
        Refused,     // the server refused the login (a password, a user)
        Lost,        // the connection to the server broke; what was not committed is not stored
        InDoubt,     // the connection broke while a commit's answer was awaited: asked again later
    };

    DbError(Kind kind, const QString& text, const QString& sql = {})
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text), m_sql(sql) {}

    Kind kind() const { return m_kind; }
    // The database's text, as shown to a user.
    const QString& text() const { return m_text; }
    // The statement that failed (for logs and tests, never shown).
    const QString& sql() const { return m_sql; }

private:
    Kind m_kind;
    QString m_text;
    QString m_sql;
};

// A result that does not fit in the computer's memory, said instead of the
// program ending: the engine's library or the conversion of its values ran
// out of it.
inline DbError resultOutOfMemory() {
    return DbError(DbError::Kind::Value,
                   QStringLiteral("Результат запроса не поместился в память компьютера: он не показан.\r"
                                  "Выберите меньше строк или полей (например, часть длинного текста) и выполните "
                                  "запрос снова."));
}

// True when a statement failed on a unique key: another connection stored the
// same key first (SQLite and PostgreSQL texts).
inline bool isUniqueViolation(const DbError& e) {
    return e.text().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
           e.text().contains(QLatin1String("duplicate key value"), Qt::CaseInsensitive);
}

} // namespace lv::db
