#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace lv {

// Brings the database to the structure version this program is written for
// (application parameter 100), step by step. Runs only on a database opened
// exclusively; otherwise it warns that an upgrade is due and returns. Each
// step runs in a transaction of its own together with the version it stores,
// so a failed step leaves the database at the last completed one and the next
// exclusive start resumes there. Reports to the user through the message
// interface. A database already at this version, opened exclusively, only
// gets the tables and indexes of this build (created where missing,
// superseded indexes dropped), without a word.
void UpgradeDatabase(db::Connection& c = db::shared());

// "Ошибка при обновлении структуры БД до версии " + label.
void ShowUpgradeError(const QString& label);

namespace upgrade {

// Texts the upgrade shows.
QString needExclusiveText();
QString roundingQuestionText();
QString wideningQuestionText();
// What the till says of a database of an older structure than its own (empty
// when it is not older): the till never changes the structure and writes
// nothing to it; the back office's exclusive start brings it up to date, on a
// server its owner's LorvaneDb upgrade.
QString olderStructureForTillText(db::Connection& c);
// Gives the query editor's role of the connection's location its rights, when
// the server has that role (the connection's role owns the tables); nothing on
// the file.
void grantQueryRoleIfMade(db::Connection& c);

// A structural statement failed: the step stops with its label.
struct StepFailed : std::runtime_error {
    explicit StepFailed(const QString& l) : std::runtime_error("upgrade step failed"), label(l) {}
    QString label;
};

// State of one upgrade run, handed to the step actions.
class UpgradeRun {
public:
    explicit UpgradeRun(db::Connection& c) : m_conn(c) {}

    db::Connection& connection() { return m_conn; }
    int changes() const { return m_changes; }
    void countChange(int n = 1) { m_changes += n; }

    // Names as the database holds them; a name is present when it matches
    // without regard to case, as the database itself compares them.
    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);

    // Runs a statement; a failure becomes StepFailed(label), or reaches the
    // caller unchanged when the label is empty.
    void run(const QString& sql, const QString& label);

private:
    db::Connection& m_conn;
    int m_changes = 0;
};

} // namespace upgrade

} // namespace lv
