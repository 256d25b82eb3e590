#pragma once

#include "core/documents/MoneyRecord.h"
#include "core/services/Requisites.h"

#include <QString>

#include <array>
#include <optional>

namespace lv {

// A field of the bank form that is kept beside the order's own fields: the
// two bank dates (62, 71) and the budget fields of a tax payment (101,
// 104 to 110), each with its column and the longest text a bank takes
// (0: no limit).
struct PaymentFormField {
    int code;
    const char* column;
    int limit;
};
inline constexpr std::array<PaymentFormField, 10> kPaymentFormFields{{{62, "dt_post_bank", 0},
                                                                      {71, "dt_spis_bank", 0},
                                                                      {101, "kod_101", 2},
                                                                      {104, "kod_104", 20},
                                                                      {105, "kod_105", 11},
                                                                      {106, "kod_106", 2},
                                                                      {107, "kod_107", 10},
                                                                      {108, "kod_108", 15},
                                                                      {109, "kod_109", 10},
                                                                      {110, "kod_110", 2}}};

// A payment order (kind 9) without a screen: the bank form with which the
// firm tells its bank to pay a counterparty. One row holds every field of
// the form: the payee and its account, the firm's own account, the amount
// and its words, the coded fields, the purpose with its VAT line, the bank
// dates and the budget fields. It is never posted. The window, the journal's
// copy and the tests share it.
class PaymentOrderRecord : public MoneyRecord {
public:
    explicit PaymentOrderRecord(db::Connection& c = db::current());

    // ---- the payee ----
    // Chooses the payee: its INN and KPP, and its main account as the
    // payee's account (none when it has none). "" when done, else what the
    // user is told: the main account it names is gone (the account stays
    // empty). Choosing the payee it already is keeps the account chosen.
    QString setPayee(int kontra, const QString& name);
    int payee() const { return refId(QStringLiteral("id_kontra")); }
    const QString& payeeInn() const { return m_payeeInn; }
    const QString& payeeKpp() const { return m_payeeKpp; }

    // ---- the accounts ----
    // The payee's account (0: none) and the firm's own; their details are
    // read with them (nullopt while there is none, or it is gone).
    void setPayeeAccount(int account);
    void setOwnAccount(int account);
    int payeeAccountId() const { return value(QStringLiteral("id_rs_ka")).toInt(); }
    int ownAccountId() const { return value(QStringLiteral("id_rs_firma")).toInt(); }
    const std::optional<BankAccount>& payeeAccount() const { return m_payeeAccount; }
    const std::optional<BankAccount>& ownAccount() const { return m_ownAccount; }
    // The firm's INN and KPP (application parameters 22 and 29).
    QString ownInn() const;
    QString ownKpp() const;

    // ---- the form ----
    // The bank dates and budget fields by their number on the form.
    QString formField(int code) const;
    void setFormField(int code, const QString& text);
    static const PaymentFormField* formFieldOf(int code);
    // The text is longer than the bank takes for the field.
    static bool tooLong(int code, const QString& text);

    // The purpose's first line, then the VAT line of a rate typed as text
    // ("18" gives "в т.ч. НДС (18%): 180-00" of 1180; a rate that is no
    // number or 0, such as "нет", gives "без налога (НДС)").
    static QString purposeWithVat(const QString& purpose, const QString& rateText, double amount);

    // The amount in words, as the order stores and prints it.
    QString amountInWords() const;

    // How the payment goes to the bank (vid_plat is the index).
    static const QStringList& paymentMethods();
    QString paymentMethodText() const;

    static const QString kNoPayeeAccount;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    QString validateKind() const override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;

private:
    void readPayee();

    QString m_payeeInn;
    QString m_payeeKpp;
    // The payee whose account was last set up: choosing it again keeps it.
    int m_accountsOf = 0;
    std::optional<BankAccount> m_payeeAccount;
    std::optional<BankAccount> m_ownAccount;
};

} // namespace lv
