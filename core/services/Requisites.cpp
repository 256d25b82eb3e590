/*
 * Builds the texts that printed forms need by reading single fields or one joined row from the
 * database. The counterparty getters share one helper that turns an ID of 0 or less into an empty
 * string before any query runs. The bank text is made in two steps: an account ID is chosen first,
 * then that account is read with its bank.
 */
#include "core/services/Requisites.h"

#include "core/db/Query.h"
#include "core/params/ParApl.h"

namespace lv {

namespace {
// The column name is pasted into the SQL text, since a bound parameter cannot stand for a column;
// pass only literals from this file.
QString kontraField(int kontraID, const char* column, db::Connection& c) {
    if (kontraID <= 0)
        return {};
    return db::scalar(QStringLiteral("SELECT %1 FROM tKontra WHERE ID=%2").arg(QLatin1String(column)).arg(kontraID), {},
                      c)
        .toString();
}
} // namespace

QString GetKontraFullName(int kontraID, db::Connection& c) {
    const QString full = kontraField(kontraID, "fulName", c);
    // Trimming only decides the fallback: a name of blanks counts as empty, while a real one is
    // returned with its spaces. The second query runs only then.
    return full.trimmed().isEmpty() ? kontraField(kontraID, "name", c) : full;
}

QString GetKontraINN(int kontraID, db::Connection& c) {
    return kontraField(kontraID, "INN", c);
}
QString GetKontraKPP(int kontraID, db::Connection& c) {
    return kontraField(kontraID, "KPP", c);
}
QString GetKontraAddress(int kontraID, db::Connection& c) {
    return kontraField(kontraID, "adres", c);
}

std::optional<BankAccount> readBankAccount(int accountID, db::Connection& c) {
    if (accountID <= 0)
        return std::nullopt;
    // Both tables have a name column, so the bank's columns get aliases and the lookups by name
    // below stay unambiguous.
    db::Query q(QStringLiteral("SELECT tBankRS.name, tBankRS.scet, tBankRS.rekv_plat, tBank.name AS BankName, "
                               "tBank.adres AS BankAdres, tBank.bik AS BankBIK, tBank.kor_scet AS BankSchet "
                               "FROM tBankRS, tBank WHERE tBankRS.ID=%1 AND tBankRS.id_bank=tBank.ID")
                    .arg(accountID),
                c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    BankAccount a;
    a.ID = accountID;
    a.name = q.toString(QStringLiteral("name"));
    a.scet = q.toString(QStringLiteral("scet"));
    a.rekvPlat = q.toString(QStringLiteral("rekv_plat"));
    a.bankName = q.toString(QStringLiteral("BankName"));
    a.bankAddress = q.toString(QStringLiteral("BankAdres"));
    a.bik = q.toString(QStringLiteral("BankBIK"));
    a.korScet = q.toString(QStringLiteral("BankSchet"));
    return a;
}

QString GetBankDetails(int kontraID, db::Connection& c) {
    // An empty or non-numeric account field converts to 0, which readBankAccount rejects, so a
    // counterparty without an account ends in an empty text.
    const int account =
        kontraID <= 0 ? GetParApl(par::OwnBankAccount, c).toInt() : kontraField(kontraID, "id_rs", c).toInt();
    const std::optional<BankAccount> a = readBankAccount(account, c);
    if (!a)
        return {};
    return QStringLiteral("р/с ") + a->scet + QStringLiteral(" в ") + a->bankName + QStringLiteral(", БИК ") + a->bik +
           QStringLiteral(", корр/с ") + a->korScet;
}

QString GetSaleTitle(int saleID, db::Connection& c) {
    const QVariant num = db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(saleID), {}, c);
    // The label is added only to a valid number, so it is not printed alone.
    return num.isValid() ? QStringLiteral(" РЕАЛИЗАЦИЯ № ") + num.toString() : QString();
}

QString GetGroupTovarName(int groupID, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT Name FROM tGroupTovar WHERE ID=%1").arg(groupID), {}, c).toString();
}

} // namespace lv
