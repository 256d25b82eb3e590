/*
 * Fills the payment order report from two sources: the stored row, selected by ID and bound as the
 * master dataset, and the record object, which supplies the parameters. The numbered Kod_
 * parameters take the amount, accounts and requisites, with the payer's and the payee's values
 * kept apart. The purpose text is cut into separate line parameters at the end.
 */
#include "documents/PaymentOrderPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/PaymentOrderRecord.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/util/Format.h"

namespace lv::documents {

ui::ReportProject paymentOrderReport(const PaymentOrderRecord& r, bool noSecondSignature) {
    ui::ReportProject rep(PathApl + QStringLiteral("PlatPor.html"));
    rep.selectReport(QStringLiteral("PlatP"));
    // The row is looked up by the record's ID, so the order has to be stored before it is printed.
    db::Query q(QStringLiteral("SELECT * FROM tDocPP WHERE ID=%1").arg(r.id()), r.connection());
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSConMaster"), q);

    // An account that is absent becomes a default-constructed one, so the parameters below are
    // still set and the form can be made without it.
    const BankAccount own = r.ownAccount().value_or(BankAccount{});
    const BankAccount payee = r.payeeAccount().value_or(BankAccount{});
    rep.setParam(QStringLiteral("Kod_3"), QString::number(r.number()));
    rep.setParam(QStringLiteral("VidPlat"), r.paymentMethodText().trimmed());
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("Kod_6"), r.amountInWords());
    rep.setParam(QStringLiteral("Kod_7"), FormatSumDash(r.amount()));
    rep.setParam(QStringLiteral("Kod_62"), r.formField(62));
    rep.setParam(QStringLiteral("Kod_71"), r.formField(71));
    rep.setParam(QStringLiteral("Kod_60"), r.ownInn());
    rep.setParam(QStringLiteral("Kod_102"), r.ownKpp());
    rep.setParam(QStringLiteral("Kod_9"), own.scet);
    rep.setParam(QStringLiteral("Kod_11"), own.bik);
    rep.setParam(QStringLiteral("Kod_12"), own.korScet);
    rep.setParam(QStringLiteral("Kod_61"), r.payeeInn());
    rep.setParam(QStringLiteral("Kod_103"), r.payeeKpp());
    rep.setParam(QStringLiteral("Kod_17"), payee.scet);
    rep.setParam(QStringLiteral("Kod_14"), payee.bik);
    rep.setParam(QStringLiteral("Kod_15"), payee.korScet);
    rep.setParam(QStringLiteral("Kod_101"), r.formField(101));
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    // Set in both cases, to an empty text when the note is not wanted.
    rep.setParam(QStringLiteral("NoPodpis"),
                 noSecondSignature ? QStringLiteral("Вторая подпись отсутствует") : QString());
    // The form has room for four lines of the purpose.
    const QStringList purpose =
        r.value(QStringLiteral("naznachenie")).toString().remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    // value(i) returns an empty string past the end of the list, so all four parameters are always
    // set: a purpose of two lines fills StrNP_1 and StrNP_2 and leaves StrNP_3 and StrNP_4 empty.
    // Carriage returns were removed before the split, so lines ending in CR LF leave no stray
    // character.
    for (int i = 0; i < 4; ++i)
        rep.setParam(QStringLiteral("StrNP_%1").arg(i + 1), purpose.value(i));
    return rep;
}

} // namespace lv::documents
