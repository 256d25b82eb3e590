/*
 * Maps a document kind to its header and line tables through one constant array, and tells which
 * kinds post. Both lookups check the range before indexing.
 */
#include "core/services/DocKinds.h"

namespace lv {

namespace {
struct KindTables {
    const char* header;
    // An empty text, not a null pointer, marks a kind without lines.
    const char* lines;
};
// Indexed by kind - kind::First.
constexpr KindTables kTables[kind::Count] = {
    {"tDocPrichod", "tTabPrichod"},   {"tDocPerem", "tTabPerem"},        {"tDocSpisan", "tTabSpisanie"},
    {"tDocRaschod", "tTabRaschod"},   {"tDocReserv", "tTabReserv"},      {"tDocVipBank", ""},
    {"tDocKasOrder", ""},             {"tDocVzrPost", "tTabVzrPost"},    {"tDocPP", ""},
    {"tDocVozwrat", "tTabVozwrat"},   {"tDocSchet", "tTabSchet"},        {"tPRMDocSakaz", "tPRMDocSakTab"},
    {"tDocSakPost", "tTabSakPost"},   {"tDocDisasPRM", "tTabDisasPRM"},
};
} // namespace

QString GetDocTableName(int kind) {
    if (!kind::isDocKind(kind))
        return {};
    // Rows must keep the order of the kind numbers: Raschod, 4, reads index 3, tDocRaschod.
    return QString::fromLatin1(kTables[kind - kind::First].header);
}

QString GetDocTabTableName(int kind) {
    if (!kind::isDocKind(kind))
        return {};
    return QString::fromLatin1(kTables[kind - kind::First].lines);
}

bool isPostingKind(int k) {
    return kind::isDocKind(k) && k != kind::PP && k != kind::Schet && k != kind::SakPost;
}

} // namespace lv
