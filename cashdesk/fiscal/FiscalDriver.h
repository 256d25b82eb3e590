#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace lv::fiscal {

// Which of the two driver surfaces the till talks to (the setting gTypeDrvFR).
enum class DriverType { Mercury = 0, Atol = 1 };

// An operation of the throwing surface that the register refused. `text` is
// what the user is told.
class FiscalError : public std::runtime_error {
public:
    explicit FiscalError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The last receipt a register closed: what the till asks before it prints a
// receipt it owes, to know whether the one it started was closed after all.
struct ClosedReceipt {
    int number = 0; // 0: none closed yet
    double total = 0;
};

// One item line of a receipt on the throwing surface.
struct MercuryItem {
    int kind = 0;        // 0 sale, 2 discount
    double amount = 0;   // unit price for a sale, the (negative) sum for a discount; 4 decimals
    int department = 1;  // 1..9
    QString goodsCode;   // printed beside the name
    qint64 quantity = 0; // the quantity times 10^decimals
    int decimals = 0;    // 0..3
    int taxGroup = 0;    // 0..4
    QString unitName;    // empty on a discount
    int line = 0;        // caller's line counter
};

// The throwing surface: each printing call takes the line of the receipt it
// prints on, a counter the caller keeps; any refusal raises FiscalError.
class MercuryDriver {
public:
    virtual ~MercuryDriver() = default;

    // Connection properties, written before connecting.
    virtual void setPortNum(int port) = 0;
    virtual void setBaudRate(int baud) = 0;
    // True while connected.
    virtual bool active() const = 0;
    // The device's protocol kind and firmware version: the header choice
    // depends on both.
    virtual int protocolKind() const = 0;
    virtual int firmwareVersion() const = 0;
    // The register's identification, read after connecting.
    virtual QString serialNumber() const = 0;
    // The register's cashier mode, handed back to registerCashier.
    virtual int cashierMode() const = 0;

    virtual void connectDevice() = 0;
    virtual void disconnectDevice() = 0;

    virtual void beginReceipt(int kind) = 0;
    virtual void abortReceipt() = 0;
    virtual void endReceipt() = 0;

    // Header fields of a receipt: `flags` and `column` place the field on
    // its line.
    virtual void receiptNumberField(int flags, int column, int line) = 0;
    virtual void dateTimeField(int flags, int column, int line) = 0;
    virtual void cashierField(int flags, int column, int line) = 0;
    virtual void serialNumberField(int flags, int column, int line) = 0;
    virtual void taxpayerField(int flags, int column, int line) = 0;
    virtual void operationField(int operation, int flags, int column, int line) = 0;
    // One of the four header lines stored in the register (1..4).
    virtual void storedHeaderLine(int number, int flags, int column, int line) = 0;
    // The whole stored header, as the register's own settings choose it.
    virtual void printStoredHeader() = 0;
    // A stored setting of the register (a flag by its number).
    virtual bool storedSetting(int number) = 0;

    virtual void textLine(const QString& text, int flags, int column, int line) = 0;
    virtual void item(const MercuryItem& item) = 0;
    virtual void subtotal(int line) = 0;
    virtual void payment(double amount, int line) = 0;
    virtual void change(int line) = 0;
    virtual void taxTotal(int group, int line) = 0;
    virtual void openDrawer() = 0;

    // Registers the cashier; opens the shift when it is closed.
    virtual void registerCashier(int code, const QString& name, int mode) = 0;
    virtual int zReport() = 0;
    virtual int xReport() = 0;
    // The rate of a tax group 0..4, in percent.
    virtual int taxGroupValue(int group) = 0;
    // Above 0 open, below 0 closed, 0 unknown.
    virtual int shiftState() = 0;
    // The last receipt the register closed; FiscalError when it cannot tell.
    virtual ClosedReceipt lastReceipt() = 0;
    virtual void showAbout() = 0;

    // Raised whenever the register's state may have changed (the till shows
    // the shift state from it).
    std::function<void()> onStatusUpdate;

protected:
    void statusChanged() {
        if (onStatusUpdate)
            onStatusUpdate();
    }
};

// Properties of the property surface, all set before the operation that
// reads them.
struct AtolProperties {
    bool deviceEnabled = false;
    QString password;
    int mode = 0;      // 1 registration, 2 X reports, 3 Z reports
    int checkType = 1; // 1 sale
    QString name;
    double price = 0;
    double quantity = 0;
    int department = 1;
    bool advancedRegistration = false;
    double summ = 0;
    int destination = 0; // 1 the last line
    int typeClose = 0;   // 0 cash
    int reportType = 0;  // 1 Z, 2 X
};

// The property surface: properties are set one by one, then an operation
// acts on them and returns 0 on success (anything else is the register's
// error code).
class AtolDriver {
public:
    virtual ~AtolDriver() = default;

    void setDeviceEnabled(bool on);
    void setPassword(const QString& v) { set("Password", v, m_props.password); }
    void setMode(int v) { set("Mode", v, m_props.mode); }
    void setCheckType(int v) { set("CheckType", v, m_props.checkType); }
    void setName(const QString& v) { set("Name", v, m_props.name); }
    void setPrice(double v) { set("Price", v, m_props.price); }
    void setQuantity(double v) { set("Quantity", v, m_props.quantity); }
    void setDepartment(int v) { set("Department", v, m_props.department); }
    void setAdvancedRegistration(bool v) { set("AdvancedRegistration", v, m_props.advancedRegistration); }
    void setSumm(double v) { set("Summ", v, m_props.summ); }
    void setDestination(int v) { set("Destination", v, m_props.destination); }
    void setTypeClose(int v) { set("TypeClose", v, m_props.typeClose); }
    void setReportType(int v) { set("ReportType", v, m_props.reportType); }
    const AtolProperties& properties() const { return m_props; }

    // Read-only properties.
    virtual QString serialNumber() const = 0;
    // Not 0: the port could not be taken when the device was enabled.
    virtual int portError() const = 0;
    // Not 0: a receipt is still open.
    virtual int receiptOpen() const = 0;
    // The X and Z reports may run.
    virtual bool reportsAllowed() const = 0;
    // The last closed receipt, as the operation readLastReceipt() read it.
    virtual int lastReceiptNumber() const = 0;
    virtual double lastReceiptSumm() const = 0;

    virtual int showSettings() = 0;
    virtual int enterMode() = 0;
    virtual int readDeviceState() = 0;
    virtual int registerSale() = 0;
    virtual int closeReceipt() = 0;
    virtual int closeReceiptWithChange() = 0;
    virtual int cancelReceipt() = 0;
    virtual int printReport() = 0;
    virtual int lineDiscount() = 0;
    virtual int openDrawer() = 0;
    virtual int checkAfterReceipt() = 0;
    virtual int openReceipt() = 0;
    virtual int openShift() = 0;
    virtual int exactPayment() = 0;
    // Reads the last receipt the register closed; not 0 when it cannot tell.
    virtual int readLastReceipt() = 0;

protected:
    // Every property written, by name (the recording fake keeps them).
    virtual void propertySet(const char* name, const QVariant& value) {}
    // The device was switched on or off.
    virtual void deviceEnabledChanged() {}
    AtolProperties m_props;

private:
    template <class T> void set(const char* name, const T& v, T& slot) {
        slot = v;
        propertySet(name, QVariant::fromValue(v));
    }
};

inline void AtolDriver::setDeviceEnabled(bool on) {
    set("DeviceEnabled", on, m_props.deviceEnabled);
    deviceEnabledChanged();
}

} // namespace lv::fiscal
