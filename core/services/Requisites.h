#pragma once

#include "core/db/Database.h"

#include <QString>

#include <optional>

namespace lv {

// A bank account number, a settlement or a correspondent one, has twenty digits.
inline constexpr int kAccountLength = 20;

// A bank account (tBankRS) with its bank (tBank), as printed forms and the
// payment order show it.
struct BankAccount {
    int ID = 0;
    QString name;        // the account's name in the lists
    QString scet;        // account number
    QString rekvPlat;    // the holder's requisites as the bank form prints them
    QString bankName;    // the bank's name
    QString bankAddress; // where the bank is
    QString bik;
    QString korScet; // the bank's correspondent account

    // "<bank> <address>": the bank as a payment order names it.
    QString bankNameAndAddress() const { return bankName + QLatin1Char(' ') + bankAddress; }
};

// The account with its bank; nullopt for an ID of 0 or less, a missing
// account or one whose bank is missing.
std::optional<BankAccount> readBankAccount(int accountID, db::Connection& c = db::current());

// Requisites of a counterparty for printed forms; empty for an ID of 0 or
// less or a missing counterparty. The full name falls back to the short one.
QString GetKontraFullName(int kontraID, db::Connection& c = db::current());
QString GetKontraINN(int kontraID, db::Connection& c = db::current());
QString GetKontraKPP(int kontraID, db::Connection& c = db::current());
QString GetKontraAddress(int kontraID, db::Connection& c = db::current());

// "р/с <account> в <bank>, БИК <BIK>, корр/с <correspondent account>" of the
// counterparty's account, or of the own firm's (application parameter 30) for
// an ID of 0 or less; empty when there is no such account.
QString GetBankDetails(int kontraID, db::Connection& c = db::current());

// " РЕАЛИЗАЦИЯ № <number>" of a sale; empty when the sale is missing.
QString GetSaleTitle(int saleID, db::Connection& c = db::current());

// Name of a goods group; empty when it is missing.
QString GetGroupTovarName(int groupID, db::Connection& c = db::current());

} // namespace lv
