#pragma once

#include "core/db/Database.h"

#include <QVariant>

#include <atomic>

namespace lv {

// Codes of the application parameters (tParApl.ParKod).
namespace par {
enum Code : int {
    Unused2 = 2,
    Unused3 = 3,
    DateZapret = 4,       // editing-ban (period closing) date
    Director = 10,        // "Директор"
    Storekeeper = 11,     // "Зав. хозяйством"
    OrgName = 12,         // "Наименование организации"
    ChiefAccountant = 13, // "Гл. бухгалтер"
    Cashier = 14,         // "Кассир"
    UseNds = 15,          // "Использовать НДС"
    WriteOffOrder = 16,   // 0 FIFO, 1 LIFO (held as text)
    OrgAddress = 17,      // "Адрес организации"
    PrintArticleOnCheck = 18,
    BanDeleteDocs = 19, // "Запрет на удаление документов"
    OrgShortName = 20,
    OrgOGRN = 21,
    OrgINN = 22,
    ShopName = 23,
    AskDeleteReason = 24, // "Запрос причины удаления"
    GroupPostingRunning = 25,
    GoodsProp1Caption = 26,
    GoodsProp2Caption = 27,
    GoodsProp3Caption = 28,
    OrgKPP = 29,
    OwnBankAccount = 30, // tBankRS.ID
    RemindCardChange = 31,
    CardDigits = 32,
    CardOffsetRight = 33,
    OrgPhone = 35,
    Valuta = 40, // accounting currency, tValuta.Kod
    NoDiscountSetup = 41,
    ProdOrderNumbering = 43, // 0 continuous, 1 restart each year
    CheckHeader1 = 45,
    CheckHeader2 = 46,
    CheckHeader3 = 47,
    GoodsParam1Caption = 51,
    GoodsParam2Caption = 52,
    GoodsParam3Caption = 53,
    PriceListTitle = 54,
    F2Col1Caption = 55,
    F2Col2Caption = 56,
    F2Col3Caption = 57,
    F2ChoiceCaption = 58,
    F2ExtraSumCaption = 59,
    F2Col1Expr = 60,
    F2Col2Expr = 61,
    F2Col3Expr = 62,
    F2ChoiceParam = 63,
    MaterialCostCodes = 64,
    F2Col1Round = 65,
    F2Col2Round = 66,
    F2Col3Round = 67,
    ExtraJournalTitle = 68,
    DiscountMaxLevel = 69,
    TotalRoundDigit = 71,
    SharedDiscountDb = 72,
    DbVersion = 100,
};
} // namespace par

// Where a code's value lives.
enum class ParAplColumn { Int, DateTime, Str };
ParAplColumn parAplColumn(int code);

// 1 when the last GetParApl found no row for its code, 0 when it found one.
extern std::atomic<int> gParAplMissing;

// Reads an application parameter: integer codes as a floating-point number,
// code 4 as a date-time, every other code as text. A code without a row reads
// as the integer 0 (the text "0" for text codes). Database errors propagate.
QVariant GetParApl(int code, db::Connection& c = db::current());

// The text of an application parameter as a form prints it: empty when it
// is not set, that is when the database has no row for it (rather than the
// "0" a missing row reads as) or holds the "0" that stands for nothing.
QString parAplText(int code, db::Connection& c = db::current());

// While one lives on a thread, each application parameter is read from the
// database once and then given from memory: one action of a user (a till's
// F9 from the save to the posted sale shown again, a posting) sees one set of
// parameters and does not ask a server for the same value again and again.
// SetParApl forgets the value it stores. They nest. Given the connection, the
// outermost sends its read ahead: on a server it rides with the action's
// first request instead of costing a round trip of its own.
class ParAplHeld {
public:
    ParAplHeld();
    explicit ParAplHeld(db::Connection& c);
    ~ParAplHeld();
    ParAplHeld(const ParAplHeld&) = delete;
    ParAplHeld& operator=(const ParAplHeld&) = delete;
};

// Stores an application parameter, inserting its row when missing. The value
// is converted to the code's type first; a value that does not convert throws
// db::DbError (Kind::Value) and writes nothing.
void SetParApl(int code, const QVariant& value, db::Connection& c = db::current());

} // namespace lv
