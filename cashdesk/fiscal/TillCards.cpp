/*
 * Discount card handling at the till: it reads the card settings, switches the scan port between
 * card reader and barcode scanner, and finds a card and applies it to a sale or takes it off. A
 * successful search() remembers the card, and reminderAfterSave() later relies on that memory.
 */
#include "cashdesk/fiscal/TillCards.h"

#include "core/app/UserCheck.h"
#include "core/documents/SaleRecord.h"
#include "core/params/ParApl.h"
#include "core/serial/ScanPort.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"

namespace lv::fiscal {

TillCardSettings tillCardSettings(db::Connection& c) {
    TillCardSettings s;
    s.digits = GetParApl(par::CardDigits, c).toInt();
    s.offset = GetParApl(par::CardOffsetRight, c).toInt();
    s.entryLevel = GetParApl(par::DiscountMaxLevel, c).toInt();
    // Only the value 1 turns the reminder on; text that is not a number reads as 0 and leaves it
    // off.
    s.reminderOn = GetParApl(par::RemindCardChange, c).toInt() == 1;
    return s;
}

bool TillCards::openCardReader(QTimer* timer, const QString& port) {
    CloseScanPort();
    // A port just released may refuse the first open; one more try.
    return openScanPortTold(timer, port, 2);
}

void TillCards::backToScanner(QTimer* timer, bool serialScanner, bool barcodeSearch, const QString& scannerPort) {
    // Unless both flags are set, the port is left as it stands.
    if (!serialScanner || !barcodeSearch)
        return;
    CloseScanPort();
    OpenScanPort(timer, scannerPort);
}

bool TillCards::search(SaleRecord& sale, const QString& typed, const TillCardSettings& s, db::Connection* shared) {
    if (sale.priceType() <= 0) {
        ShowMessage(QStringLiteral("Необходимо указать тип цен!"));
        return false;
    }
    QString number = typed.trimmed();
    if (number.isEmpty() && askSupervisor) {
        // A customer without the card: a supervisor may type its number.
        if (const auto login = askSupervisor()) {
            const auto user = checkUserPassword(login->first, login->second, sale.connection());
            // A lower Level means more rights: with entryLevel 2, users of level 2 and below may
            // type a number. A refusal or a cancelled prompt leaves the number empty, and the
            // lookup still runs.
            if (user && user->Level <= s.entryLevel && askNumber)
                number = askNumber().value_or(QString()).trimmed();
        }
    }
    const FoundCard found = findDiscountCard(number, shared, sale.connection());
    // A percent of 0 counts as not found, and a card already on the sale is dropped too.
    if (found.percent == 0) {
        sale.dropCard();
        ShowMessage(QStringLiteral("Дисконтная карта не найдена!"));
        return false;
    }
    m_last = found;
    m_lastNumber = number;
    sale.applyCard(DiscountCard{0, number, found.percent, found.holder, found.counterparty});
    return true;
}

void TillCards::cancel(SaleRecord& sale, int userId) {
    sale.dropCard();
    // search() passes the card's counterparty to the sale, so the buyer is set back to this user's
    // default.
    const TElementRef buyer = GetDefOption(userId, defopt::KontraRaschod, sale.connection());
    sale.setRef(QStringLiteral("id_kontra"), buyer.ID, buyer.Name);
}

std::optional<QString> TillCards::reminderAfterSave(const SaleRecord& sale, const TillCardSettings& s,
                                                    const QDateTime& now) const {
    // The remembered card may come from a search for another sale, so its number must match this
    // sale's card.
    if (!s.reminderOn || m_lastNumber.isEmpty() || sale.cardNumber() != m_lastNumber)
        return std::nullopt;
    return purchaseLevelReminder(m_last, sale.discountPercent(), now, sale.connection());
}

} // namespace lv::fiscal
