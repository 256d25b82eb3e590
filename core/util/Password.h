#pragma once

#include <QString>

namespace lv {

// Passwords are kept only as libsodium password hashes (Argon2id).
QString hashPassword(const QString& password);
// True when the password matches the stored hash. A stored value that is not
// a hash (an empty one included) never matches; the password is checked
// against a stand-in hash all the same, so that every refusal costs what a
// real check costs and the time a login takes tells nothing about the names
// that exist.
bool verifyPassword(const QString& storedHash, const QString& password);

// The stand-in: a hash of the same cost as hashPassword's that no password
// of a user is.
QString standInHash();

// How many password checks this program has run (each one costs the same).
int passwordChecks();

} // namespace lv
