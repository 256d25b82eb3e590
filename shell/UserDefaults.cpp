/*
 * Loads and stores one user's defaults and rights, one option per code. Codes 1 to
 * kLastElementCode hold a whole element reference; the other codes use only its ID, as a 1/0 flag
 * or as a set of rights packed into bits. Saving mirrors loading, so a code added to one must be
 * added to the other.
 */
#include "shell/UserDefaults.h"

#include "core/db/Transaction.h"

namespace lv::shell {

namespace {

// Bounds both element loops. element() indexes an array of eight with code - 1 and checks nothing,
// so this must stay within 8.
constexpr int kLastElementCode = defopt::ProectRaschod;

TBoolArray unpack(int bits, int count) {
    TBoolArray flags(count);
    BitsToBoolArray(static_cast<quint16>(bits), flags);
    return flags;
}

} // namespace

UserDefaults loadUserDefaults(int userId, db::Connection& c) {
    UserDefaults d;
    for (int code = 1; code <= kLastElementCode; ++code)
        d.element(code) = GetDefOption(userId, code, c);
    const auto value = [&](int code) { return GetDefOption(userId, code, c).ID; };
    d.mayChangeSalePrice = value(defopt::ChangeSalePrice) == 1;
    d.reports = unpack(value(defopt::RightsReports), reportRight::Count);
    d.noProfitCalc = value(defopt::NoProfitCalc) == 1;
    d.noFreeQuery = value(defopt::NoFreeQuery) == 1;
    d.noChangingQuery = value(defopt::NoChangingQuery) == 1;
    d.printUnposted = value(defopt::PrintUnposted) == 1;
    for (size_t i = 0; i < kDocumentRightCodes.size(); ++i)
        d.documents[i] = unpack(value(kDocumentRightCodes[i]), right::Count);
    return d;
}

void saveUserDefaults(int userId, const UserDefaults& d, bool rightsToo, db::Connection& c) {
    db::Transaction tr(c);
    // A negative ID is stored as 0, the value for none.
    for (int code = 1; code <= kLastElementCode; ++code)
        SetDefOption(userId, code, std::max(d.element(code).ID, 0), c);
    if (rightsToo) {
        SetDefOption(userId, defopt::ChangeSalePrice, d.mayChangeSalePrice ? 1 : 0, c);
        SetDefOption(userId, defopt::RightsReports, BoolArrayToBits(d.reports), c);
        SetDefOption(userId, defopt::NoProfitCalc, d.noProfitCalc ? 1 : 0, c);
        SetDefOption(userId, defopt::NoFreeQuery, d.noFreeQuery ? 1 : 0, c);
        SetDefOption(userId, defopt::NoChangingQuery, d.noChangingQuery ? 1 : 0, c);
        SetDefOption(userId, defopt::PrintUnposted, d.printUnposted ? 1 : 0, c);
        // Index i pairs a code with its right set, here and in loading.
        for (size_t i = 0; i < kDocumentRightCodes.size(); ++i)
            SetDefOption(userId, kDocumentRightCodes[i], BoolArrayToBits(d.documents[i]), c);
    }
    tr.commit();
}

} // namespace lv::shell
