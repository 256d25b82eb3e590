// Bank statement lines and cash orders: one settlement row each.
#include "core/posting/PostingRun.h"

#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"

namespace lv::posting {

bool postMoney(PostingRun& p) {
    const bool bank = p.kind == kind::VipBank;
    p.logText = p.postedText(bank ? QStringLiteral("выписка банка") : QStringLiteral("кассовый ордер"));
    const double summadoc = p.h.f("summadoc");
    if (summadoc <= 0)
        return true;
    // typeDoc 0: money came in from the counterparty; above 0: paid out to it.
    const double amount = p.h.i("typeDoc") > 0 ? -summadoc : summadoc;
    const int ka = p.h.i("id_kontra");
    if (bank)
        return p.settle(-1, ka, amount, QStringLiteral("Оплата по документу зачислена"),
                        QStringLiteral("Обшибка при зачислении оплаты"));
    const QString before = lastError(); // a cash order leaves the last text as it was
    return p.settle(p.cashDesk(), ka, amount, before, QStringLiteral("Обшибка при проведении!"));
}

} // namespace lv::posting
