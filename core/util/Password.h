#pragma once

#include <QString>

namespace lv {

// Passwords are kept only as libsodium password hashes (Argon2id).
QString hashPassword(const QString& password);
// True when the password matches the stored hash. A stored value that is not
// a hash never matches.
bool verifyPassword(const QString& storedHash, const QString& password);

} // namespace lv
