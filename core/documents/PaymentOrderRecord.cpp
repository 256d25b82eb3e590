/*
 * Fills and validates a payment order: its payee, the two bank accounts, the numbered form fields
 * and the printed texts. Choosing a payee pulls in their tax numbers and main account, and the
 * account details are held in memory beside the IDs in the header. Form fields are reached by code
 * through one table that gives each its column and length limit. On saving, the account details
 * and the amount in words are copied into the header, so the setters must keep the cached accounts
 * in step with the IDs.
 */
#include "core/documents/PaymentOrderRecord.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/util/Format.h"

namespace lv {

const QString PaymentOrderRecord::kNoPayeeAccount =
    QStringLiteral("Необходимо заполнить расчетный счет\rвыбранного контрагента!");

PaymentOrderRecord::PaymentOrderRecord(db::Connection& c) : MoneyRecord(kind::PP, c) {}

// The cached payee data is cleared along with the header, or a new order would carry over the
// previous one's tax numbers and account.
void PaymentOrderRecord::newDefaults() {
    MoneyRecord::newDefaults();
    m_payeeInn.clear();
    m_payeeKpp.clear();
    m_accountsOf = 0;
    m_payeeAccount.reset();
    setValue(QStringLiteral("id_rs_ka"), 0);
    setOwnAccount(GetParApl(par::OwnBankAccount, connection()).toInt());
    // The form's usual values: operation "01" (a payment order), priority 6.
    setValue(QStringLiteral("kod_18"), QStringLiteral("01"));
    setValue(QStringLiteral("kod_21"), QStringLiteral("6"));
    setValue(QStringLiteral("vid_plat"), 0);
    setValue(QStringLiteral("NoDuoPopis"), 0);
}

void PaymentOrderRecord::loaded(const QSqlRecord& row) {
    MoneyRecord::loaded(row);
    readPayee();
    // Marks the stored account as belonging to this payee, so choosing the same payee again does
    // not replace it with the main one.
    m_accountsOf = payee();
    m_payeeAccount = readBankAccount(payeeAccountId(), connection());
    m_ownAccount = readBankAccount(ownAccountId(), connection());
}

void PaymentOrderRecord::readPayee() {
    // The payee's current INN and KPP, not what they were when the order
    // was written.
    m_payeeInn = GetKontraINN(payee(), connection());
    m_payeeKpp = GetKontraKPP(payee(), connection());
}

// m_accountsOf is the payee the current account was filled for, which can differ from the header's
// payee if that was changed by another route. When it matches the new choice, only the reference
// is brought into line and the account is kept.
QString PaymentOrderRecord::setPayee(int kontra, const QString& name) {
    kontra = kontra > 0 ? kontra : 0;
    if (kontra == m_accountsOf) {
        if (payee() != kontra)
            setRef(QStringLiteral("id_kontra"), kontra, name);
        return {};
    }
    setRef(QStringLiteral("id_kontra"), kontra, name);
    m_accountsOf = kontra;
    // The old payee's account is dropped before any early return, so it cannot stay on an order to
    // someone else.
    setPayeeAccount(0);
    // Must follow setRef, since it reads the payee from the header.
    readPayee();
    if (kontra <= 0)
        return {};
    const int main =
        db::scalar(QStringLiteral("SELECT id_rs FROM tKontra WHERE ID=%1").arg(kontra), {}, connection()).toInt();
    // A payee with no main account set is accepted without a message, and the order's account
    // stays empty.
    if (main <= 0)
        return {};
    // The main account is named but its row is gone. The message is returned with the new payee
    // already set and no account chosen.
    if (!db::scalar(QStringLiteral("SELECT 1 FROM tBankRS WHERE ID=%1").arg(main), {}, connection()).isValid())
        return kNoPayeeAccount;
    setPayeeAccount(main);
    return {};
}

// The ID and the cached details are always set together, because saving prints from the cache and
// not from the ID.
void PaymentOrderRecord::setPayeeAccount(int account) {
    setValue(QStringLiteral("id_rs_ka"), account > 0 ? account : 0);
    m_payeeAccount = readBankAccount(account, connection());
}

void PaymentOrderRecord::setOwnAccount(int account) {
    setValue(QStringLiteral("id_rs_firma"), account > 0 ? account : 0);
    m_ownAccount = readBankAccount(account, connection());
}

QString PaymentOrderRecord::ownInn() const {
    return parAplText(par::OrgINN, connection());
}

QString PaymentOrderRecord::ownKpp() const {
    return parAplText(par::OrgKPP, connection());
}

// ---------------------------------------------------------------------------
// The form

const PaymentFormField* PaymentOrderRecord::formFieldOf(int code) {
    for (const PaymentFormField& f : kPaymentFormFields)
        if (f.code == code)
            return &f;
    return nullptr;
}

// A limit of 0 means the field has none, and an unknown code is not too long. Text exactly at the
// limit passes.
bool PaymentOrderRecord::tooLong(int code, const QString& text) {
    const PaymentFormField* f = formFieldOf(code);
    return f && f->limit > 0 && text.size() > f->limit;
}

QString PaymentOrderRecord::formField(int code) const {
    const PaymentFormField* f = formFieldOf(code);
    return f ? value(QString::fromLatin1(f->column)).toString() : QString();
}

void PaymentOrderRecord::setFormField(int code, const QString& text) {
    if (const PaymentFormField* f = formFieldOf(code))
        setValue(QString::fromLatin1(f->column), text);
}

QString PaymentOrderRecord::purposeWithVat(const QString& purpose, const QString& rateText, double amount) {
    // Only the first line of the purpose is kept, so calling this again after a change of rate or
    // amount replaces the VAT line instead of adding another.
    const QString first = purpose.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    bool ok = false;
    const double rate = parseNumber(rateText.trimmed(), &ok);
    QString vat;
    // The amount already includes the tax, so the tax is taken out of it: 1200 at 20% gives 1200 *
    // (1 - 100 / 120) = 200. A rate that is 0 or does not parse gives the "no tax" wording.
    if (ok && rate != 0)
        vat = QStringLiteral("в т.ч. НДС (") + formatNumber(rate) + QStringLiteral("%): ") +
              FormatSumDash(amount * (1 - 100 / (rate + 100)));
    else
        vat = QStringLiteral("без налога (НДС)");
    return first + QLatin1Char('\n') + vat;
}

QString PaymentOrderRecord::amountInWords() const {
    return SumToWords(gValuta.Kod, true, amount());
}

// vid_plat stores the position in this list, so reordering it would change what saved orders say.
// 0 is "Электронно", and 3 prints as a blank.
const QStringList& PaymentOrderRecord::paymentMethods() {
    static const QStringList methods{QStringLiteral("Электронно"), QStringLiteral("Почтой"),
                                     QStringLiteral("Телеграфом"), QStringLiteral(" ")};
    return methods;
}

QString PaymentOrderRecord::paymentMethodText() const {
    // QStringList::value gives an empty string for a position outside the list, so an unexpected
    // stored number does no harm here.
    return paymentMethods().value(value(QStringLiteral("vid_plat")).toInt());
}

QString PaymentOrderRecord::validateKind() const {
    // The amount is checked first, so its refusal is the one shown when a field is too long as
    // well.
    if (QString refusal = MoneyRecord::validateKind(); !refusal.isEmpty())
        return refusal;
    // A bank takes no budget field longer than the form's box.
    for (const PaymentFormField& f : kPaymentFormFields)
        if (tooLong(f.code, formField(f.code)))
            return QStringLiteral("Поле %1 длиннее %2 символов!").arg(f.code).arg(f.limit);
    return {};
}

// Values go into the header map being written, replacing what it held under these columns. An
// account that was not found is stored as empty texts, which also clears those of an earlier save.
void PaymentOrderRecord::beforeWrite(QVariantMap& header, const QDateTime&, bool) {
    // What the form prints of the two accounts and the amount is stored with
    // the order as it is at this save.
    const BankAccount own = m_ownAccount.value_or(BankAccount{});
    const BankAccount to = m_payeeAccount.value_or(BankAccount{});
    header.insert(QStringLiteral("sumPropis"), amountInWords());
    header.insert(QStringLiteral("kod_8"), own.rekvPlat);
    header.insert(QStringLiteral("kod_10"), m_ownAccount ? own.bankNameAndAddress() : QString());
    header.insert(QStringLiteral("kod_13"), m_payeeAccount ? to.bankNameAndAddress() : QString());
    header.insert(QStringLiteral("kod_16"), to.rekvPlat);
}

} // namespace lv
