/*
 * Maps the two register surfaces onto the numbered operations of a loaded driver module. Most
 * methods only name their operation code and order their integers; the packing and the handling of
 * errors sit in run() and readValue() for the throwing surface, and in exec(), op() and read() for
 * the property one. Both surfaces hold the module by shared pointer, which keeps the library
 * loaded for as long as a device opened from it exists.
 */
#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"
#include "cashdesk/fiscal/FiscalModuleApi.h"

#include <QByteArray>
#include <QLibrary>

#include <memory>

namespace lv::fiscal {

// A driver module loaded from a shared object. Both surfaces of one module
// share it; it unloads when the last of them goes.
class FiscalModule {
public:
    // Loads the module; FiscalError when the file is no module of ours (not
    // loadable, a required entry missing, another interface version).
    explicit FiscalModule(const QString& path);
    // Devices must be closed by now, since their code goes with the library; the surfaces see to
    // it by closing theirs before they drop the shared pointer.
    ~FiscalModule();
    // One object owns the loaded library and its entry points; it is shared through shared_ptr,
    // not copied.
    FiscalModule(const FiscalModule&) = delete;
    FiscalModule& operator=(const FiscalModule&) = delete;

    const QString& path() const { return m_path; }
    // The interface version the module was written for.
    int version() const { return m_version; }
    // Opens a device on a surface; FiscalError when the module has none.
    void* open(LvFiscalSurface surface);
    // A null device is ignored.
    void close(void* device);
    // Runs an operation; the device's error code (0 success).
    int call(void* device, int op, const LvFiscalArgs& args, LvFiscalResult& result);
    QString errorText(void* device, int code) const;

private:
    // Kept for the message of open(), which names the module that lacks the chosen surface.
    QString m_path;
    QLibrary m_lib;
    int m_version = 0;
    // These pointers lead into the library and are valid only while it is loaded. After
    // construction open, call and close are set; m_errorText may stay null.
    LvFiscalOpenProc m_open = nullptr;
    LvFiscalCallProc m_call = nullptr;
    LvFiscalErrorTextProc m_errorText = nullptr;
    LvFiscalCloseProc m_close = nullptr;
};

// The throwing surface through a module.
class ModuleMercury final : public MercuryDriver {
public:
    // Opens the device at once, so it throws FiscalError when the module lacks this surface.
    // `module` must not be null.
    explicit ModuleMercury(std::shared_ptr<FiscalModule> module);
    ~ModuleMercury() override;

    // Sent to the device immediately, and a refusal throws.
    void setPortNum(int port) override { run(LV_FM_SET_PORT, {port}); }
    void setBaudRate(int baud) override { run(LV_FM_SET_BAUD, {baud}); }
    bool active() const override;
    // The const getters go through readValue() and give 0 on a failed read, so 0 may also mean
    // that the register did not answer.
    int protocolKind() const override { return readValue(LV_FM_GET_PROTOCOL); }
    int firmwareVersion() const override { return readValue(LV_FM_GET_FIRMWARE); }
    QString serialNumber() const override;
    int cashierMode() const override { return readValue(LV_FM_GET_CASHIER_MODE); }

    void connectDevice() override;
    void disconnectDevice() override;
    void beginReceipt(int kind) override;
    // Can throw as well, which is why PrintChekMercury() calls it inside a try of its own.
    void abortReceipt() override { run(LV_FM_ABORT_RECEIPT); }
    void endReceipt() override;
    // The field methods send flags, column and line in slots 0, 1 and 2; the module relies on that
    // order.
    void receiptNumberField(int flags, int column, int line) override {
        run(LV_FM_RECEIPT_NUMBER_FIELD, {flags, column, line});
    }
    void dateTimeField(int flags, int column, int line) override { run(LV_FM_DATE_TIME_FIELD, {flags, column, line}); }
    void cashierField(int flags, int column, int line) override { run(LV_FM_CASHIER_FIELD, {flags, column, line}); }
    void serialNumberField(int flags, int column, int line) override { run(LV_FM_SERIAL_FIELD, {flags, column, line}); }
    void taxpayerField(int flags, int column, int line) override { run(LV_FM_TAXPAYER_FIELD, {flags, column, line}); }
    // The operation takes slot 0 here, and the other three move up by one, as they do for the
    // number in storedHeaderLine().
    void operationField(int operation, int flags, int column, int line) override {
        run(LV_FM_OPERATION_FIELD, {operation, flags, column, line});
    }
    void storedHeaderLine(int number, int flags, int column, int line) override {
        run(LV_FM_STORED_HEADER_LINE, {number, flags, column, line});
    }
    void printStoredHeader() override { run(LV_FM_PRINT_STORED_HEADER); }
    // Unlike the const getters this throws on failure, so a refusal while the header is being
    // printed ends the receipt.
    bool storedSetting(int number) override { return run(LV_FM_STORED_SETTING, {number}).value != 0; }
    void textLine(const QString& text, int flags, int column, int line) override;
    void item(const MercuryItem& item) override;
    void subtotal(int line) override { run(LV_FM_SUBTOTAL, {line}); }
    void payment(double amount, int line) override;
    void change(int line) override { run(LV_FM_CHANGE, {line}); }
    // Groups count from 1: PrintChekMercury() passes 1 to 4 for nalGroups[0] to nalGroups[3].
    void taxTotal(int group, int line) override { run(LV_FM_TAX_TOTAL, {group, line}); }
    void openDrawer() override { run(LV_FM_OPEN_DRAWER); }
    void registerCashier(int code, const QString& name, int mode) override;
    int zReport() override;
    int xReport() override { return run(LV_FM_X_REPORT).value; }
    int taxGroupValue(int group) override { return run(LV_FM_TAX_GROUP_VALUE, {group}).value; }
    int shiftState() override { return run(LV_FM_SHIFT_STATE).value; }
    ClosedReceipt lastReceipt() override;
    void showAbout() override { run(LV_FM_ABOUT); }

private:
    // `given` carries texts and amounts; `ints` are written over its integer slots. Any code but 0
    // becomes a FiscalError.
    LvFiscalResult run(int op, std::initializer_list<int> ints = {}, const LvFiscalArgs* given = nullptr);
    int readValue(int op) const;

    // Must stay declared before m_device: members are initialised in this order, and the device is
    // opened through the module.
    std::shared_ptr<FiscalModule> m_module;
    void* m_device = nullptr;
};

// The property surface through a module.
class ModuleAtol final : public AtolDriver {
public:
    explicit ModuleAtol(std::shared_ptr<FiscalModule> module);
    ~ModuleAtol() override;

    // Empty when the read fails, which PrintChekAtol() takes as no register and then prints
    // nothing.
    QString serialNumber() const override;
    int portError() const override { return read(LV_FA_GET_PORT_ERROR).value; }
    int receiptOpen() const override { return read(LV_FA_GET_RECEIPT_OPEN).value; }
    bool reportsAllowed() const override { return read(LV_FA_GET_REPORTS_ALLOWED).value != 0; }
    // Answers from m_last without asking the device, so readLastReceipt() has to succeed first for
    // the value to be current.
    int lastReceiptNumber() const override { return m_last.number; }
    double lastReceiptSumm() const override { return m_last.total; }

    // These operations return the module's code, 0 for success, and do not throw; a caller has to
    // check each one before the next step. Their input is the properties set beforehand.
    int showSettings() override { return op(LV_FA_SHOW_SETTINGS); }
    int enterMode() override { return op(LV_FA_ENTER_MODE); }
    int readDeviceState() override { return op(LV_FA_READ_DEVICE_STATE); }
    int registerSale() override { return op(LV_FA_REGISTER_SALE); }
    int closeReceipt() override { return op(LV_FA_CLOSE_RECEIPT); }
    int closeReceiptWithChange() override { return op(LV_FA_CLOSE_RECEIPT_WITH_CHANGE); }
    int cancelReceipt() override { return op(LV_FA_CANCEL_RECEIPT); }
    int printReport() override { return op(LV_FA_PRINT_REPORT); }
    int lineDiscount() override { return op(LV_FA_LINE_DISCOUNT); }
    int openDrawer() override { return op(LV_FA_OPEN_DRAWER); }
    int checkAfterReceipt() override { return op(LV_FA_CHECK_AFTER_RECEIPT); }
    int openReceipt() override { return op(LV_FA_OPEN_RECEIPT); }
    int openShift() override { return op(LV_FA_OPEN_SHIFT); }
    int exactPayment() override { return op(LV_FA_EXACT_PAYMENT); }
    int readLastReceipt() override;

protected:
    // Sends the operation at once with the current properties; its code is not passed on.
    void deviceEnabledChanged() override { op(LV_FA_DEVICE_ENABLED); }

private:
    int exec(int code, LvFiscalResult& r) const;
    int op(int code) const;
    // For getters: a failed operation yields a zeroed result, not an error.
    LvFiscalResult read(int code) const;

    std::shared_ptr<FiscalModule> m_module;
    void* m_device = nullptr;
    ClosedReceipt m_last;
};

} // namespace lv::fiscal
