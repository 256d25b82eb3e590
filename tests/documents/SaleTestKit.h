/*
 * Fills the database with both parties of a printed sale, the firm and a buyer, so that the forms
 * have complete requisites to read. The firm's data goes into the program's parameters and the
 * buyer's into its own record, while their two accounts share one bank. Constructing the struct
 * does all the work, and afterwards it only carries the buyer's id for the documents a test makes.
 */
#pragma once

#include "core/params/ParApl.h"
#include "datakit/Builders.h"

#include <QString>

namespace lv::test {

// The firm's requisites as the printed forms of a sale read them, and a
// buyer with all of its own: full name, INN, KPP, address and an account in
// a bank.
struct SaleRequisites {
    int buyer = 0;

    explicit SaleRequisites(Builder& b) {
        const int bank = b.insert(QStringLiteral("tBank"), {{"name", QStringLiteral("ПАО Северный банк")},
                                                            {"bik", QStringLiteral("044525000")},
                                                            {"kor_scet", QStringLiteral("30101810400000000225")}});
        // An id_ka of 0 marks the account as the firm's own; the buyer's account below carries the
        // buyer's id there.
        const int own = b.insert(QStringLiteral("tBankRS"), {{"name", QStringLiteral("Основной")},
                                                             {"scet", QStringLiteral("40702810900000001234")},
                                                             {"id_bank", bank},
                                                             {"id_ka", 0}});
        // The values are QVariant because the list mixes texts with the id of the account, which
        // must already be inserted.
        for (const auto& [code, value] : std::initializer_list<std::pair<int, QVariant>>{
                 {par::OrgName, QStringLiteral("Общество с ограниченной ответственностью «Лорвейн-Трейд»")},
                 {par::OrgShortName, QStringLiteral("ООО «Лорвейн-Трейд»")},
                 {par::OrgINN, QStringLiteral("7701234567")},
                 {par::OrgKPP, QStringLiteral("770101001")},
                 {par::OrgAddress, QStringLiteral("125009, г. Москва, ул. Тверская, д. 7, офис 12")},
                 {par::OrgPhone, QStringLiteral("+7 495 123-45-67")},
                 {par::Director, QStringLiteral("Петров П.П.")},
                 {par::ChiefAccountant, QStringLiteral("Сидорова А.В.")},
                 {par::OwnBankAccount, own}})
            SetParApl(code, value);
        buyer = b.counterparty(QStringLiteral("Стройдвор"));
        const int account = b.insert(QStringLiteral("tBankRS"), {{"name", QStringLiteral("Расчетный")},
                                                                 {"scet", QStringLiteral("40702810100000009876")},
                                                                 {"id_bank", bank},
                                                                 {"id_ka", buyer}});
        // The buyer and the account refer to each other, so neither can be inserted complete. The
        // buyer comes first, then the account with its id, and this update closes the circle
        // through id_rs.
        db::exec(QStringLiteral("UPDATE tKontra SET fulName=:n, INN=:i, KPP=:k, adres=:a, id_rs=%1 WHERE ID=%2")
                     .arg(account)
                     .arg(buyer),
                 {{":n", QStringLiteral("Общество с ограниченной ответственностью «Стройдвор»")},
                  {":i", QStringLiteral("5012345678")},
                  {":k", QStringLiteral("501201001")},
                  {":a", QStringLiteral("141070, Московская обл., г. Королёв, ул. Ленина, д. 3")}});
    }
};

} // namespace lv::test
