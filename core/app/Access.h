#pragma once

#include <QString>

#include <stdexcept>

namespace lv {

// Who may do what. Each protected action asks here where it runs (the
// dispatcher, the editor's save, the routine itself): hiding a menu item is
// only a courtesy, since plug-ins, the language file and other windows reach
// the same routines.
enum class Guarded {
    Users,               // the users book, saving or deleting a user, another user's settings, anyone's rights
    EventLog,            // the event-log viewer
    Parameters,          // the parameters window
    ClosePeriod,         // moving the editing-ban date (exclusive mode)
    BackupDatabase,      // "Сохранить БД" (exclusive mode)
    ClearClosedMessages, // "Очистить закрытые сообщения" (exclusive mode)
    CheckBalances,       // the batches' kept balances checked against the movements, rebuilt on a Yes
    ImportGoods,         // goods an import makes: as the goods card saves them
    ImportPrices,        // prices an import stores: as the goods card's prices window
    ImportReceipts,      // receipts an import makes: as a new receipt
    ImportSales,         // sales an import makes: as a new sale
};

// Whether the current user (gUser's level) may, with the database opened as
// it is (gMonopol). Users: the administrator only; the event log, the
// parameters, period closing, the balances' check and the backup: levels 0
// and 1; period closing,
// the backup and clearing closed messages only in exclusive mode. An import
// may do what the windows it stands for let the user do: save goods and
// their prices (the edit permissions of users above level 1 are withdrawn),
// create receipts and sales (the user's rights of the kind).
bool mayDo(Guarded action);

// Access levels of tUser.uroven.
namespace level {
enum : int { Administrator = 0, Experienced = 1, User = 2, Cashier = 3 };
}
// A stored level as the program takes it: one outside 0..3 counts as the
// cashier's, the most restricted, never as more than it is.
int knownLevel(int stored);

// "Установлены ограничения!"
QString restrictedText();

// Thrown by a routine that refuses a protected action it cannot report
// otherwise; what() is restrictedText() in UTF-8.
class AccessDenied : public std::runtime_error {
public:
    AccessDenied();
};

} // namespace lv
