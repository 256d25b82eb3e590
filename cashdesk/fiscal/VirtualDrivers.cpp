/*
 * Puts two driver interfaces on one software register by translating their calls into
 * VirtualRegister operations, which give 0 or an error code. VirtualMercury throws on a code,
 * while VirtualAtol returns it and takes its arguments from properties set beforehand. Receipt,
 * shift and counters live in the register, so a receipt begun through one driver is open for the
 * other driver of the same folder. Sales and payment come between opening and closing a receipt;
 * VirtualAtol also needs the right mode entered before it opens a receipt, registers a sale or
 * prints a report.
 */
#include "cashdesk/fiscal/VirtualDrivers.h"

#include "cashdesk/fiscal/VirtualRegister.h"
#include "core/util/Messages.h"

#include <QDir>
#include <QMap>

#include <cmath>

namespace lv::fiscal {

// The map keeps weak pointers, so a register lives as long as somebody holds it; after that the
// next call builds a new one from the folder's files.
std::shared_ptr<VirtualRegister> virtualRegisterAt(const QString& folder) {
    // Two drivers of one folder must not keep two copies of the counters.
    static QMap<QString, std::weak_ptr<VirtualRegister>> registers;
    // A relative and an absolute spelling of one folder give the same key.
    const QString key = QDir(folder).absolutePath();
    if (auto r = registers.value(key).lock())
        return r;
    auto r = std::make_shared<VirtualRegister>(folder);
    registers.insert(key, r);
    return r;
}

namespace {

void showDeviceInfo(const VirtualRegister& reg) {
    ShowMessage(QStringLiteral("Виртуальный фискальный регистратор\rЗаводской номер: ") + reg.serialNumber() +
                QStringLiteral("\rНастройки: ") + QDir::toNativeSeparators(reg.settingsFile()) +
                QStringLiteral("\rСчетчики: ") + QDir::toNativeSeparators(reg.memoryFile()) +
                QStringLiteral("\rКонтрольная лента: ") + QDir::toNativeSeparators(reg.tapeFile()));
}

} // namespace

// ---- the throwing surface ----

VirtualMercury::VirtualMercury(std::shared_ptr<VirtualRegister> reg) : m_reg(std::move(reg)) {}

// The exception carries the text the register holds from its last operation, so the check belongs
// right after the call it judges.
void VirtualMercury::check(int code) {
    if (code != 0)
        throw FiscalError(m_reg->errorText());
}

// The second test reads the setting again, so a device switched off in the settings counts as
// inactive before the next operation notices it.
bool VirtualMercury::active() const {
    return m_reg->connected() && !m_reg->notConnected();
}
QString VirtualMercury::serialNumber() const {
    return m_reg->serialNumber();
}

void VirtualMercury::connectDevice() {
    check(m_reg->connect());
    statusChanged();
}
void VirtualMercury::disconnectDevice() {
    m_reg->disconnect();
    statusChanged();
}
// The register may open a shift here too; the status is announced after the check, so a refused
// receipt announces nothing.
void VirtualMercury::beginReceipt(int) {
    check(m_reg->beginReceipt());
    statusChanged();
}
void VirtualMercury::abortReceipt() {
    check(m_reg->cancelReceipt());
}
void VirtualMercury::endReceipt() {
    check(m_reg->closeReceipt());
    statusChanged();
}
// This interface passes the column before the line and the register takes the line first; the
// field methods below swap them the same way.
void VirtualMercury::receiptNumberField(int, int column, int line) {
    check(m_reg->receiptNumberField(line, column));
}
void VirtualMercury::dateTimeField(int, int column, int line) {
    check(m_reg->dateTimeField(line, column));
}
void VirtualMercury::cashierField(int, int column, int line) {
    check(m_reg->cashierField(line, column));
}
void VirtualMercury::serialNumberField(int, int column, int line) {
    check(m_reg->serialNumberField(line, column));
}
void VirtualMercury::taxpayerField(int, int column, int line) {
    check(m_reg->taxpayerField(line, column));
}
void VirtualMercury::operationField(int, int, int column, int line) {
    check(m_reg->operationField(line, column));
}
void VirtualMercury::storedHeaderLine(int number, int, int column, int line) {
    if (number < 1 || number > 4)
        check(VirtualRegister::BadArgument);
    check(m_reg->place(line, column, m_reg->storedHeader(number)));
}
// Rows go below whatever the receipt already has, blank ones left out: on a new receipt with
// headers 1 and 2 filled they take rows 0 and 1.
void VirtualMercury::printStoredHeader() {
    for (int n = 1; n <= 4; ++n)
        if (!m_reg->storedHeader(n).isEmpty())
            check(m_reg->append(m_reg->storedHeader(n)));
}
// The connection is tested here because the register reads a stored setting from its file whether
// it is connected or not.
bool VirtualMercury::storedSetting(int number) {
    check(m_reg->connected() ? 0 : VirtualRegister::NotConnected);
    return m_reg->storedSetting(number);
}
// The text is cut so that it ends at the tape's edge; a column outside the tape is refused by
// place.
void VirtualMercury::textLine(const QString& text, int, int column, int line) {
    check(m_reg->place(line, column, text.left(VirtualRegister::kWidth - column)));
}
void VirtualMercury::item(const MercuryItem& it) {
    if (it.kind == 2) {
        // A discount comes as a negative sum.
        check(m_reg->discount(it.line, -it.amount));
        return;
    }
    if (it.kind != 0 || it.decimals < 0 || it.decimals > 3)
        check(VirtualRegister::BadArgument);
    // The quantity comes as a whole number with its decimals apart: 1500 with 3 decimals is 1.5.
    const double quantity = double(it.quantity) / std::pow(10.0, it.decimals);
    check(m_reg->sale(it.line, it.goodsCode, it.amount, quantity, it.department, it.taxGroup, it.unitName));
}
void VirtualMercury::subtotal(int line) {
    check(m_reg->subtotal(line));
}
void VirtualMercury::payment(double amount, int line) {
    check(m_reg->payment(line, amount));
}
void VirtualMercury::change(int line) {
    check(m_reg->change(line));
}
void VirtualMercury::taxTotal(int group, int line) {
    check(m_reg->taxTotal(line, group));
}
void VirtualMercury::openDrawer() {
    check(m_reg->openDrawer());
}
void VirtualMercury::registerCashier(int code, const QString& name, int) {
    check(m_reg->registerCashier(code, name));
    statusChanged();
}
int VirtualMercury::zReport() {
    check(m_reg->zReport());
    statusChanged();
    return 0;
}
int VirtualMercury::xReport() {
    check(m_reg->xReport());
    return 0;
}
int VirtualMercury::taxGroupValue(int group) {
    if (group < 0 || group > 4)
        check(VirtualRegister::BadArgument);
    return m_reg->taxRate(group);
}
// Three answers: 0 without a connection, 1 for an open shift, -1 for a closed one.
int VirtualMercury::shiftState() {
    if (!active())
        return 0;
    return m_reg->shiftOpen() ? 1 : -1;
}
ClosedReceipt VirtualMercury::lastReceipt() {
    if (!active())
        check(VirtualRegister::NotConnected);
    return {m_reg->lastReceiptNumber(), double(m_reg->lastReceiptCents()) / 100.0};
}
void VirtualMercury::showAbout() {
    showDeviceInfo(*m_reg);
}

// ---- the property surface ----

VirtualAtol::VirtualAtol(std::shared_ptr<VirtualRegister> reg) : m_reg(std::move(reg)) {}

// Switching off also drops the entered mode, so after switching on again enterMode must come
// before receipts and reports.
void VirtualAtol::deviceEnabledChanged() {
    if (m_props.deviceEnabled) {
        m_portError = m_reg->connect() == 0 ? 0 : 1;
    } else {
        m_reg->disconnect();
        m_portError = 0;
        m_mode = 0;
    }
}

QString VirtualAtol::serialNumber() const {
    return m_reg->connected() ? m_reg->serialNumber() : QString();
}
int VirtualAtol::receiptOpen() const {
    return m_reg->receiptOpen() ? 1 : 0;
}
bool VirtualAtol::reportsAllowed() const {
    return m_reg->connected() && !m_reg->notConnected() && !m_reg->receiptOpen();
}

int VirtualAtol::showSettings() {
    showDeviceInfo(*m_reg);
    return 0;
}

// Connects anew rather than just looking: a device that is reachable again gets its connection
// back, one that is not loses it.
int VirtualAtol::readDeviceState() {
    if (!m_props.deviceEnabled)
        return VirtualRegister::NotConnected;
    return m_reg->connect();
}

// Setting the mode property does nothing until this accepts it. Mode 1 is for receipts, 2 for the
// X report, 3 for the Z report; a refusal keeps the mode entered before, and an open receipt
// allows mode 1 only.
int VirtualAtol::enterMode() {
    if (!m_reg->connected() || m_reg->notConnected())
        return VirtualRegister::NotConnected;
    if (!m_reg->passwordMatches(m_props.password))
        return VirtualRegister::BadPassword;
    if (m_props.mode < 1 || m_props.mode > 3)
        return VirtualRegister::BadMode;
    if (m_reg->receiptOpen() && m_props.mode != 1)
        return VirtualRegister::ReceiptIsOpen;
    m_mode = m_props.mode;
    return 0;
}

int VirtualAtol::openReceipt() {
    if (m_mode != 1)
        return VirtualRegister::BadMode;
    if (m_props.checkType != 1)
        return VirtualRegister::BadArgument;
    if (const int e = m_reg->beginReceipt())
        return e;
    // This surface prints its own header.
    for (int n = 1; n <= 4; ++n)
        if (!m_reg->storedHeader(n).isEmpty())
            m_reg->append(m_reg->storedHeader(n));
    // The fields start below the header: with two header lines, row 2 holds the number and the
    // time, rows 3 to 5 the cashier, the serial number and the operation.
    const int line = m_reg->nextLine();
    m_reg->receiptNumberField(line, 0);
    m_reg->dateTimeField(line, 26);
    m_reg->cashierField(line + 1, 0);
    m_reg->serialNumberField(line + 2, 0);
    return m_reg->operationField(line + 3, 0);
}

// A sale takes two rows, the name and under it the quantity, price and sum; -1 asks the register
// for the next free row. The tax group is 0 here.
int VirtualAtol::registerSale() {
    if (m_mode != 1)
        return VirtualRegister::BadMode;
    if (const int e = m_reg->append(m_props.name.left(VirtualRegister::kWidth)))
        return e;
    return m_reg->sale(-1, QString(), m_props.price, m_props.quantity, m_props.department, 0, QString());
}

int VirtualAtol::lineDiscount() {
    if (m_props.destination != 1)
        return VirtualRegister::BadArgument;
    return m_reg->discount(-1, m_props.summ);
}

// Adds the cash but leaves the receipt open; closeReceipt has to follow.
int VirtualAtol::exactPayment() {
    if (m_props.typeClose != 0)
        return VirtualRegister::BadArgument;
    return m_reg->payment(-1, m_props.summ);
}

int VirtualAtol::closeReceipt() {
    if (const int e = m_reg->subtotal(-1))
        return e;
    return m_reg->closeReceipt();
}

// The payment must precede the change, which the register works out from what was paid so far: a
// total of 8.50 and summ 10.00 print 1.50.
int VirtualAtol::closeReceiptWithChange() {
    if (m_props.typeClose != 0)
        return VirtualRegister::BadArgument;
    if (const int e = m_reg->subtotal(-1))
        return e;
    if (const int e = m_reg->payment(-1, m_props.summ))
        return e;
    if (const int e = m_reg->change(-1))
        return e;
    return m_reg->closeReceipt();
}

int VirtualAtol::cancelReceipt() {
    return m_reg->cancelReceipt();
}

// The report type and the entered mode must agree: type 2 in mode 2, type 1 in mode 3.
int VirtualAtol::printReport() {
    if (m_props.reportType == 2 && m_mode == 2)
        return m_reg->xReport();
    if (m_props.reportType == 1 && m_mode == 3)
        return m_reg->zReport();
    return VirtualRegister::BadMode;
}

int VirtualAtol::openDrawer() {
    return m_reg->openDrawer();
}

int VirtualAtol::checkAfterReceipt() {
    return m_reg->receiptOpen() ? int(VirtualRegister::ReceiptIsOpen) : 0;
}

// Takes a snapshot for lastReceiptNumber and lastReceiptSumm; they keep the old values until this
// is called again.
int VirtualAtol::readLastReceipt() {
    if (!m_reg->connected() || m_reg->notConnected())
        return VirtualRegister::NotConnected;
    m_last = {m_reg->lastReceiptNumber(), double(m_reg->lastReceiptCents()) / 100.0};
    return 0;
}

int VirtualAtol::openShift() {
    if (!m_reg->connected() || m_reg->notConnected())
        return VirtualRegister::NotConnected;
    if (!m_reg->passwordMatches(m_props.password))
        return VirtualRegister::BadPassword;
    return m_reg->openShift();
}

} // namespace lv::fiscal
