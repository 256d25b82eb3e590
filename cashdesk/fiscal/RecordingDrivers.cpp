/*
 * Fiscal register drivers with no device behind them: operations are written as text to a call
 * list and answered from scripted values. The Mercury one reports a failure by throwing
 * FiscalError, the ATOL one by a non-zero result code. Both add up a running receipt total and,
 * when a close succeeds, turn it into the last closed receipt, so a caller that closes a receipt
 * and then asks for the last one gets a matching answer. Scripted failures and results go by a
 * count kept per operation name from the driver's creation.
 */
#include "cashdesk/fiscal/RecordingDrivers.h"

#include <cmath>

namespace lv::fiscal {

// Four decimals are always written first, so the zero stripping stops at the point and never eats
// whole digits: 100 goes "100.0000", "100.", "100".
QString callNumber(double v) {
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is stripped to "-0"; it must read
    // the same as zero.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

namespace {
QString n(int v) {
    return QString::number(v);
}
QString q(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}
} // namespace

// The call is listed before onCall runs, so the callback already finds it at the end of calls.
void RecordedCalls::record(const QString& call) {
    calls << call;
    if (onCall)
        onCall(call);
}

// "freed" goes to onCall alone and is not added to calls. The derived driver's own members are
// already gone here, so the callback must not use the driver.
RecordedCalls::~RecordedCalls() {
    if (onCall)
        onCall(QStringLiteral("freed"));
}

// ---- the throwing surface ----

void RecordingMercury::failAt(const QString& op, int nth, const QString& text) {
    // One failure is kept per operation: a second failAt() for the same name replaces the first.
    // Calls made before failAt() count towards nth.
    m_failures[op] = {nth, text};
}

void RecordingMercury::call(const QString& op, const QStringList& args) {
    // Recorded and counted before the throw, so a failed call still shows in the list. Only the
    // call whose count equals nth fails; the one after it succeeds again.
    record(op + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')'));
    const int count = ++m_count[op];
    const auto f = m_failures.find(op);
    if (f != m_failures.end() && f->first == count)
        throw FiscalError(f->second);
}

// Port and baud rate are recorded directly, not through call(), so failAt() has no effect on them.
void RecordingMercury::setPortNum(int port) {
    record(QStringLiteral("PortNum=") + n(port));
}
void RecordingMercury::setBaudRate(int baud) {
    record(QStringLiteral("BaudRate=") + n(baud));
}

void RecordingMercury::connectDevice() {
    call(QStringLiteral("connectDevice"));
    // Unlike failAt(), this refuses every attempt while the flag is set; isActive is left as it
    // was.
    if (connectFails)
        throw FiscalError(QStringLiteral("Нет связи"));
    // Set first, so that whatever reads active() during statusChanged() finds the register
    // connected.
    isActive = true;
    statusChanged();
}
void RecordingMercury::disconnectDevice() {
    call(QStringLiteral("disconnectDevice"));
    isActive = false;
}
void RecordingMercury::beginReceipt(int kind) {
    call(QStringLiteral("beginReceipt"), {n(kind)});
    m_receiptTotal = 0;
}
void RecordingMercury::abortReceipt() {
    call(QStringLiteral("abortReceipt"));
}
void RecordingMercury::endReceipt() {
    call(QStringLiteral("endReceipt"));
    // Reached only when call() did not throw, so a failed close leaves the last receipt as it was.
    // With number 7 and items adding up to 70, it becomes number 8 of 70. An empty last stays
    // empty.
    if (last)
        last = ClosedReceipt{last->number + 1, m_receiptTotal};
}
void RecordingMercury::receiptNumberField(int flags, int column, int line) {
    call(QStringLiteral("receiptNumberField"), {n(flags), n(column), n(line)});
}
void RecordingMercury::dateTimeField(int flags, int column, int line) {
    call(QStringLiteral("dateTimeField"), {n(flags), n(column), n(line)});
}
void RecordingMercury::cashierField(int flags, int column, int line) {
    call(QStringLiteral("cashierField"), {n(flags), n(column), n(line)});
}
void RecordingMercury::serialNumberField(int flags, int column, int line) {
    call(QStringLiteral("serialNumberField"), {n(flags), n(column), n(line)});
}
void RecordingMercury::taxpayerField(int flags, int column, int line) {
    call(QStringLiteral("taxpayerField"), {n(flags), n(column), n(line)});
}
void RecordingMercury::operationField(int operation, int flags, int column, int line) {
    call(QStringLiteral("operationField"), {n(operation), n(flags), n(column), n(line)});
}
void RecordingMercury::storedHeaderLine(int number, int flags, int column, int line) {
    call(QStringLiteral("storedHeaderLine"), {n(number), n(flags), n(column), n(line)});
}
void RecordingMercury::printStoredHeader() {
    call(QStringLiteral("printStoredHeader"));
}
bool RecordingMercury::storedSetting(int number) {
    call(QStringLiteral("storedSetting"), {n(number)});
    return settings.value(number, false);
}
void RecordingMercury::textLine(const QString& text, int flags, int column, int line) {
    call(QStringLiteral("textLine"), {q(text), n(flags), n(column), n(line)});
}
void RecordingMercury::item(const MercuryItem& it) {
    call(QStringLiteral("item"),
         {n(it.kind), callNumber(it.amount), n(it.department), q(it.goodsCode), QString::number(it.quantity),
          n(it.decimals), n(it.taxGroup), q(it.unitName), n(it.line)});
    // For kind 2 the amount is added as it stands, so a negative one lowers the total. Otherwise
    // quantity is an integer scaled by decimals: amount 100, quantity 1500, decimals 3 gives 100 *
    // 1500 / 1000 = 150. Payments and change do not enter the total.
    m_receiptTotal += it.kind == 2 ? it.amount : it.amount * double(it.quantity) / std::pow(10.0, it.decimals);
}
void RecordingMercury::subtotal(int line) {
    call(QStringLiteral("subtotal"), {n(line)});
}
void RecordingMercury::payment(double amount, int line) {
    call(QStringLiteral("payment"), {callNumber(amount), n(line)});
}
void RecordingMercury::change(int line) {
    call(QStringLiteral("change"), {n(line)});
}
void RecordingMercury::taxTotal(int group, int line) {
    call(QStringLiteral("taxTotal"), {n(group), n(line)});
}
void RecordingMercury::openDrawer() {
    call(QStringLiteral("openDrawer"));
}
void RecordingMercury::registerCashier(int code, const QString& name, int m) {
    call(QStringLiteral("registerCashier"), {n(code), q(name), n(m)});
    // A shift left at -1 by zReport() becomes 1 again here; a positive one is kept.
    if (shift <= 0)
        shift = 1;
    statusChanged();
}
int RecordingMercury::zReport() {
    call(QStringLiteral("zReport"));
    shift = -1;
    statusChanged();
    return 0;
}
int RecordingMercury::xReport() {
    call(QStringLiteral("xReport"));
    return 0;
}
int RecordingMercury::taxGroupValue(int group) {
    call(QStringLiteral("taxGroupValue"), {n(group)});
    return taxRates.value(group, 0);
}
int RecordingMercury::shiftState() {
    call(QStringLiteral("shiftState"));
    return shift;
}
ClosedReceipt RecordingMercury::lastReceipt() {
    call(QStringLiteral("lastReceipt"));
    if (!last)
        throw FiscalError(QStringLiteral("Команда не поддерживается"));
    return *last;
}
void RecordingMercury::showAbout() {
    call(QStringLiteral("showAbout"));
}

// ---- the property surface ----

void RecordingAtol::resultAt(const QString& op, int code, int nth) {
    // Results are kept per call number, so one operation can have several; nth 0 holds the answer
    // for calls without their own.
    m_results[op][nth] = code;
}

// Strings are quoted and doubles go through callNumber(), so the number 100 is recorded as 100 and
// the text as "100".
void RecordingAtol::propertySet(const char* name, const QVariant& value) {
    QString v;
    if (value.typeId() == QMetaType::Double)
        v = callNumber(value.toDouble());
    else if (value.typeId() == QMetaType::Bool)
        v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.typeId() == QMetaType::QString)
        v = q(value.toString());
    else
        v = value.toString();
    record(QString::fromLatin1(name) + QLatin1Char('=') + v);
}

int RecordingAtol::openReceipt() {
    m_receiptTotal = 0;
    return op(QStringLiteral("openReceipt"));
}

int RecordingAtol::registerSale() {
    const int code = op(QStringLiteral("registerSale"));
    // Price and quantity must be set before the call; a refused sale adds nothing to the total.
    if (code == 0)
        m_receiptTotal += m_props.price * m_props.quantity;
    return code;
}

int RecordingAtol::lineDiscount() {
    const int code = op(QStringLiteral("lineDiscount"));
    if (code == 0)
        m_receiptTotal -= m_props.summ;
    return code;
}

int RecordingAtol::closed(int code) {
    if (code == 0 && last)
        last = ClosedReceipt{last->number + 1, m_receiptTotal};
    return code;
}

// Copies last into m_read, which lastReceiptNumber() and lastReceiptSumm() answer from. They keep
// the earlier values until this succeeds again, even if a receipt was closed meanwhile.
int RecordingAtol::readLastReceipt() {
    const int code = op(QStringLiteral("readLastReceipt"));
    if (code != 0)
        return code;
    if (!last)
        return 1;
    m_read = *last;
    return 0;
}

int RecordingAtol::op(const QString& name) {
    record(name + QStringLiteral("()"));
    const int count = ++m_count[name];
    const auto r = m_results.find(name);
    if (r == m_results.end())
        return 0;
    // An entry for this very call wins over the one under 0, which no count can equal since counts
    // start at 1. With only code 5 set for call 2, three calls return 0, 5, 0.
    if (r->contains(count))
        return r->value(count);
    return r->value(0, 0);
}

} // namespace lv::fiscal
