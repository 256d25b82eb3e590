#pragma once

#include "core/db/Database.h"

#include <QString>

#include <vector>

namespace lv {

// Codes of the per-user defaults and rights (tDefOptions.Kod_Element).
namespace defopt {
enum Code : int {
    SkladPrichod = 1,     // receipt (finished-goods) warehouse
    SkladRaschod = 2,     // sale warehouse
    KontraPrichod = 3,    // receipt counterparty
    ProectPrichod = 4,    // receipt project
    TypeCenaPrichod = 5,  // receipt price type
    TypeCenaRaschod = 6,  // sale price type
    KontraRaschod = 7,    // sale counterparty
    ProectRaschod = 8,    // sale project
    ChangeSalePrice = 9,  // 0 "Запрещено", 1 "Разрешено"
    RightsPrichod = 10,   // six document rights of receipts
    RightsRaschod = 11,   // ... of sales
    RightsReports = 12,   // six report permissions
    NoProfitCalc = 13,    // 1: profit calculation banned
    RightsSakaz = 14,     // six document rights of production orders
    NoFreeQuery = 15,     // 1: free query banned
    NoChangingQuery = 16, // 1: database-changing queries banned
    PrintUnposted = 17,   // 1: unposted documents may be printed
    RightsVozwrat = 18,   // six document rights of returns from buyers
};
} // namespace defopt

// Positions of the six document rights in a rights array; packed they are
// 32, 16, 8, 4, 2 and 1.
namespace right {
enum Index : int { Create = 0, Read, Edit, Delete, Post, Unpost, Count };
} // namespace right

// A document right by the name the user-settings window lists it under:
// "Создание", "Чтение", "Редактирование", "Удаление", "Проведение",
// "Распроведение".
QString rightCaption(right::Index index);

// Positions of the six report permissions (default 12).
namespace reportRight {
enum Index : int { Stock = 0, Movement, Services, Discounts, Settlements, Production, Count };
} // namespace reportRight

// An element as a user's default names it: its ID (or a flag value or packed
// bit set) and, for warehouses, counterparties, projects and price types, its
// name (at most 250 characters).
struct TElementRef {
    int ID = 0;
    QString Name;
};

using TBoolArray = std::vector<bool>;

// The user's default of a code. ID 0 and an empty name when the user has no
// row for the code, or when the warehouse, counterparty, project or price type
// it names no longer exists.
TElementRef GetDefOption(int userID, int code, db::Connection& c = db::current());

// Stores the user's default of a code (one row per user and code). Anyone but
// the administrator may change only his own defaults of codes 1 to 8; any
// other change throws AccessDenied and writes nothing.
void SetDefOption(int userID, int code, int value, db::Connection& c = db::current());

// Packs flags into a bit set, the first element in the highest used bit and
// the last in bit 0. Arrays hold at most 16 flags; of a longer one the last 16
// count.
quint16 BoolArrayToBits(const TBoolArray& flags);

// Fills `flags` at its current length from a bit set: element length-1-i is
// bit i.
void BitsToBoolArray(quint16 bits, TBoolArray& flags);

// The tables the free query editor can neither read nor change, whatever the
// statement's spelling: users and their passwords and rights, sessions, the
// document kinds, the programs' own locks.
QStringList queryEditorHiddenTables();

} // namespace lv
