#include "core/services/Requisites.h"

#include "core/db/Query.h"
#include "core/params/ParApl.h"

namespace lv {

namespace {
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

QString GetBankDetails(int kontraID, db::Connection& c) {
    const int account =
        kontraID <= 0 ? GetParApl(par::OwnBankAccount, c).toInt() : kontraField(kontraID, "id_rs", c).toInt();
    if (account <= 0)
        return {};
    db::Query q(QStringLiteral("SELECT tBankRS.scet, tBank.name AS BankName, tBank.bik AS BankBIK, "
                               "tBank.kor_scet AS BankSchet FROM tBankRS, tBank "
                               "WHERE tBankRS.ID=%1 AND tBankRS.id_bank=tBank.ID")
                    .arg(account),
                c);
    q.exec();
    if (!q.next())
        return {};
    return QStringLiteral("р/с ") + q.toString(QStringLiteral("scet")) + QStringLiteral(" в ") +
           q.toString(QStringLiteral("BankName")) + QStringLiteral(", БИК ") + q.toString(QStringLiteral("BankBIK")) +
           QStringLiteral(", корр/с ") + q.toString(QStringLiteral("BankSchet"));
}

QString GetSaleTitle(int saleID, db::Connection& c) {
    const QVariant num = db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(saleID), {}, c);
    return num.isValid() ? QStringLiteral(" РЕАЛИЗАЦИЯ № ") + num.toString() : QString();
}

QString GetGroupTovarName(int groupID, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT Name FROM tGroupTovar WHERE ID=%1").arg(groupID), {}, c).toString();
}

} // namespace lv
