/*
 * Remembers in an ini file which posted sales still owe a receipt, and settles them with the
 * register. A posting leaves a mark that posted() replaces with an entry for the sale; print()
 * stamps the entry with the register's last receipt number before printing, and closed() removes
 * it. After an interrupted run recoverPosting() turns a leftover mark into entries, and settle()
 * compares each entry with the register's last receipt to report it, warn about it or offer it
 * again. The file is read anew for each lookup, so what is written there is what counts after a
 * restart.
 */
#include "cashdesk/fiscal/OwedReceipts.h"

#include "cashdesk/fiscal/VirtualRegister.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"

#include <algorithm>

namespace lv::fiscal {

namespace {

// Sale 57 is kept in section Sale57. all() tests for the same prefix and reads the ID from
// position 4, so the two must change together.
const QString kSection = QStringLiteral("Sale%1");

QString sectionOf(int saleId) {
    return kSection.arg(saleId);
}

const QString kUseKassa = QStringLiteral("его можно напечатать кнопкой «КАССА»");

} // namespace

QString owedText(const OwedReceipt& r) {
    return QStringLiteral("Реализация № %1 от %2 на сумму %3")
        .arg(r.number)
        .arg(r.date.toString(QStringLiteral("dd.MM.yyyy")), formatFloat(QStringLiteral("#,##0.00"), r.total));
}

// ---------------------------------------------------------------------------
// The file

OwedReceipts::OwedReceipts(const QString& file) : m_file(file) {}

std::vector<OwedReceipt> OwedReceipts::all() const {
    const IniFile ini(m_file);
    std::vector<OwedReceipt> out;
    for (const QString& section : ini.sections()) {
        // The Posting section lives in the same file and is passed over here.
        if (!section.startsWith(QLatin1String("Sale")))
            continue;
        bool isId = false;
        const int id = section.mid(4).toInt(&isId);
        // A section such as Sale, SaleX or Sale0 holds no usable ID and is ignored.
        if (!isId || id <= 0)
            continue;
        OwedReceipt r;
        r.saleId = id;
        r.number = ini.readInteger(section, QStringLiteral("Number"), 0);
        r.date = ini.readDateTime(section, QStringLiteral("Date"), QDateTime());
        r.total = ini.readFloat(section, QStringLiteral("Total"), 0);
        // The defaults of an incomplete entry are the cautious ones: started with baseline -1
        // gives the verdict Unknown, so the cashier is told to check the tape instead of being
        // offered a second receipt.
        r.started = ini.readBool(section, QStringLiteral("Started"), true);
        r.baseline = ini.readInteger(section, QStringLiteral("Baseline"), -1);
        r.offered = ini.readBool(section, QStringLiteral("Offered"), false);
        out.push_back(r);
    }
    // Oldest sale first; the ID settles the order of sales with equal dates.
    std::sort(out.begin(), out.end(), [](const OwedReceipt& a, const OwedReceipt& b) {
        return a.date != b.date ? a.date < b.date : a.saleId < b.saleId;
    });
    return out;
}

std::optional<OwedReceipt> OwedReceipts::find(int saleId) const {
    for (const OwedReceipt& r : all())
        if (r.saleId == saleId)
            return r;
    return std::nullopt;
}

// Writes all fields of the entry, replacing an existing one; true only when the file was saved.
bool OwedReceipts::put(const OwedReceipt& r) {
    IniFile ini(m_file);
    const QString s = sectionOf(r.saleId);
    ini.writeInteger(s, QStringLiteral("Number"), r.number);
    ini.writeDateTime(s, QStringLiteral("Date"), r.date);
    ini.writeFloat(s, QStringLiteral("Total"), r.total);
    ini.writeBool(s, QStringLiteral("Started"), r.started);
    ini.writeInteger(s, QStringLiteral("Baseline"), r.baseline);
    ini.writeBool(s, QStringLiteral("Offered"), r.offered);
    return ini.save();
}

void OwedReceipts::remove(int saleId) {
    IniFile ini(m_file);
    // Without an entry the file is not rewritten.
    if (!ini.sectionExists(sectionOf(saleId)))
        return;
    ini.eraseSection(sectionOf(saleId));
    ini.save();
}

// An invalid date means that no posting is pending.
QDateTime OwedReceipts::postingSince() const {
    const QString since = IniFile(m_file).readString(QStringLiteral("Posting"), QStringLiteral("Since"), QString());
    return since.isEmpty() ? QDateTime() : db::fromDbDateTime(since);
}

// A valid date sets the mark, an invalid one erases it. Erasing a mark that is not there succeeds
// without writing the file.
bool OwedReceipts::setPosting(const QDateTime& since) {
    IniFile ini(m_file);
    // To the millisecond: the sale posted a moment before is not this one.
    if (since.isValid())
        ini.writeString(QStringLiteral("Posting"), QStringLiteral("Since"), db::toDbDateTime(since));
    else if (ini.sectionExists(QStringLiteral("Posting")))
        ini.eraseSection(QStringLiteral("Posting"));
    else
        return true;
    return ini.save();
}

// Compares the register's last receipt with the number noted before printing. With baseline 41 and
// total 500: last receipt 41 means NotClosed, 42 for 500 means Closed, 42 for 300 or any other
// number means Unknown. A sale whose printing never started is NotClosed whatever the register
// says.
ReceiptVerdict receiptVerdict(const OwedReceipt& r, const std::optional<ClosedReceipt>& last) {
    if (!r.started)
        return ReceiptVerdict::NotClosed;
    // Either the register does not tell its last receipt now, or it did not when printing began
    // and the baseline is -1.
    if (!last || r.baseline < 0)
        return ReceiptVerdict::Unknown;
    if (last->number == r.baseline)
        return ReceiptVerdict::NotClosed;
    if (last->number == r.baseline + 1 && sameMoney(last->total, r.total))
        return ReceiptVerdict::Closed;
    return ReceiptVerdict::Unknown;
}

// ---------------------------------------------------------------------------
// The keeper

ReceiptKeeper::ReceiptKeeper(FiscalDesk& desk, const QString& file) : m_desk(desk), m_owed(file) {}

std::optional<ClosedReceipt> ReceiptKeeper::lastClosed() {
    return m_desk.lastClosedReceipt();
}

// A failed write is shown but does not stop the posting; only the search at the next start is
// lost.
void ReceiptKeeper::postingStarts() {
    if (!m_owed.setPosting(db::clockNow()))
        ShowError(QStringLiteral("Не удалось записать файл:\r") + m_owed.file());
}

std::optional<OwedReceipt> ReceiptKeeper::postedSale(int saleId) {
    // Only a posted sale is found; a missing or unposted one gives nullopt.
    const auto row = db::firstRow(
        QStringLiteral("SELECT numdoc, dt_doc, summadoc FROM tDocRaschod WHERE ID=%1 AND fl_proved=1").arg(saleId));
    if (!row)
        return std::nullopt;
    OwedReceipt r;
    r.saleId = saleId;
    r.number = row->value(0).toInt();
    r.date = db::fromDbDateTime(row->value(1));
    r.total = row->value(2).toDouble();
    return r;
}

bool ReceiptKeeper::remember(const OwedReceipt& sale) {
    // An existing entry is left alone: it may already hold a baseline from an attempt to print,
    // which a fresh entry would wipe out.
    if (m_owed.find(sale.saleId) || m_owed.put(sale))
        return true;
    ShowError(QStringLiteral("Не удалось записать файл:\r") + m_owed.file());
    return false;
}

void ReceiptKeeper::posted(const OwedReceipt& sale) {
    // The posting's mark goes only once the sale's own entry is in: until
    // then it is what finds the sale at the next start.
    if (sale.saleId > 0 && !remember(sale))
        return;
    // Also reached with an ID of 0: nothing was posted, so the mark goes and no entry is made.
    m_owed.setPosting({});
}

void ReceiptKeeper::recoverPosting() {
    const QDateTime since = m_owed.postingSince();
    if (!since.isValid())
        return;
    // The till posts one sale at a time, dated when it is paid: what this
    // user posted at this workstation's cash desk since is that sale.
    db::Query q(QStringLiteral("SELECT ID FROM tDocRaschod WHERE fl_proved=1 AND id_user=%1 AND id_kassa=%2 AND "
                               "dt_doc>=:pSince ORDER BY dt_doc")
                    .arg(gUser.ID)
                    .arg(gDefKassa));
    q.exec({{":pSince", since}});
    std::vector<int> ids;
    while (q.next())
        ids.push_back(q.value(0).toInt());
    // If an entry cannot be written, the mark stays and the next start searches again; sales
    // already entered are then passed by remember().
    for (int id : ids)
        if (const std::optional<OwedReceipt> sale = postedSale(id); sale && !remember(*sale))
            return;
    m_owed.setPosting({});
}

// Removes the entry and moves on others that were tried at the same point. If sales A and B both
// failed at baseline 41 and A then prints as 42, B must be noted at 42; left at 41 it would later
// read as Unknown, or as Closed if the totals matched. Without `before` there is no number to
// compare, so only the removal is done.
void ReceiptKeeper::closed(int saleId, const std::optional<ClosedReceipt>& before) {
    m_owed.remove(saleId);
    if (!before)
        return;
    const std::optional<ClosedReceipt> now = lastClosed();
    // If the register does not answer now, the receipt just closed is taken to be the next number.
    const int number = now ? now->number : before->number + 1;
    // all() returns a copy of the entries, so writing the file inside the loop does not disturb
    // it.
    for (OwedReceipt r : m_owed.all()) {
        if (r.started && r.baseline == before->number) {
            r.baseline = number;
            m_owed.put(r);
        }
    }
}

bool ReceiptKeeper::print(int saleId, double cash, bool openDrawer) {
    // A register not ready hears of nothing: the receipt stays owed as it was.
    if (!m_desk.ready())
        return false;
    const SaleForReceipt sale = loadSaleForReceipt(saleId);
    std::optional<OwedReceipt> owed = m_owed.find(saleId);
    // A sale with no entry yet gets its number, date and total from the database, so that a failed
    // print leaves a complete one.
    if (!owed)
        owed = postedSale(saleId);
    OwedReceipt r = owed.value_or(OwedReceipt{});
    // Remembered before the register hears of it: a program killed from here
    // on leaves a receipt that may have been closed, and the register's last
    // receipt now tells later whether it was.
    const std::optional<ClosedReceipt> before = lastClosed();
    // Set even though a found entry has it: when neither the file nor the database knows the sale,
    // the rest is blank but the ID still names the section.
    r.saleId = saleId;
    r.started = true;
    // -1 records that the register could not tell, which makes a later verdict Unknown.
    r.baseline = before ? before->number : -1;
    m_owed.put(r);
    // On failure the entry stays, started and with its baseline, for settle() or printOwed() to
    // judge later.
    if (!m_desk.printReceipt(sale, cash, openDrawer))
        return false;
    closed(saleId, before);
    return true;
}

void ReceiptKeeper::offerAgain(int saleId) {
    // The cashier said yes and the register refused (no paper, an error):
    // the offer did not reach the paper. It stands for the next time the
    // register is ready; the register's last receipt still decides then
    // whether there is anything to print.
    m_told.remove(saleId);
    if (std::optional<OwedReceipt> r = m_owed.find(saleId)) {
        r->offered = false;
        m_owed.put(*r);
    }
}

bool ReceiptKeeper::printAtTotal(const OwedReceipt& r) {
    // The customer paid long ago: no change, and the drawer stays shut.
    return print(r.saleId, r.total, false);
}

void ReceiptKeeper::settle(bool atStart) {
    // Comes before the file is read, so that a recovered sale is in the list below.
    if (atStart)
        recoverPosting();
    std::vector<OwedReceipt> owed = m_owed.all();
    // A sale deleted since owes nothing.
    std::erase_if(owed, [this](const OwedReceipt& r) {
        if (db::scalar(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod WHERE ID=%1").arg(r.saleId)).toInt() > 0)
            return false;
        m_owed.remove(r.saleId);
        return true;
    });
    if (owed.empty())
        return;
    // Told before enabled() is asked, so the cashier learns of owed receipts even when fiscal
    // printing is off.
    if (atStart) {
        QStringList lines;
        for (const OwedReceipt& r : owed)
            lines << owedText(r);
        ShowWarning(QStringLiteral("Не напечатаны кассовые чеки проведенных продаж:\r") +
                    lines.join(QLatin1Char('\r')) + QStringLiteral("\rПродажи отмечены в списке документов."));
    }
    if (!m_desk.enabled())
        return;
    // At start the register is connected to be asked; later only a register
    // that is ready is.
    if (!m_desk.ready() && !(atStart && m_desk.ConnectFR()))
        return;
    for (const OwedReceipt& r : owed) {
        // After the start each sale is brought up once per run; offerAgain() lifts this for an
        // offer that failed to print.
        if (!atStart && m_told.contains(r.saleId))
            continue;
        m_told.insert(r.saleId);
        // The register is asked again for each sale, because a receipt printed earlier in this
        // loop changes its last number.
        switch (receiptVerdict(r, lastClosed())) {
        case ReceiptVerdict::Closed:
            // closed() uses only the number of this value, so the total can be 0. The baseline is
            // the register's number before this receipt.
            closed(r.saleId, ClosedReceipt{r.baseline, 0});
            ShowMessage(QStringLiteral("Чек напечатан регистратором:\r") + owedText(r));
            break;
        case ReceiptVerdict::Unknown:
            ShowWarning(QStringLiteral("Регистратор не сообщает, закрыт ли чек:\r") + owedText(r) +
                        QStringLiteral("\rПроверьте контрольную ленту регистратора: если чека нет, ") + kUseKassa +
                        QLatin1Char('.'));
            break;
        case ReceiptVerdict::NotClosed: {
            // An offer made before is not repeated, even in a later run, as the flag is in the
            // file. The receipt stays owed and can be printed through printOwed().
            if (r.offered)
                break;
            OwedReceipt offered = r;
            offered.offered = true;
            // Saved before the question is asked, so an offer that is declined or cut short counts
            // as made.
            m_owed.put(offered);
            // A declined offer keeps its flag; only a yes followed by a failed print goes to
            // offerAgain().
            if (AskYesNo(QStringLiteral("Не напечатан кассовый чек:\r") + owedText(r) +
                         QStringLiteral("\rНапечатать чек?")) &&
                !printAtTotal(offered))
                offerAgain(r.saleId);
            break;
        }
        }
    }
}

bool ReceiptKeeper::printOwed(int saleId) {
    const std::optional<OwedReceipt> r = m_owed.find(saleId);
    // No entry means nothing is owed, which counts as success.
    if (!r)
        return true;
    if (!m_desk.enabled()) {
        ShowMessage(QStringLiteral("Фискальная печать не используется: чек не напечатан."));
        return false;
    }
    // Here the cashier has asked, so a register that is not ready is connected whatever the
    // moment.
    if (!m_desk.ready() && !m_desk.ConnectFR())
        return false;
    const std::optional<ClosedReceipt> last = lastClosed();
    switch (receiptVerdict(*r, last)) {
    case ReceiptVerdict::Closed:
        // The verdict is Closed only when `last` holds a receipt, so its number can be shown in
        // the message below.
        closed(saleId, ClosedReceipt{r->baseline, 0});
        ShowMessage(QStringLiteral("Чек этой продажи уже напечатан регистратором (чек № %1).").arg(last->number));
        return true;
    case ReceiptVerdict::Unknown: {
        const MsgResult a = AskYesNoCancel(QStringLiteral("Регистратор не сообщает, закрыт ли чек:\r") + owedText(*r) +
                                               QStringLiteral("\rПроверьте контрольную ленту регистратора.\rЧек этой "
                                                              "продажи на ленте есть?"),
                                           MsgType::Warning);
        // The cashier's word replaces the register's: the entry goes and nothing is printed.
        // Without a known receipt number, the baselines of other entries stay as they are.
        if (a == MsgResult::Yes) {
            m_owed.remove(saleId);
            return true;
        }
        // No prints the receipt now; Cancel leaves the entry untouched and returns false.
        return a == MsgResult::No && printAtTotal(*r);
    }
    case ReceiptVerdict::NotClosed:
        // Declining returns false, and the receipt is still owed.
        return AskYesNo(QStringLiteral("Напечатать кассовый чек?\r") + owedText(*r)) && printAtTotal(*r);
    }
    return false;
}

} // namespace lv::fiscal
