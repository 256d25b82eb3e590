/*
 * Declares two drivers that let the program work with a register kept in files as if it were a
 * device. One reports failures by exceptions, the other by return codes and properties. Both hold
 * the same shared register, obtained for a folder, and keep little state of their own, so what one
 * driver sells or opens the other sees.
 */
#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"

#include <memory>

namespace lv::fiscal {

class VirtualRegister;

// The register of a program folder; every driver of the folder shares it.
std::shared_ptr<VirtualRegister> virtualRegisterAt(const QString& folder);

// The throwing surface over our virtual register.
class VirtualMercury final : public MercuryDriver {
public:
    // The register must not be null: the methods use it without a test.
    explicit VirtualMercury(std::shared_ptr<VirtualRegister> reg);

    void setPortNum(int port) override { m_port = port; }
    void setBaudRate(int baud) override { m_baud = baud; }
    bool active() const override;
    int protocolKind() const override { return 7; }
    int firmwareVersion() const override { return 768; }
    QString serialNumber() const override;
    int cashierMode() const override { return 0; }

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
    // Raises the register's error when `code` is not 0.
    void check(int code);

    // Shared ownership keeps the register alive; the lookup by folder holds just a weak pointer.
    std::shared_ptr<VirtualRegister> m_reg;
    int m_port = 1;
    int m_baud = 57600;
};

// The property surface over our virtual register.
class VirtualAtol final : public AtolDriver {
public:
    explicit VirtualAtol(std::shared_ptr<VirtualRegister> reg);

    QString serialNumber() const override;
    // Tells how the last switching of the device went, 0 or 1, not whether it can be reached now.
    int portError() const override { return m_portError; }
    int receiptOpen() const override;
    bool reportsAllowed() const override;
    // The number and the sum come from the last readLastReceipt, so they are 0 or stale if it was
    // not called after the receipt.
    int lastReceiptNumber() const override { return m_last.number; }
    double lastReceiptSumm() const override { return m_last.total; }

    int showSettings() override;
    int enterMode() override;
    int readDeviceState() override;
    int registerSale() override;
    int closeReceipt() override;
    int closeReceiptWithChange() override;
    int cancelReceipt() override;
    int printReport() override;
    int lineDiscount() override;
    int openDrawer() override;
    int checkAfterReceipt() override;
    int openReceipt() override;
    int openShift() override;
    int exactPayment() override;
    int readLastReceipt() override;

protected:
    // Connects or disconnects the register according to the deviceEnabled property, which must
    // already hold its new value.
    void deviceEnabledChanged() override;

private:
    std::shared_ptr<VirtualRegister> m_reg;
    int m_portError = 0;
    // The mode enterMode last accepted, 1 to 3; 0 means none, as at the start and after the device
    // is switched off.
    int m_mode = 0;
    ClosedReceipt m_last;
};

} // namespace lv::fiscal
