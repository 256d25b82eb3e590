#pragma once

#include "core/db/Database.h"
#include "core/db/KeptBalances.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace lv {

// The check of the batches' kept balances against the balance register, as
// a user reaches it: from the back office's service menu and from LorvaneDb.

// The batches whose kept balance is not what their movements sum to, read
// under the programs' write lock, so that no posting writes between the two
// sides. Throws DbError.
std::vector<db::BalanceDifference> keptBalanceDifferencesNow(db::Connection& c);

// A batch's movements at one moment from the last period closing on, as the
// goods-movement register (tRegDvigTMC) and the balance register
// (tRegDvigToROL) hold them.
struct RegisterDifference {
    db::KeptBalance key; // the batch's keys
    QDateTime at;
    db::KeptBalance movements; // the sums of tRegDvigTMC's rows
    db::KeptBalance balances;  // the sums of tRegDvigToROL's rows
};
// Where the two goods registers disagree from the last period closing on,
// the closing's opening rows aside, batch by batch and moment by moment.
// Every posting writes both alike, so that the stock snapshot (summed from
// the movements) and the batches a posting walks (kept from the balance
// register) say the same; a statement that wrote one of them alone (the
// query editor) parts them, and no rebuild of the kept balances joins them
// again: posting the documents of those moments again does. Throws DbError.
std::vector<RegisterDifference> registerDifferences(db::Connection& c);

// What the check found, in the system's words: that the balances agree with
// the movements, or which batches differ (goods item's name and code,
// warehouse, batch, price; the kept and the counted quantity and sum), the
// first `shown` of them, then how many more.
QString keptBalancesFindings(const std::vector<db::BalanceDifference>& differ, int shown, db::Connection& c);
// The same for the registers' differences; empty when there are none.
QString registerFindings(const std::vector<RegisterDifference>& differ, int shown, db::Connection& c);

// How the check's flow rebuilds the balances it found out of step.
enum class BalanceRebuild {
    Ask,    // on the user's Yes to the question beside the findings
    Always, // without asking (LorvaneDb balances --rebuild)
    Never,  // the findings only
};

// The whole check: the findings shown, and the balances rebuilt from the
// movements in one transaction as `rebuild` says, then checked again; the
// registers' differences told beside them. True when the balances agree with
// the movements at the end and the two registers agree. A failure is shown
// and changes nothing.
bool CheckKeptBalances(BalanceRebuild rebuild, db::Connection& c = db::current());

} // namespace lv
