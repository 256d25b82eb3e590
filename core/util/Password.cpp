/*
 * Hashes and checks passwords with libsodium, which ensureSodium starts before the first use.
 * verifyPassword runs one full hash comparison whatever is stored, falling back to standInHash,
 * and g_checks counts these runs atomically.
 */
#include "core/util/Password.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace lv {

namespace {
std::atomic<int> g_checks{0};

void ensureSodium() {
    // The static makes this run once, even with several threads calling. sodium_init gives 1 when
    // already initialised, hence >= 0.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

QString standInHash() {
    // Made once by hashPassword (Argon2id, the interactive limits); what it
    // hashes is nobody's password.
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$NQwEhiJFehGx2YSOqtXrTg$"
                          "ypUBsa5GjgFWt+GEIA4v4R8K361yOlsI605EOtqPpqE");
}

int passwordChecks() {
    return g_checks.load();
}

bool verifyPassword(const QString& storedHash, const QString& password) {
    ensureSodium();
    const QByteArray stored = storedHash.toLatin1();
    // The size limit leaves room for the terminating zero. The rehash call serves only as a format
    // check: -1 means the string cannot be parsed.
    const bool isHash = !stored.isEmpty() && stored.size() < crypto_pwhash_STRBYTES && stored.startsWith("$argon2") &&
                        crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_MAX,
                                                       crypto_pwhash_MEMLIMIT_MAX) != -1;
    const QByteArray h = isHash ? stored : standInHash().toLatin1();
    const QByteArray pw = password.toUtf8();
    ++g_checks;
    const bool match =
        crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    return isHash && match;
}

} // namespace lv
