#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

namespace lv::fiscal {

// How numbers appear in a recorded call: up to four decimals, no trailing
// zeros ("100", "-30", "93.1").
QString callNumber(double v);

// What a recording driver was asked, in order.
class RecordedCalls {
public:
    QStringList calls;
    // Told of each call as it comes, and with "freed" when the driver is
    // freed (it outlives the driver: the call's moment, not only its order).
    std::function<void(const QString&)> onCall;

protected:
    ~RecordedCalls();
    void record(const QString& call);
};

// The throwing surface that records every call ("item(0, 100, 1, ...)") and
// answers from a script: a call can be made to fail at its n-th time.
class RecordingMercury final : public MercuryDriver, public RecordedCalls {
public:
    // The operation `op` (the method's name) raises `text` at its n-th call
    // (from 1).
    void failAt(const QString& op, int nth = 1, const QString& text = QStringLiteral("Ошибка ФР"));

    // Scripted answers.
    bool isActive = false;
    bool connectFails = false;
    int protocol = 7;
    int firmware = 768;
    QString serial = QStringLiteral("FAKE-0001");
    int mode = 258;
    QMap<int, bool> settings;
    QMap<int, int> taxRates;
    int shift = 1;
    // The register's last closed receipt (nullopt: it cannot tell); a
    // receipt ended takes the next number and the sum paid minus the change.
    std::optional<ClosedReceipt> last = ClosedReceipt{};

    void setPortNum(int port) override;
    void setBaudRate(int baud) override;
    bool active() const override { return isActive; }
    int protocolKind() const override { return protocol; }
    int firmwareVersion() const override { return firmware; }
    QString serialNumber() const override { return serial; }
    int cashierMode() const override { return mode; }

    void connectDevice() override;
    void disconnectDevice() override;
    void beginReceipt(int kind) override;
    void abortReceipt() override;
    void endReceipt() override;
    void receiptNumberField(int flags, int column, int line) override;
    void dateTimeField(int flags, int column, int line) override;
    void cashierField(int flags, int column, int line) override;
    void serialNumberField(int flags, int column, int line) override;
    void taxpayerField(int flags, int column, int line) override;
    void operationField(int operation, int flags, int column, int line) override;
    void storedHeaderLine(int number, int flags, int column, int line) override;
    void printStoredHeader() override;
    bool storedSetting(int number) override;
    void textLine(const QString& text, int flags, int column, int line) override;
    void item(const MercuryItem& item) override;
    void subtotal(int line) override;
    void payment(double amount, int line) override;
    void change(int line) override;
    void taxTotal(int group, int line) override;
    void openDrawer() override;
    void registerCashier(int code, const QString& name, int mode) override;
    int zReport() override;
    int xReport() override;
    int taxGroupValue(int group) override;
    int shiftState() override;
    ClosedReceipt lastReceipt() override;
    void showAbout() override;

private:
    // Records the call and raises the scripted failure.
    void call(const QString& op, const QStringList& args = {});

    QMap<QString, int> m_count;
    QMap<QString, QPair<int, QString>> m_failures;
    double m_receiptTotal = 0;
};

// The property surface that records every property written ("Price=100") and
// every operation ("registerSale()"), and answers each operation from a
// script (0 unless told otherwise).
class RecordingAtol final : public AtolDriver, public RecordedCalls {
public:
    // The operation `op` returns `code` at its n-th call (from 1; 0: every call).
    void resultAt(const QString& op, int code, int nth = 0);

    // Scripted read-only properties.
    QString serial = QStringLiteral("ATOL-0001");
    int portErr = 0;
    int openReceiptFlag = 0;
    bool reports = true;
    // The register's last closed receipt (nullopt: it cannot tell); a
    // receipt closed takes the next number and its sales minus discounts.
    std::optional<ClosedReceipt> last = ClosedReceipt{};

    QString serialNumber() const override { return serial; }
    int portError() const override { return portErr; }
    int receiptOpen() const override { return openReceiptFlag; }
    bool reportsAllowed() const override { return reports; }
    int lastReceiptNumber() const override { return m_read.number; }
    double lastReceiptSumm() const override { return m_read.total; }

    int showSettings() override { return op(QStringLiteral("showSettings")); }
    int enterMode() override { return op(QStringLiteral("enterMode")); }
    int readDeviceState() override { return op(QStringLiteral("readDeviceState")); }
    int registerSale() override;
    int closeReceipt() override { return closed(op(QStringLiteral("closeReceipt"))); }
    int closeReceiptWithChange() override { return closed(op(QStringLiteral("closeReceiptWithChange"))); }
    int cancelReceipt() override { return op(QStringLiteral("cancelReceipt")); }
    int printReport() override { return op(QStringLiteral("printReport")); }
    int lineDiscount() override;
    int openDrawer() override { return op(QStringLiteral("openDrawer")); }
    int checkAfterReceipt() override { return op(QStringLiteral("checkAfterReceipt")); }
    int openReceipt() override;
    int openShift() override { return op(QStringLiteral("openShift")); }
    int exactPayment() override { return op(QStringLiteral("exactPayment")); }
    int readLastReceipt() override;

protected:
    void propertySet(const char* name, const QVariant& value) override;

private:
    int op(const QString& name);
    // A receipt closed with result `code`: counted when 0.
    int closed(int code);

    double m_receiptTotal = 0;
    ClosedReceipt m_read;

    QMap<QString, int> m_count;
    QMap<QString, QMap<int, int>> m_results;
};

} // namespace lv::fiscal
