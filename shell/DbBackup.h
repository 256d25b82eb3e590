#pragma once

#include "core/db/Location.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lv::shell {

// The back office's database backup ("Сохранить БД"), offered only in
// exclusive mode: the database is closed, compacted into the archive folder
// (made when it is the program's own "ArhDB" and missing) under a name
// stamped with the date and time, the user is told where the copy went, the
// database is optionally compacted in place (after emptying the event log on
// request) and opened again. The program's claim on the file is kept
// throughout, so no other workstation can open it meanwhile.
//
// A database on a server stays open: the server's dump program writes its
// archive (the stamp, the database's name, ".dump") into the archive folder
// while the program's exclusive hold keeps every other program out; the
// server compacts its database itself, which is said in place of the
// compaction, and the event log may still be emptied.
class TDbBackup {
public:
    // Status panel texts "База данных открыта..." / "База данных закрыта...".
    std::function<void(const QString&)> onStatus = [](const QString&) {};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The programs the copy is written with, where the database's engine
    // writes it with one (a server's dump programs), to choose from; none
    // given: those installed.
    std::optional<QStringList> copyPrograms;

    // Day, month and year without leading zeros run together, "-", hour and
    // minute without leading zeros run together, "-": 10.03.2026 09:05 gives
    // "1032026-95-".
    static QString stamp(const QDateTime& at);

    // Runs the backup; returns the path of the copy, empty when none was made.
    QString run();

    // What the backup says in place of compacting a database whose engine
    // (a server) reclaims the space by itself.
    static QString serverCompactionText();
    // "БД СКОПИРОВАНА!" and, on a line of its own, where the copy went.
    static QString copiedText(const QString& target);
    // Where the copies go unless the settings name another folder: "ArhDB"
    // in the program folder.
    static QString defaultArchiveFolder();

private:
    bool reopen();
    // The archive folder (PathArh; the default one when none is set): the
    // default one is made when it is missing, any other is asked for. False
    // when the user cancels.
    bool chooseArchiveFolder();

    db::Location m_where; // the database backed up
};

} // namespace lv::shell
