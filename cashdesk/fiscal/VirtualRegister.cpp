/*
 * Plays a fiscal register out of three files in one folder: settings, a memory of shift and
 * counters, and a text tape. An operation that changes counters or prints checks the device,
 * prepares a changed copy of the memory with its tape lines, and gives both to commit. An open
 * receipt is the exception: its rows and sums gather in m_receipt and reach the files when it is
 * closed or cancelled. The usual order is connect, registerCashier, beginReceipt, sales, payment,
 * closeReceipt, and zReport to end the shift. Operations return 0 or an error code.
 */
#include "cashdesk/fiscal/VirtualRegister.h"

#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cmath>

namespace lv::fiscal {

namespace {

// The section names are part of the file format, used for both reading and writing; after a
// renaming, counters saved before would read as zero.
const QString kDevice = QStringLiteral("Device");
const QString kShift = QStringLiteral("Shift");
const QString kCounters = QStringLiteral("Counters");
const QString kTaxGroups = QStringLiteral("TaxGroups");
const QString kHeader = QStringLiteral("Header");
const QString kSettings = QStringLiteral("Settings");
const QString kShiftDept = QStringLiteral("ShiftDepartments");
const QString kShiftGroup = QStringLiteral("ShiftTaxGroups");

// Tax groups count from 0 to 4, departments from 1 to 9, so department arrays have one slot more
// than there are departments.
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
    case VirtualRegister::MemoryFailed:
        return QStringLiteral("Ошибка записи памяти регистратора");
    default:
        return {};
    }
}

// Sums are read as text to keep 64 bits: an int of cents would end near 21 million whole units. A
// missing or unreadable value gives 0.
qint64 readCents(const IniFile& ini, const QString& section, const QString& key) {
    return ini.readString(section, key, QStringLiteral("0")).toLongLong();
}

QString separator() {
    return QString(VirtualRegister::kWidth, QLatin1Char('='));
}

// Half the spare width goes to the left, rounded down; a text wider than the tape gets no padding
// and is not cut.
QString centred(const QString& text) {
    const int pad = std::max<int>(0, (VirtualRegister::kWidth - int(text.size())) / 2);
    return QString(pad, QLatin1Char(' ')) + text;
}

} // namespace

// Rounds instead of cutting off, because 0.29 * 100 in a double is slightly below 29 and would
// lose a cent. Sums are kept in whole cents from here on.
qint64 toCents(double amount) {
    return std::llround(amount * 100.0);
}

// Compares in cents, so 0.1 + 0.2 and 0.3 are the same money although the doubles differ.
bool sameMoney(double a, double b) {
    return toCents(a) == toCents(b);
}

// The sign is set apart before dividing, so that -5 gives "-0,05" and does not lose its minus. For
// -1234567 the whole part "12345" becomes "12 345" and the result is "-12 345,67".
QString tapeMoney(qint64 cents) {
    const qint64 a = std::llabs(cents);
    QString whole = QString::number(a / 100);
    // Spaces go in from the right; stopping at 0 keeps "123" from getting one in front.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// At least one space stays between the parts, so a pair that is too long runs over the width
// rather than losing characters. With width 20, a left part of 7 and a right part of 5 get 8
// spaces.
QString tapeLine(const QString& left, const QString& right, int width) {
    const int gap = std::max<int>(1, width - int(left.size()) - int(right.size()));
    return left + QString(gap, QLatin1Char(' ')) + right;
}

// The receipt being built, from beginReceipt until it is closed or cancelled; nothing of it is in
// the files before that.
struct VirtualRegister::Receipt {
    int number = 0;
    // Rows by number, so fields may be placed in any order and still print from top to bottom; row
    // numbers that were skipped leave no blank line.
    QMap<int, QString> lines;
    qint64 total = 0;
    qint64 paid = 0;
    std::array<qint64, kGroups> byGroup{};
    // Indexed by the department number itself; slot 0 stays at zero.
    std::array<qint64, kDepartments + 1> byDepartment{};
    bool hasSale = false;
    // Group and department of the latest sale, from which a discount is taken.
    int lastGroup = 0;
    int lastDepartment = 1;
};

// What the register remembers between operations; the memory file holds it.
struct VirtualRegister::Memory {
    bool shiftOpen = false;
    int shiftNumber = 0;
    QDateTime openedAt;
    int receipts = 0; // closed in the shift
    int cancelled = 0;
    qint64 sales = 0; // cents, in the shift
    // Grows by the receipts' totals and is cleared by the Z report, not by opening a shift.
    qint64 cash = 0;
    QString cashier;
    int cashierCode = 0;
    std::array<qint64, kDepartments + 1> byDepartment{};
    std::array<qint64, kGroups> byGroup{};
    int nextReceipt = 1;
    // Sum of all closed receipts; neither report nor a new shift resets it.
    qint64 grandTotal = 0;
    int lastReceipt = 0;
    qint64 lastReceiptTotal = 0;
    qint64 tapeBytes = -1; // how much of the tape is counted; -1 not known

    // From the memory file, or from the settings file of a register that
    // kept its counters there (the same sections and keys).
    static Memory read(const IniFile& f) {
        Memory m;
        m.shiftOpen = f.readBool(kShift, QStringLiteral("Open"), false);
        m.shiftNumber = f.readInteger(kShift, QStringLiteral("Number"), 0);
        m.openedAt = f.readDateTime(kShift, QStringLiteral("OpenedAt"), QDateTime());
        m.receipts = f.readInteger(kShift, QStringLiteral("Receipts"), 0);
        m.cancelled = f.readInteger(kShift, QStringLiteral("Cancelled"), 0);
        m.sales = readCents(f, kShift, QStringLiteral("Sales"));
        m.cash = readCents(f, kShift, QStringLiteral("Cash"));
        m.cashier = f.readString(kShift, QStringLiteral("Cashier"), QString());
        m.cashierCode = f.readInteger(kShift, QStringLiteral("CashierCode"), 0);
        for (int d = 1; d <= kDepartments; ++d)
            m.byDepartment[d] = readCents(f, kShiftDept, QStringLiteral("D%1").arg(d));
        for (int g = 0; g < kGroups; ++g)
            m.byGroup[g] = readCents(f, kShiftGroup, QStringLiteral("G%1").arg(g));
        m.nextReceipt = f.readInteger(kCounters, QStringLiteral("NextReceipt"), 1);
        m.grandTotal = readCents(f, kCounters, QStringLiteral("GrandTotal"));
        // Without a stored value the last receipt is taken as the one before the next: 7 when the
        // next is 8. The next number must therefore be read first.
        m.lastReceipt = f.readInteger(kCounters, QStringLiteral("LastReceipt"), m.nextReceipt - 1);
        m.lastReceiptTotal = readCents(f, kCounters, QStringLiteral("LastReceiptTotal"));
        m.tapeBytes = f.readString(kCounters, QStringLiteral("TapeBytes"), QStringLiteral("-1")).toLongLong();
        return m;
    }

    // The whole memory as one text, so that commit can replace the file at once. Departments and
    // groups at zero are left out, since read gives 0 for a missing key.
    QByteArray text() const {
        QString out;
        const auto section = [&](const QString& name) { out += QLatin1Char('[') + name + QStringLiteral("]\n"); };
        const auto key = [&](const QString& name, const QString& value) {
            out += name + QLatin1Char('=') + value + QLatin1Char('\n');
        };
        const auto number = [&](const QString& name, qint64 value) { key(name, QString::number(value)); };
        section(kShift);
        number(QStringLiteral("Open"), shiftOpen ? 1 : 0);
        number(QStringLiteral("Number"), shiftNumber);
        // No shift opened yet means an invalid time, written as an empty value.
        key(QStringLiteral("OpenedAt"), openedAt.isValid() ? formatDateTime(openedAt) : QString());
        number(QStringLiteral("Receipts"), receipts);
        number(QStringLiteral("Cancelled"), cancelled);
        number(QStringLiteral("Sales"), sales);
        number(QStringLiteral("Cash"), cash);
        key(QStringLiteral("Cashier"), cashier);
        number(QStringLiteral("CashierCode"), cashierCode);
        section(kShiftDept);
        for (int d = 1; d <= kDepartments; ++d)
            if (byDepartment[d] != 0)
                number(QStringLiteral("D%1").arg(d), byDepartment[d]);
        section(kShiftGroup);
        for (int g = 0; g < kGroups; ++g)
            if (byGroup[g] != 0)
                number(QStringLiteral("G%1").arg(g), byGroup[g]);
        section(kCounters);
        number(QStringLiteral("NextReceipt"), nextReceipt);
        number(QStringLiteral("GrandTotal"), grandTotal);
        number(QStringLiteral("LastReceipt"), lastReceipt);
        number(QStringLiteral("LastReceiptTotal"), lastReceiptTotal);
        number(QStringLiteral("TapeBytes"), tapeBytes);
        return out.toUtf8();
    }
};

namespace {

qint64 fileSize(const QString& path) {
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

// Puts what was written to an open file on the disk before anything counts it.
bool syncFile(QFile& f) {
    // Flushing hands Qt's buffer to the system, fsync has the system put it on the disk; both are
    // needed before the memory may count these bytes.
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Cuts a file back to `size` bytes, on the disk.
bool cutFile(const QString& path, qint64 size) {
    // Opened for reading and writing because write-only would empty the file before it could be
    // cut to size.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(size) && syncFile(f);
}

} // namespace

// Three cases: a new folder gets default settings first, an existing memory file is loaded, and
// without one the counters are taken from the settings file, which gives zeros for a new register.
VirtualRegister::VirtualRegister(const QString& folder)
    : m_folder(QDir(folder).absolutePath() + QLatin1Char('/')), m_mem(std::make_unique<Memory>()) {
    const std::unique_ptr<IniFile> set = settings();
    // The serial number marks a register as set up, so later starts leave changed rates and
    // headers alone.
    if (!set->valueExists(kDevice, QStringLiteral("Serial"))) {
        // A register set up for the first time: its own identification, the
        // tax rates and a header a shop replaces with its own.
        set->writeString(kDevice, QStringLiteral("Serial"), QStringLiteral("VR-000001"));
        set->writeString(kDevice, QStringLiteral("Taxpayer"), QStringLiteral("000000000000"));
        set->writeBool(kDevice, QStringLiteral("PaperOut"), false);
        set->writeBool(kDevice, QStringLiteral("NotConnected"), false);
        set->writeString(kDevice, QStringLiteral("Password"), QString());
        for (int g = 0; g < kGroups; ++g)
            set->writeInteger(kTaxGroups, QStringLiteral("G%1").arg(g), kDefaultRates[g]);
        set->writeString(kHeader, QStringLiteral("Line1"), QStringLiteral("МАГАЗИН"));
        set->writeString(kHeader, QStringLiteral("Line2"), QStringLiteral("ДОБРО ПОЖАЛОВАТЬ"));
        set->writeString(kHeader, QStringLiteral("Line3"), QString());
        set->writeString(kHeader, QStringLiteral("Line4"), QString());
        set->save();
    }
    if (QFileInfo::exists(memoryFile())) {
        *m_mem = Memory::read(IniFile(memoryFile()));
        // A tape longer than the memory counted has the print of an operation that did not finish:
        // with 500 bytes counted and 620 in the file, the last 120 go.
        cutUncountedTape();
        return;
    }
    // A register that kept its counters in its settings file takes them
    // into its memory, once; the tape it printed so far is all counted.
    *m_mem = Memory::read(*set);
    Memory first = *m_mem;
    first.tapeBytes = fileSize(tapeFile());
    // The old sections are erased only once the memory file is written. If that fails, the
    // counters remain in the settings and the next start tries again, as there is still no memory
    // file.
    if (commit(first, {}) == 0 && set->sectionExists(kCounters)) {
        for (const QString& moved : {kShift, kCounters, kShiftDept, kShiftGroup})
            set->eraseSection(moved);
        set->save();
    }
}

VirtualRegister::~VirtualRegister() = default;

QString VirtualRegister::settingsFile() const {
    return m_folder + QStringLiteral("FiscalRegister.ini");
}
QString VirtualRegister::memoryFile() const {
    return m_folder + QStringLiteral("FiscalMemory.ini");
}
QString VirtualRegister::tapeFile() const {
    return m_folder + QStringLiteral("FiscalTape.txt");
}

// Opened anew for each use; the register keeps no copy of the settings, and callers that change
// something must save it themselves.
std::unique_ptr<IniFile> VirtualRegister::settings() const {
    return std::make_unique<IniFile>(settingsFile());
}

void VirtualRegister::writeSetting(const QString& section, const QString& key, const QString& value) {
    const std::unique_ptr<IniFile> set = settings();
    set->writeString(section, key, value);
    set->save();
}

void VirtualRegister::setPaperOut(bool on) {
    writeSetting(kDevice, QStringLiteral("PaperOut"), on ? QStringLiteral("1") : QStringLiteral("0"));
}
// Switching the fault on also breaks the connection; switching it off does not restore it, connect
// has to be called.
void VirtualRegister::setNotConnected(bool on) {
    writeSetting(kDevice, QStringLiteral("NotConnected"), on ? QStringLiteral("1") : QStringLiteral("0"));
    if (on)
        m_connected = false;
}
bool VirtualRegister::paperOut() const {
    return settings()->readBool(kDevice, QStringLiteral("PaperOut"), false);
}
bool VirtualRegister::notConnected() const {
    return settings()->readBool(kDevice, QStringLiteral("NotConnected"), false);
}
void VirtualRegister::setPassword(const QString& password) {
    writeSetting(kDevice, QStringLiteral("Password"), password);
}
// With no password stored, whatever is given matches.
bool VirtualRegister::passwordMatches(const QString& password) const {
    const QString stored = settings()->readString(kDevice, QStringLiteral("Password"), QString());
    return stored.isEmpty() || stored == password;
}

QString VirtualRegister::serialNumber() const {
    return settings()->readString(kDevice, QStringLiteral("Serial"), QStringLiteral("VR-000001"));
}
bool VirtualRegister::shiftOpen() const {
    return m_mem->shiftOpen;
}
int VirtualRegister::shiftNumber() const {
    return m_mem->shiftNumber;
}
int VirtualRegister::nextReceiptNumber() const {
    return m_mem->nextReceipt;
}
int VirtualRegister::receiptsInShift() const {
    return m_mem->receipts;
}
qint64 VirtualRegister::shiftSalesCents() const {
    return m_mem->sales;
}
qint64 VirtualRegister::grandTotalCents() const {
    return m_mem->grandTotal;
}
int VirtualRegister::lastReceiptNumber() const {
    return m_mem->lastReceipt;
}
qint64 VirtualRegister::lastReceiptCents() const {
    return m_mem->lastReceiptTotal;
}
// A group outside 0 to 4 has rate 0; a group missing from the settings falls back to its default,
// such as 20 for group 1.
int VirtualRegister::taxRate(int group) const {
    if (group < 0 || group >= kGroups)
        return 0;
    return settings()->readInteger(kTaxGroups, QStringLiteral("G%1").arg(group), kDefaultRates[group]);
}
QString VirtualRegister::cashier() const {
    return m_mem->cashier;
}
QString VirtualRegister::storedHeader(int number) const {
    return settings()->readString(kHeader, QStringLiteral("Line%1").arg(number), QString());
}
bool VirtualRegister::storedSetting(int number) const {
    return settings()->readBool(kSettings, QStringLiteral("S%1").arg(number), false);
}

// Returns the code it records, so a caller can leave with one statement; the code and its text
// stay until the next fail or ok.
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

// As with the other operations, 0 means success, so "if (ready())" is the failure branch. The
// fault setting is read each time, and a lost connection is reported before missing paper.
int VirtualRegister::ready() {
    if (notConnected())
        m_connected = false;
    if (!m_connected)
        return fail(NotConnected);
    if (paperOut())
        return fail(PaperOut);
    return ok();
}

// Adds the need for an open receipt to the device checks; once it returns 0, m_receipt may be used
// without a test.
int VirtualRegister::readyForReceipt() {
    if (ready())
        return m_error;
    if (!m_receipt)
        return fail(NoReceipt);
    return ok();
}

// A count of -1 means the length is not known, and then nothing is cut.
void VirtualRegister::cutUncountedTape() {
    if (m_mem->tapeBytes >= 0 && fileSize(tapeFile()) > m_mem->tapeBytes)
        cutFile(tapeFile(), m_mem->tapeBytes);
}

// Makes an operation count as a whole or not at all. The tape goes first and the memory with the
// new tape length second, so a stop between them leaves a tape longer than its count, which the
// next start or commit cuts. The memory in use changes last; on failure it keeps its old values
// and callers need no undo.
int VirtualRegister::commit(const Memory& next, const QStringList& tape) {
    // Leftovers must go before the length is taken, or they would be counted with the new lines.
    cutUncountedTape();
    const qint64 before = fileSize(tapeFile());
    Memory counted = next;
    counted.tapeBytes = before;
    if (!tape.isEmpty()) {
        QFile f(tapeFile());
        const QByteArray text = (tape.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        // A partial write or a failed sync counts as failure, and the tape goes back to its former
        // length.
        if (!f.open(QIODevice::Append) || f.write(text) != text.size() || !syncFile(f)) {
            f.close();
            cutFile(tapeFile(), before);
            return fail(MemoryFailed);
        }
        counted.tapeBytes = f.size();
    }
    // If set, runs at the point where the tape has the operation and the memory file does not yet.
    if (afterTapeWritten)
        afterTapeWritten();
    // The memory replaced in one move: the operation counts from here on.
    QSaveFile m(memoryFile());
    // QSaveFile writes beside the old file and replaces it on commit, so a failure leaves the old
    // memory whole; the tape is then cut back to match it.
    if (!m.open(QIODevice::WriteOnly) || m.write(counted.text()) < 0 || !m.commit()) {
        cutFile(tapeFile(), before);
        return fail(MemoryFailed);
    }
    *m_mem = counted;
    return ok();
}

QString VirtualRegister::money(qint64 cents) const {
    return tapeMoney(cents);
}

// Looks at the fault setting but not at the paper, which matters only to the operations that go
// through ready.
int VirtualRegister::connect() {
    if (notConnected()) {
        m_connected = false;
        return fail(NotConnected);
    }
    m_connected = true;
    return ok();
}

// An open receipt survives this and can be continued after the next connect.
void VirtualRegister::disconnect() {
    m_connected = false;
}

// The cashier is saved before the shift opens, so the opening slip already bears the new name.
// These are two commits: if the second fails, the cashier stays registered.
int VirtualRegister::registerCashier(int code, const QString& name) {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    Memory next = *m_mem;
    next.cashier = name;
    next.cashierCode = code;
    if (commit(next, {}))
        return m_error;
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
    // One reading of the clock serves both the memory and the slip, so they cannot differ.
    const QDateTime now = clock();
    Memory next = *m_mem;
    next.shiftOpen = true;
    next.shiftNumber = number;
    next.openedAt = now;
    // Starts the shift's sums from zero. They are cleared here and not at closing, so the last
    // shift's figures can still be read after its Z report.
    next.receipts = 0;
    next.cancelled = 0;
    next.sales = 0;
    next.byDepartment = {};
    next.byGroup = {};
    return commit(next,
                  {separator(), centred(QStringLiteral("ОТКРЫТИЕ СМЕНЫ")),
                   tapeLine(QStringLiteral("СМЕНА № %1").arg(number), now.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                   tapeLine(QStringLiteral("ЗН ККТ"), serialNumber()), tapeLine(QStringLiteral("КАССИР"), cashier())});
}

// Only builds the lines from the memory as it is and changes nothing; departments and groups
// without sales are left out.
QStringList VirtualRegister::totalsReport(const QString& title) {
    const QDateTime now = clock();
    QStringList out{
        separator(),
        centred(title),
        tapeLine(QStringLiteral("СМЕНА № %1").arg(shiftNumber()), now.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
        tapeLine(QStringLiteral("ЗН ККТ"), serialNumber()),
        tapeLine(QStringLiteral("КАССИР"), cashier()),
        tapeLine(QStringLiteral("ЧЕКОВ ПРОДАЖИ"), QString::number(receiptsInShift())),
        tapeLine(QStringLiteral("АННУЛИРОВАНО ЧЕКОВ"), QString::number(m_mem->cancelled)),
        tapeLine(QStringLiteral("ПРОДАЖИ"), money(shiftSalesCents()))};
    for (int d = 1; d <= kDepartments; ++d) {
        const qint64 c = m_mem->byDepartment[d];
        if (c != 0)
            out << tapeLine(QStringLiteral("  ОТДЕЛ %1").arg(d), money(c));
    }
    for (int g = 0; g < kGroups; ++g) {
        const qint64 c = m_mem->byGroup[g];
        if (c != 0)
            out << tapeLine(QStringLiteral("  НАЛОГ. ГРУППА %1 (%2%)").arg(g).arg(taxRate(g)), money(c));
    }
    out << tapeLine(QStringLiteral("НАЛИЧНЫХ В КАССЕ"), money(m_mem->cash))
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
    // The counters are committed as they are; apart from the tape and its length nothing changes,
    // so the report can be repeated.
    return commit(*m_mem, totalsReport(QStringLiteral("X-ОТЧЕТ (БЕЗ ГАШЕНИЯ)")));
}

int VirtualRegister::zReport() {
    if (ready())
        return m_error;
    if (m_receipt)
        return fail(ReceiptIsOpen);
    if (!shiftOpen())
        return fail(ShiftClosed);
    // The lines are built before the memory copy is changed, so the report shows the cash that
    // closing the shift then sets to 0.
    QStringList out = totalsReport(QStringLiteral("Z-ОТЧЕТ (С ГАШЕНИЕМ)"));
    out << centred(QStringLiteral("СМЕНА ЗАКРЫТА"));
    Memory next = *m_mem;
    next.shiftOpen = false;
    next.cash = 0;
    return commit(next, out);
}

// Does not go through ready, because a drawer opens without paper.
int VirtualRegister::openDrawer() {
    if (notConnected() || !m_connected)
        return fail(NotConnected);
    return ok();
}

// The number is taken but not used up: the counter moves on at closing. If receipt 15 is
// cancelled, the next one is 15 again.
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

// The row below the highest one in use, not the count of rows: with rows 0, 1 and 5 it is 6. An
// empty receipt, or none, gives 0.
int VirtualRegister::nextLine() const {
    return m_receipt && !m_receipt->lines.isEmpty() ? m_receipt->lines.lastKey() + 1 : 0;
}

// Writes text into a row from a column on and drops what stood to the right: "X" at column 3 turns
// "ABCDEF" into "ABCX". Fields that share a row must therefore be placed from left to right. A row
// that is too short is filled up with spaces first.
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

// An empty text adds no row, since place skips it on a row not yet in use.
int VirtualRegister::append(const QString& text) {
    return place(nextLine(), 0, text);
}

int VirtualRegister::receiptNumberField(int line, int column) {
    // The text is built before place can report a missing receipt, hence the test of m_receipt.
    // Number 7 prints as 0007.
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
    return place(line, column,
                 QStringLiteral("ИНН ") + settings()->readString(kDevice, QStringLiteral("Taxpayer"), {}));
}
int VirtualRegister::operationField(int line, int column) {
    return place(line, column, QStringLiteral("ПРОДАЖА"));
}

// Adds one sale row and its sum to the receipt; a negative line means the next free row.
int VirtualRegister::sale(int line, const QString& code, double price, double quantity, int department, int taxGroup,
                          const QString& unit) {
    if (readyForReceipt())
        return m_error;
    // Written as "not greater than zero" so that a NaN quantity is refused too, as its comparisons
    // are false.
    if (!(quantity > 0) || price < 0 || department < 1 || department > kDepartments || taxGroup < 0 ||
        taxGroup >= kGroups || !std::isfinite(price) || !std::isfinite(quantity))
        return fail(BadArgument);
    // Rounded once for the row, and this same amount goes into the totals, so the printed rows add
    // up: 89.90 x 1.255 = 112.8245 gives 11282 cents.
    const qint64 sum = toCents(price * quantity);
    const QString what =
        (code.isEmpty() ? QStringLiteral("  ") : QStringLiteral("  код ") + code + QStringLiteral(": ")) +
        formatNumber(roundTo(quantity, 3)) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) +
        QStringLiteral(" x ") + money(toCents(price));
    // The row comes before the sums: if it is refused, the totals stay as they were.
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

// Takes the sum, given as a positive amount, from the department and group of the latest sale.
int VirtualRegister::discount(int line, double sum) {
    if (readyForReceipt())
        return m_error;
    Receipt& r = *m_receipt;
    const qint64 c = toCents(sum);
    // The limit is all that this department has in the receipt, not just the last row: after
    // 300,00 and 50,00 in it, up to 350,00 passes. This keeps the department's sum and the total
    // from going below zero.
    if (!r.hasSale || c < 0 || c > r.byDepartment[r.lastDepartment])
        return fail(BadArgument);
    if (place(line < 0 ? nextLine() : line, 0, tapeLine(QStringLiteral("  СКИДКА"), money(-c))))
        return m_error;
    r.total -= c;
    r.byGroup[r.lastGroup] -= c;
    r.byDepartment[r.lastDepartment] -= c;
    return ok();
}

// Prints the total so far and changes no sum, so it may be repeated.
int VirtualRegister::subtotal(int line) {
    if (readyForReceipt())
        return m_error;
    return place(line < 0 ? nextLine() : line, 0, tapeLine(QStringLiteral("ПОДИТОГ"), money(m_receipt->total)));
}

// Payments add up, and more than the total is accepted; closeReceipt tests whether the sum is
// enough.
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

// Only prints: a total of 850 cents with 1000 paid shows 1,50, and the paid sum stays at 1000. If
// too little was paid, it shows 0,00.
int VirtualRegister::change(int line) {
    if (readyForReceipt())
        return m_error;
    return place(line < 0 ? nextLine() : line, 0,
                 tapeLine(QStringLiteral("СДАЧА"), money(std::max<qint64>(0, m_receipt->paid - m_receipt->total))));
}

// Uses the group's sum with its discounts already taken off and the rate in the settings at this
// moment.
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

// Refuses while less is paid than sold, then moves the receipt into the shift and the counters.
// Until the commit succeeds the receipt stays open.
int VirtualRegister::closeReceipt() {
    if (readyForReceipt())
        return m_error;
    Receipt& r = *m_receipt;
    if (r.paid < r.total)
        return fail(NotEnoughCash);
    QStringList out{separator()};
    // The map gives its rows in ascending order, whatever order they were placed in.
    out << r.lines.values();
    out << tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=") + money(r.total));
    // The tape and every counter the receipt moves, in one commit.
    Memory next = *m_mem;
    next.nextReceipt = r.number + 1;
    next.lastReceipt = r.number;
    next.lastReceiptTotal = r.total;
    next.receipts += 1;
    next.sales += r.total;
    // The total and not the cash handed over, since the change goes back: 1000 paid for 850 leaves
    // 850 in the drawer.
    next.cash += r.total;
    next.grandTotal += r.total;
    for (int d = 1; d <= kDepartments; ++d)
        next.byDepartment[d] += r.byDepartment[d];
    for (int g = 0; g < kGroups; ++g)
        next.byGroup[g] += r.byGroup[g];
    if (commit(next, out))
        return m_error;
    // Dropped only after the commit, so closing can be tried again when the files could not be
    // written.
    m_receipt.reset();
    return ok();
}

// Checks the connection but not the paper, so a receipt begun before the paper ran out can still
// be cancelled.
int VirtualRegister::cancelReceipt() {
    if (notConnected() || !m_connected)
        return fail(NotConnected);
    if (!m_receipt)
        return fail(NoReceipt);
    QStringList out{separator()};
    out << m_receipt->lines.values();
    out << centred(QStringLiteral("ЧЕК АННУЛИРОВАН"));
    // Only the count of cancelled receipts grows; sales, cash and the next receipt number stay as
    // they were, though the rows do go on the tape.
    Memory next = *m_mem;
    next.cancelled += 1;
    if (commit(next, out))
        return m_error;
    m_receipt.reset();
    return ok();
}

} // namespace lv::fiscal
