#pragma once

#include "core/app/Globals.h"
#include "core/db/Database.h"

#include <optional>

namespace lv {

// The user whose login name (compared without regard to case) and password
// match, the password checked against the stored hash; nullopt when none
// does. A name nobody has costs a check too, so that the time of a refusal
// does not tell which names exist.
std::optional<TUser> checkUserPassword(const QString& login, const QString& password,
                                       db::Connection& c = db::current());

} // namespace lv
