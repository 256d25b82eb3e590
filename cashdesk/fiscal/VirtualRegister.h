#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace lv {
class IniFile;
}

namespace lv::fiscal {

// A fiscal register of our own, for shops without a device and for trying
// the till out, in three files of the program folder:
// - "FiscalRegister.ini", its settings: identification, tax rates, header
//   lines, access password, and two switches a person may set to see how
//   the till copes, "PaperOut" and "NotConnected". The register reads it at
//   every operation and never writes it once it exists;
// - "FiscalMemory.ini", its memory: the shift, the counters and totals, the
//   last closed receipt, and how much of the tape they count;
// - "FiscalTape.txt", its paper tape.
// An operation that prints and counts appends to the tape, then replaces the
// memory file in one move. Tape the memory does not count (a program killed
// between the two) is cut off when the register next opens, so a receipt is
// wholly done or not done, and its number is never used twice.
//
// Every operation returns 0 or an error code; errorText() tells the last one.
class VirtualRegister {
public:
    enum Error {
        Ok = 0,
        NotConnected = 1,
        PaperOut = 2,
        ShiftClosed = 3,
        ShiftOpen = 4,
        ReceiptIsOpen = 5,
        NoReceipt = 6,
        NotEnoughCash = 7,
        BadMode = 8,
        BadPassword = 9,
        BadArgument = 10,
        MemoryFailed = 11,
    };

    // Paper width of the tape, in characters.
    static constexpr int kWidth = 48;

    explicit VirtualRegister(const QString& folder);
    ~VirtualRegister();
    VirtualRegister(const VirtualRegister&) = delete;
    VirtualRegister& operator=(const VirtualRegister&) = delete;

    QString settingsFile() const;
    QString memoryFile() const;
    QString tapeFile() const;

    // The register's clock (tests pin it).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // Called between the tape's write and the memory's: a test stops the
    // register there as a killed program stops.
    std::function<void()> afterTapeWritten;

    // Switches of the settings file, set as a person sets them by hand.
    void setPaperOut(bool on);
    void setNotConnected(bool on);
    bool paperOut() const;
    bool notConnected() const;
    // The access password the register asks for (empty: any).
    void setPassword(const QString& password);
    bool passwordMatches(const QString& password) const;

    int connect();
    void disconnect();
    bool connected() const { return m_connected; }
    QString serialNumber() const;

    bool shiftOpen() const;
    int shiftNumber() const;
    int nextReceiptNumber() const;
    int receiptsInShift() const;
    qint64 shiftSalesCents() const;
    qint64 grandTotalCents() const;
    // The last closed receipt: its number (0: none yet) and total.
    int lastReceiptNumber() const;
    qint64 lastReceiptCents() const;
    int taxRate(int group) const;
    QString cashier() const;
    QString storedHeader(int number) const;
    bool storedSetting(int number) const;

    int registerCashier(int code, const QString& name);
    int openShift();
    int xReport();
    int zReport();
    int openDrawer();

    // A receipt: lines are placed by line number and column, or appended.
    bool receiptOpen() const { return m_receipt != nullptr; }
    int beginReceipt();
    int place(int line, int column, const QString& text);
    int append(const QString& text);
    // Next free line of the receipt.
    int nextLine() const;
    int receiptNumberField(int line, int column);
    int dateTimeField(int line, int column);
    int cashierField(int line, int column);
    int serialNumberField(int line, int column);
    int taxpayerField(int line, int column);
    int operationField(int line, int column);
    // A sale of `quantity` at `price` (line -1: appended).
    int sale(int line, const QString& code, double price, double quantity, int department, int taxGroup,
             const QString& unit);
    // A discount (a positive sum) on the receipt's last sale.
    int discount(int line, double sum);
    int subtotal(int line);
    int payment(int line, double cash);
    int change(int line);
    int taxTotal(int line, int group);
    // Closes a paid receipt.
    int closeReceipt();
    qint64 receiptTotalCents() const;
    qint64 receiptPaidCents() const;
    int cancelReceipt();

    int lastError() const { return m_error; }
    QString errorText() const { return m_errorText; }

private:
    struct Receipt;
    struct Memory;
    int fail(Error e);
    int ok();
    // Checks the device can print; sets the error.
    int ready();
    int readyForReceipt();
    // The settings file as it is now.
    std::unique_ptr<IniFile> settings() const;
    void writeSetting(const QString& section, const QString& key, const QString& value);
    // Appends `tape` to the tape and makes `next` the memory; on a failure
    // neither changes and the error is set.
    int commit(const Memory& next, const QStringList& tape);
    // Cuts off tape the memory does not count.
    void cutUncountedTape();
    QStringList totalsReport(const QString& title);
    QString money(qint64 cents) const;

    QString m_folder;
    std::unique_ptr<Memory> m_mem;
    std::unique_ptr<Receipt> m_receipt;
    bool m_connected = false;
    int m_error = 0;
    QString m_errorText;
};

// Cents of an amount, half away from zero (amounts reach the register already
// rounded).
qint64 toCents(double amount);
// Two amounts the register takes for the same, to the cent.
bool sameMoney(double a, double b);
// "1 234,50" with two decimals, as the tape shows money.
QString tapeMoney(qint64 cents);
// A left and a right text on one tape line.
QString tapeLine(const QString& left, const QString& right, int width = VirtualRegister::kWidth);

} // namespace lv::fiscal
