/*
 * Turns a card reader's record into a card number, looks up the discount behind that number, and
 * tells when the holder's purchases have earned a higher one. The lookup tries the shared database
 * first, if there is one, then the main one. Only a card found in the main database carries the
 * counterparty and card data that the purchase reminder works from.
 */
#include "cashdesk/fiscal/DiscountCard.h"

#include "core/db/Query.h"

namespace lv::fiscal {

// Cuts the number out counting from the end: "1234567890" with 4 digits and offset 2 takes the
// tail "567890" and drops its last two, giving "5678". A shorter record yields what is left, down
// to an empty string; negative settings count as 0.
QString cardNumberFromRecord(const QString& record, int digits, int offset) {
    digits = std::max(0, digits);
    offset = std::max(0, offset);
    const QString tail = record.right(digits + offset);
    return tail.left(std::max<qsizetype>(0, tail.size() - offset));
}

FoundCard findDiscountCard(const QString& number, db::Connection* shared, db::Connection& main) {
    FoundCard card;
    if (number.isEmpty())
        return card;
    if (shared) {
        if (const auto row =
                db::firstRow(QStringLiteral("SELECT Procent, KontraName FROM tDiskont WHERE NumCard=:pNCard"),
                             {{":pNCard", number}}, *shared)) {
            card.percent = row->value(0).toDouble();
            card.holder = row->value(1).toString();
        }
    }
    // A zero percent in the shared database counts as not found, and the main one decides.
    if (card.percent != 0)
        return card;
    const auto row =
        db::firstRow(QStringLiteral("SELECT D.Procent, D.idKA, K.name, D.sum_start, D.dt_card, D.napominanie "
                                    "FROM tDiskont D JOIN tKontra K ON K.ID=D.idKA WHERE D.NumCard=:pNCard"),
                     {{":pNCard", number}}, main);
    // Returns a fresh result, because card may already hold a holder's name from a shared row with
    // zero percent.
    if (!row)
        return FoundCard{};
    card.percent = row->value(0).toDouble();
    if (card.percent == 0)
        return FoundCard{};
    card.counterparty = row->value(1).toInt();
    card.holder = row->value(2).toString();
    CardData data;
    // Columns that are NULL leave the defaults of CardData in place.
    if (!row->isNull(3))
        data.sumStart = row->value(3).toDouble();
    if (!row->isNull(4))
        data.dtCard = db::fromDbDateTime(row->value(4));
    if (!row->isNull(5))
        data.reminder = row->value(5).toInt() != 0;
    card.data = data;
    return card;
}

std::optional<QString> purchaseLevelReminder(const FoundCard& card, double salePercent, const QDateTime& now,
                                             db::Connection& main) {
    if (!card.data || !card.data->reminder || salePercent <= 0 || card.counterparty <= 0)
        return std::nullopt;
    const double purchases =
        db::scalar(QStringLiteral("SELECT SUM(summadoc) FROM tDocRaschod WHERE dt_doc BETWEEN :pDateCard AND "
                                  ":pDateNow AND id_kontra=%1")
                       .arg(card.counterparty),
                   {{":pDateCard", card.data->dtCard}, {":pDateNow", now}}, main)
            .toDouble() +
        card.data->sumStart;
    // Looks only at the nearest level above the sale's percent. At 5%, with 46000 bought since the
    // card's date and a starting sum of 5000, a 7% level at 50000 is reached by 51000 and the
    // message names 7%; an exactly equal sum is enough too.
    const auto level = db::firstRow(
        QStringLiteral("SELECT summa, skidka FROM tDiskontParam WHERE skidka>:pProcSkd ORDER BY skidka LIMIT 1"),
        {{":pProcSkd", salePercent}}, main);
    if (!level || level->value(0).toDouble() > purchases)
        return std::nullopt;
    return QStringLiteral("ВНИМАНИЕ!\rОбщая сумма покупок контрагента\rпревысила необходимый уровень!\rПосле данной "
                          "покупки возможна СМЕНА\rдисконтной карты на скидку до ") +
           QString::number(level->value(1).toDouble()) + QStringLiteral("%!");
}

} // namespace lv::fiscal
