#include "cashdesk/fiscal/VirtualRegister.h"

#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Rounding.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace lv::fiscal {

namespace {

const QString kDevice = QStringLiteral("Device");
const QString kShift = QStringLiteral("Shift");
const QString kCounters = QStringLiteral("Counters");
const QString kTaxGroups = QStringLiteral("TaxGroups");
const QString kHeader = QStringLiteral("Header");
const QString kSettings = QStringLiteral("Settings");
const QString kShiftDept = QStringLiteral("ShiftDepartments");
const QString kShiftGroup = QStringLiteral("ShiftTaxGroups");

constexpr int kGroups = 5;
constexpr int kDepartments = 9;
// Tax rates of groups 0..4 of a register that was never set up.
constexpr std::array<int, kGroups> kDefaultRates{0, 20, 10, 0, 0};

QString errorTextOf(int e) {
    switch (e) {
    case VirtualRegister::NotConnected:
        return QStringLiteral("Нет связи с фискальным регистратором");
    case VirtualRegister::PaperOut:
        return QStringLiteral("Нет бумаги");
    case VirtualRegister::ShiftClosed:
        return QStringLiteral("Смена не открыта");
    case VirtualRegister::ShiftOpen:
        return QStringLiteral("Смена уже открыта");
    case VirtualRegister::ReceiptIsOpen:
        return QStringLiteral("Открыт чек: операция невозможна");
    case VirtualRegister::NoReceipt:
        return QStringLiteral("Чек не открыт");
    case VirtualRegister::NotEnoughCash:
        return QStringLiteral("Внесенная сумма меньше суммы чека");
    case VirtualRegister::BadMode:
        return QStringLiteral("Неверный режим");
    case VirtualRegister::BadPassword:
        return QStringLiteral("Неверный пароль");
    case VirtualRegister::BadArgument:
        return QStringLiteral("Неверный параметр");
    default:
        return {};
    }
}

qint64 readCents(const IniFile& ini, const QString& section, const QString& key) {
    return ini.readString(section, key, QStringLiteral("0")).toLongLong();
}

void writeCents(IniFile& ini, const QString& section, const QString& key, qint64 cents) {
    ini.writeString(section, key, QString::number(cents));
}

QString separator() {
    return QString(VirtualRegister::kWidth, QLatin1Char('='));
}

QString centred(const QString& text) {
    const int pad = std::max<int>(0, (VirtualRegister::kWidth - int(text.size())) / 2);
    return QString(pad, QLatin1Char(' ')) + text;
}

} // namespace

qint64 toCents(double amount) {
    return std::llround(amount * 100.0);
}

QString tapeMoney(qint64 cents) {
    const qint64 a = std::llabs(cents);
    QString whole = QString::number(a / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString tapeLine(const QString& left, const QString& right, int width) {
    const int gap = std::max<int>(1, width - int(left.size()) - int(right.size()));
    return left + QString(gap, QLatin1Char(' ')) + right;
}

struct VirtualRegister::Receipt {
    int number = 0;
    QMap<int, QString> lines;
    qint64 total = 0;
    qint64 paid = 0;
    std::array<qint64, kGroups> byGroup{};
    std::array<qint64, kDepartments + 1> byDepartment{};
    bool hasSale = false;
    int lastGroup = 0;
    int lastDepartment = 1;
};

VirtualRegister::VirtualRegister(const QString& folder)
    : m_folder(QDir(folder).absolutePath() + QLatin1Char('/')),
      m_state(std::make_unique<IniFile>(m_folder + QStringLiteral("FiscalRegister.ini"))) {
    if (!m_state->valueExists(kDevice, QStringLiteral("Serial"))) {
        // A register set up for the first time: its own identification, the
        // tax rates and a header a shop replaces with its own.
        m_state->writeString(kDevice, QStringLiteral("Serial"), QStringLiteral("VR-000001"));
        m_state->writeString(kDevice, QStringLiteral("Taxpayer"), QStringLiteral("000000000000"));
        m_state->writeBool(kDevice, QStringLiteral("PaperOut"), false);
        m_state->writeBool(kDevice, QStringLiteral("NotConnected"), false);
        m_state->writeString(kDevice, QStringLiteral("Password"), QString());
        for (int g = 0; g < kGroups; ++g)
            m_state->writeInteger(kTaxGroups, QStringLiteral("G%1").arg(g), kDefaultRates[g]);
        m_state->writeString(kHeader, QStringLiteral("Line1"), QStringLiteral("МАГАЗИН"));
        m_state->writeString(kHeader, QStringLiteral("Line2"), QStringLiteral("ДОБРО ПОЖАЛОВАТЬ"));
        m_state->writeString(kHeader, QStringLiteral("Line3"), QString());
        m_state->writeString(kHeader, QStringLiteral("Line4"), QString());
        save();
    }
}

VirtualRegister::~VirtualRegister() = default;

QString VirtualRegister::stateFile() const {
    return m_state->fileName();
}
QString VirtualRegister::tapeFile() const {
    return m_folder + QStringLiteral("FiscalTape.txt");
}

void VirtualRegister::setPaperOut(bool on) {
    m_state->writeBool(kDevice, QStringLiteral("PaperOut"), on);
    save();
}
void VirtualRegister::setNotConnected(bool on) {
    m_state->writeBool(kDevice, QStringLiteral("NotConnected"), on);
    if (on)
        m_connected = false;
    save();
}
bool VirtualRegister::paperOut() const {
    return m_state->readBool(kDevice, QStringLiteral("PaperOut"), false);
}
bool VirtualRegister::notConnected() const {
    return m_state->readBool(kDevice, QStringLiteral("NotConnected"), false);
}
void VirtualRegister::setPassword(const QString& password) {
    m_state->writeString(kDevice, QStringLiteral("Password"), password);
    save();
}
bool VirtualRegister::passwordMatches(const QString& password) const {
    const QString stored = m_state->readString(kDevice, QStringLiteral("Password"), QString());
    return stored.isEmpty() || stored == password;
}

QString VirtualRegister::serialNumber() const {
    return m_state->readString(kDevice, QStringLiteral("Serial"), QStringLiteral("VR-000001"));
}
bool VirtualRegister::shiftOpen() const {
    return m_state->readBool(kShift, QStringLiteral("Open"), false);
}
int VirtualRegister::shiftNumber() const {
    return m_state->readInteger(kShift, QStringLiteral("Number"), 0);
}
int VirtualRegister::nextReceiptNumber() const {
    return m_state->readInteger(kCounters, QStringLiteral("NextReceipt"), 1);
}
int VirtualRegister::receiptsInShift() const {
    return m_state->readInteger(kShift, QStringLiteral("Receipts"), 0);
}
qint64 VirtualRegister::shiftSalesCents() const {
    return readCents(*m_state, kShift, QStringLiteral("Sales"));
}
qint64 VirtualRegister::grandTotalCents() const {
    return readCents(*m_state, kCounters, QStringLiteral("GrandTotal"));
}
int VirtualRegister::taxRate(int group) const {
    if (group < 0 || group >= kGroups)
        return 0;
    return m_state->readInteger(kTaxGroups, QStringLiteral("G%1").arg(group), kDefaultRates[group]);
}
QString VirtualRegister::cashier() const {
    return m_state->readString(kShift, QStringLiteral("Cashier"), QString());
}
QString VirtualRegister::storedHeader(int number) const {
    return m_state->readString(kHeader, QStringLiteral("Line%1").arg(number), QString());
}
bool VirtualRegister::storedSetting(int number) const {
    return m_state->readBool(kSettings, QStringLiteral("S%1").arg(number), false);
}

int VirtualRegister::fail(Error e) {
    m_error = e;
    m_errorText = errorTextOf(e);
    return e;
}

int VirtualRegister::ok() {
    m_error = 0;
    m_errorText.clear();
    return 0;
}

int VirtualRegister::ready() {
    if (notConnected())
        m_connected = false;
    if (!m_connected)
        return fail(NotConnected);
    if (paperOut())
        return fail(PaperOut);
    return ok();
}

int VirtualRegister::readyForReceipt() {
    if (ready())
        return m_error;
    if (!m_receipt)
        return fail(NoReceipt);
    return ok();
}

void VirtualRegister::save() {
    m_state->save();
}

QString VirtualRegister::money(qint64 cents) const {
    return tapeMoney(cents);
}

void VirtualRegister::print(const QStringList& lines) {
    QFile f(tapeFile());
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

int VirtualRegister::connect() {
    if (notConnected()) {
        m_connected = false;
        return fail(NotConnected);
    }
    m_connected = true;
    return ok();
}

void VirtualRegister::disconnect() {
    m_connected = false;
}

int VirtualRegister::registerCashier(int code, const QString& name) {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    m_state->writeString(kShift, QStringLiteral("Cashier"), name);
    m_state->writeInteger(kShift, QStringLiteral("CashierCode"), code);
    save();
    if (!shiftOpen())
        return openShift();
    return ok();
}

int VirtualRegister::openShift() {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    if (shiftOpen())
        return fail(ShiftOpen);
    const int number = shiftNumber() + 1;
    const QDateTime now = clock();
    m_state->writeBool(kShift, QStringLiteral("Open"), true);
    m_state->writeInteger(kShift, QStringLiteral("Number"), number);
    m_state->writeDateTime(kShift, QStringLiteral("OpenedAt"), now);
    m_state->writeInteger(kShift, QStringLiteral("Receipts"), 0);
    m_state->writeInteger(kShift, QStringLiteral("Cancelled"), 0);
    writeCents(*m_state, kShift, QStringLiteral("Sales"), 0);
    m_state->eraseSection(kShiftDept);
    m_state->eraseSection(kShiftGroup);
    save();
    print({separator(), centred(QStringLiteral("ОТКРЫТИЕ СМЕНЫ")),
           tapeLine(QStringLiteral("СМЕНА № %1").arg(number), now.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
           tapeLine(QStringLiteral("ЗН ККТ"), serialNumber()), tapeLine(QStringLiteral("КАССИР"), cashier())});
    return ok();
}

QStringList VirtualRegister::totalsReport(const QString& title) {
    const QDateTime now = clock();
    QStringList out{
        separator(),
        centred(title),
        tapeLine(QStringLiteral("СМЕНА № %1").arg(shiftNumber()), now.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
        tapeLine(QStringLiteral("ЗН ККТ"), serialNumber()),
        tapeLine(QStringLiteral("КАССИР"), cashier()),
        tapeLine(QStringLiteral("ЧЕКОВ ПРОДАЖИ"), QString::number(receiptsInShift())),
        tapeLine(QStringLiteral("АННУЛИРОВАНО ЧЕКОВ"),
                 QString::number(m_state->readInteger(kShift, QStringLiteral("Cancelled"), 0))),
        tapeLine(QStringLiteral("ПРОДАЖИ"), money(shiftSalesCents()))};
    for (int d = 1; d <= kDepartments; ++d) {
        const qint64 c = readCents(*m_state, kShiftDept, QStringLiteral("D%1").arg(d));
        if (c != 0)
            out << tapeLine(QStringLiteral("  ОТДЕЛ %1").arg(d), money(c));
    }
    for (int g = 0; g < kGroups; ++g) {
        const qint64 c = readCents(*m_state, kShiftGroup, QStringLiteral("G%1").arg(g));
        if (c != 0)
            out << tapeLine(QStringLiteral("  НАЛОГ. ГРУППА %1 (%2%)").arg(g).arg(taxRate(g)), money(c));
    }
    out << tapeLine(QStringLiteral("НАЛИЧНЫХ В КАССЕ"), money(readCents(*m_state, kShift, QStringLiteral("Cash"))))
        << tapeLine(QStringLiteral("НЕОБНУЛЯЕМЫЙ ИТОГ"), money(grandTotalCents()));
    return out;
}

int VirtualRegister::xReport() {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    if (!shiftOpen())
        return fail(ShiftClosed);
    print(totalsReport(QStringLiteral("X-ОТЧЕТ (БЕЗ ГАШЕНИЯ)")));
    return ok();
}

int VirtualRegister::zReport() {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    if (!shiftOpen())
        return fail(ShiftClosed);
    QStringList out = totalsReport(QStringLiteral("Z-ОТЧЕТ (С ГАШЕНИЕМ)"));
    out << centred(QStringLiteral("СМЕНА ЗАКРЫТА"));
    m_state->writeBool(kShift, QStringLiteral("Open"), false);
    writeCents(*m_state, kShift, QStringLiteral("Cash"), 0);
    save();
    print(out);
    return ok();
}

int VirtualRegister::openDrawer() {
    if (notConnected() || !m_connected)
        return fail(NotConnected);
    return ok();
}

int VirtualRegister::beginReceipt() {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    // The first receipt of a day opens the shift, as registers do.
    if (!shiftOpen() && openShift())
        return m_error;
    m_receipt = std::make_unique<Receipt>();
    m_receipt->number = nextReceiptNumber();
    return ok();
}

int VirtualRegister::nextLine() const {
    return m_receipt && !m_receipt->lines.isEmpty() ? m_receipt->lines.lastKey() + 1 : 0;
}

int VirtualRegister::place(int line, int column, const QString& text) {
    if (readyForReceipt())
        return m_error;
    if (line < 0 || line > 10000 || column < 0 || column >= kWidth)
        return fail(BadArgument);
    // An empty field (a stored header line left blank) takes no paper.
    if (text.isEmpty() && !m_receipt->lines.contains(line))
        return ok();
    QString& l = m_receipt->lines[line];
    if (l.size() < column)
        l += QString(column - l.size(), QLatin1Char(' '));
    l = l.left(column) + text;
    return ok();
}

int VirtualRegister::append(const QString& text) {
    return place(nextLine(), 0, text);
}

int VirtualRegister::receiptNumberField(int line, int column) {
    return place(line, column,
                 QStringLiteral("ЧЕК № %1").arg(m_receipt ? m_receipt->number : 0, 4, 10, QLatin1Char('0')));
}
int VirtualRegister::dateTimeField(int line, int column) {
    return place(line, column, clock().toString(QStringLiteral("dd.MM.yy HH:mm")));
}
int VirtualRegister::cashierField(int line, int column) {
    return place(line, column, QStringLiteral("КАССИР ") + cashier());
}
int VirtualRegister::serialNumberField(int line, int column) {
    return place(line, column, QStringLiteral("ЗН ККТ ") + serialNumber());
}
int VirtualRegister::taxpayerField(int line, int column) {
    return place(line, column, QStringLiteral("ИНН ") + m_state->readString(kDevice, QStringLiteral("Taxpayer"), {}));
}
int VirtualRegister::operationField(int line, int column) {
    return place(line, column, QStringLiteral("ПРОДАЖА"));
}

int VirtualRegister::sale(int line, const QString& code, double price, double quantity, int department, int taxGroup,
                          const QString& unit) {
    if (readyForReceipt())
        return m_error;
    if (!(quantity > 0) || price < 0 || department < 1 || department > kDepartments || taxGroup < 0 ||
        taxGroup >= kGroups || !std::isfinite(price) || !std::isfinite(quantity))
        return fail(BadArgument);
    const qint64 sum = toCents(price * quantity);
    const QString what =
        (code.isEmpty() ? QStringLiteral("  ") : QStringLiteral("  код ") + code + QStringLiteral(": ")) +
        formatNumber(roundTo(quantity, 3)) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) +
        QStringLiteral(" x ") + money(toCents(price));
    if (place(line < 0 ? nextLine() : line, 0,
              tapeLine(what,
                       QStringLiteral("=") + money(sum) + QStringLiteral(" О%1 НГ%2").arg(department).arg(taxGroup))))
        return m_error;
    Receipt& r = *m_receipt;
    r.total += sum;
    r.byGroup[taxGroup] += sum;
    r.byDepartment[department] += sum;
    r.hasSale = true;
    r.lastGroup = taxGroup;
    r.lastDepartment = department;
    return ok();
}

int VirtualRegister::discount(int line, double sum) {
    if (readyForReceipt())
        return m_error;
    Receipt& r = *m_receipt;
    const qint64 c = toCents(sum);
    if (!r.hasSale || c < 0 || c > r.byDepartment[r.lastDepartment])
        return fail(BadArgument);
    if (place(line < 0 ? nextLine() : line, 0, tapeLine(QStringLiteral("  СКИДКА"), money(-c))))
        return m_error;
    r.total -= c;
    r.byGroup[r.lastGroup] -= c;
    r.byDepartment[r.lastDepartment] -= c;
    return ok();
}

int VirtualRegister::subtotal(int line) {
    if (readyForReceipt())
        return m_error;
    return place(line < 0 ? nextLine() : line, 0, tapeLine(QStringLiteral("ПОДИТОГ"), money(m_receipt->total)));
}

int VirtualRegister::payment(int line, double cash) {
    if (readyForReceipt())
        return m_error;
    const qint64 c = toCents(cash);
    if (c < 0 || !std::isfinite(cash))
        return fail(BadArgument);
    if (place(line < 0 ? nextLine() : line, 0, tapeLine(QStringLiteral("НАЛИЧНЫМИ"), money(c))))
        return m_error;
    m_receipt->paid += c;
    return ok();
}

int VirtualRegister::change(int line) {
    if (readyForReceipt())
        return m_error;
    return place(line < 0 ? nextLine() : line, 0,
                 tapeLine(QStringLiteral("СДАЧА"), money(std::max<qint64>(0, m_receipt->paid - m_receipt->total))));
}

int VirtualRegister::taxTotal(int line, int group) {
    if (readyForReceipt())
        return m_error;
    if (group < 0 || group >= kGroups)
        return fail(BadArgument);
    const int rate = taxRate(group);
    // The tax is inside the prices: sum × rate / (100 + rate).
    const qint64 tax = std::llround(double(m_receipt->byGroup[group]) * rate / (100.0 + rate));
    return place(line < 0 ? nextLine() : line, 0,
                 tapeLine(QStringLiteral("НДС %1% (НГ %2)").arg(rate).arg(group), money(tax)));
}

qint64 VirtualRegister::receiptTotalCents() const {
    return m_receipt ? m_receipt->total : 0;
}
qint64 VirtualRegister::receiptPaidCents() const {
    return m_receipt ? m_receipt->paid : 0;
}

int VirtualRegister::closeReceipt() {
    if (readyForReceipt())
        return m_error;
    Receipt& r = *m_receipt;
    if (r.paid < r.total)
        return fail(NotEnoughCash);
    QStringList out{separator()};
    out << r.lines.values();
    out << tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=") + money(r.total));
    print(out);
    m_state->writeInteger(kCounters, QStringLiteral("NextReceipt"), r.number + 1);
    m_state->writeInteger(kShift, QStringLiteral("Receipts"), receiptsInShift() + 1);
    writeCents(*m_state, kShift, QStringLiteral("Sales"), shiftSalesCents() + r.total);
    writeCents(*m_state, kShift, QStringLiteral("Cash"), readCents(*m_state, kShift, QStringLiteral("Cash")) + r.total);
    writeCents(*m_state, kCounters, QStringLiteral("GrandTotal"), grandTotalCents() + r.total);
    for (int d = 1; d <= kDepartments; ++d)
        if (r.byDepartment[d] != 0)
            writeCents(*m_state, kShiftDept, QStringLiteral("D%1").arg(d),
                       readCents(*m_state, kShiftDept, QStringLiteral("D%1").arg(d)) + r.byDepartment[d]);
    for (int g = 0; g < kGroups; ++g)
        if (r.byGroup[g] != 0)
            writeCents(*m_state, kShiftGroup, QStringLiteral("G%1").arg(g),
                       readCents(*m_state, kShiftGroup, QStringLiteral("G%1").arg(g)) + r.byGroup[g]);
    save();
    m_receipt.reset();
    return ok();
}

int VirtualRegister::cancelReceipt() {
    if (notConnected() || !m_connected)
        return fail(NotConnected);
    if (!m_receipt)
        return fail(NoReceipt);
    QStringList out{separator()};
    out << m_receipt->lines.values();
    out << centred(QStringLiteral("ЧЕК АННУЛИРОВАН"));
    print(out);
    m_state->writeInteger(kShift, QStringLiteral("Cancelled"),
                          m_state->readInteger(kShift, QStringLiteral("Cancelled"), 0) + 1);
    save();
    m_receipt.reset();
    return ok();
}

} // namespace lv::fiscal
