#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace lv::shell {

// The back office's database backup ("Сохранить БД"), offered only in
// exclusive mode: the database is closed, compacted into the archive folder
// under a name stamped with the date and time, optionally compacted in place
// (after emptying the event log on request), and opened again. The program's
// claim on the file is kept throughout, so no other workstation can open it
// meanwhile.
class TDbBackup {
public:
    // Status panel texts "База данных открыта..." / "База данных закрыта...".
    std::function<void(const QString&)> onStatus = [](const QString&) {};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Day, month and year without leading zeros run together, "-", hour and
    // minute without leading zeros run together, "-": 10.03.2026 09:05 gives
    // "1032026-95-".
    static QString stamp(const QDateTime& at);

    // Runs the backup; returns the path of the copy, empty when none was made.
    QString run();

private:
    bool reopen();
};

} // namespace lv::shell
