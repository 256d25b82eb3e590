#pragma once

#include "core/db/Database.h"
#include "core/db/SchemaBuilder.h"

#include <QString>

#include <vector>

namespace lv {

// The check of the batches' kept balances against the balance register, as
// a user reaches it: from the back office's service menu and from LorvaneDb.

// The batches whose kept balance is not what their movements sum to, read
// under the programs' write lock, so that no posting writes between the two
// sides. Throws DbError.
std::vector<db::BalanceDifference> keptBalanceDifferencesNow(db::Connection& c);

// What the check found, in the system's words: that the balances agree with
// the movements, or which batches differ (goods item's name and code,
// warehouse, batch, price; the kept and the counted quantity and sum), the
// first `shown` of them, then how many more.
QString keptBalancesFindings(const std::vector<db::BalanceDifference>& differ, int shown, db::Connection& c);

// How the check's flow rebuilds the balances it found out of step.
enum class BalanceRebuild {
    Ask,    // on the user's Yes to the question beside the findings
    Always, // without asking (LorvaneDb balances --rebuild)
    Never,  // the findings only
};

// The whole check: the findings shown, and the balances rebuilt from the
// movements in one transaction as `rebuild` says, then checked again. True
// when the balances agree with the movements at the end. A failure is shown
// and changes nothing.
bool CheckKeptBalances(BalanceRebuild rebuild, db::Connection& c = db::current());

} // namespace lv
