#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace lv::fiscal {

// The card number in a record of the card reader: of its last
// `digits` + `offset` characters (all of it when shorter), those before the
// last `offset` ("" when nothing is left).
QString cardNumberFromRecord(const QString& record, int digits, int offset);

// What a card of the main database says about its holder's purchases.
struct CardData {
    double sumStart = 0;
    QDateTime dtCard{QDate(2007, 1, 1), QTime(0, 0)};
    bool reminder = true;
};

// A card found (percent above 0) or not (percent 0).
struct FoundCard {
    double percent = 0;
    QString holder;
    // A card of the main database: its holder becomes the sale's
    // counterparty and its data serve the purchase-level reminder.
    int counterparty = 0;
    std::optional<CardData> data;
};

// Looks the card up in the shared discount database (when open) first and
// in the main database's cards second; a card at 0 % counts as not found.
FoundCard findDiscountCard(const QString& number, db::Connection* shared, db::Connection& main = db::current());

// The purchase-level reminder after a sale with the card: the text when the
// holder's purchases since the card's start reached the next discount level;
// nullopt when not, when the card asks for no reminders or comes from the
// shared database (which keeps no purchases).
std::optional<QString> purchaseLevelReminder(const FoundCard& card, double salePercent, const QDateTime& now,
                                             db::Connection& main = db::current());

} // namespace lv::fiscal
