#pragma once

#include "cashdesk/fiscal/DiscountCard.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace lv {
class SaleRecord;
}

namespace lv::fiscal {

// What the till's cards depend on among the application parameters.
struct TillCardSettings {
    int digits = 0;          // digits of the number in a reader's record
    int offset = 0;          // characters after them at the record's end
    int entryLevel = 0;      // the highest level that may type a card number for a customer
    bool reminderOn = false; // the purchase-level reminder after a sale
};

// The settings as the application parameters hold them now (32, 33, 69, 31).
TillCardSettings tillCardSettings(db::Connection& c = db::current());

// Discount cards at the till, on the sale record the till shows.
class TillCards {
public:
    // The card button pressed: the serial port leaves the barcode scanner
    // and opens for the card reader on `port` (a number or a device path),
    // its records going to `timer`. A port that stays closed after a second
    // try is told ("Ошибка при открытии порта: COM6!!!"); false then.
    static bool openCardReader(QTimer* timer, const QString& port);
    // After a card was read: the port goes back to a serial barcode scanner
    // when barcode search is on.
    static void backToScanner(QTimer* timer, bool serialScanner, bool barcodeSearch, const QString& scannerPort);

    // The supervisor's login for a typed number: name and password, nullopt
    // when cancelled.
    std::function<std::optional<std::pair<QString, QString>>()> askSupervisor;
    // The number the supervisor types ("Номер:"); nullopt when cancelled.
    std::function<std::optional<QString>()> askNumber;

    // The card number of a reader's record.
    static QString numberFromRecord(const QString& record, const TillCardSettings& s) {
        return cardNumberFromRecord(record, s.digits, s.offset);
    }

    // Looks the card up and prices the sale with its percent. An empty
    // number lets a supervisor type one. A card not found is told
    // ("Дисконтная карта не найдена!") and the sale loses any card it had.
    // True when a card was applied.
    bool search(SaleRecord& sale, const QString& number, const TillCardSettings& s, db::Connection* shared);

    // "Отменить": the card goes, the lines are priced without it and the
    // buyer is the user's default one again.
    void cancel(SaleRecord& sale, int userId);

    // After a saved sale with a card: the reminder text when the holder's
    // purchases reached the next level (the card just read, of the main
    // database, asking for reminders).
    std::optional<QString> reminderAfterSave(const SaleRecord& sale, const TillCardSettings& s,
                                             const QDateTime& now = QDateTime::currentDateTime()) const;

    const FoundCard& lastCard() const { return m_last; }

private:
    FoundCard m_last;
    QString m_lastNumber;
};

} // namespace lv::fiscal
