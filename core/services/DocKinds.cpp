#include "core/services/DocKinds.h"

namespace lv {

namespace {
struct KindTables {
    const char* header;
    const char* lines;
};
constexpr KindTables kTables[] = {
    {"tDocPrichod", "tTabPrichod"},   {"tDocPerem", "tTabPerem"},        {"tDocSpisan", "tTabSpisanie"},
    {"tDocRaschod", "tTabRaschod"},   {"tDocReserv", "tTabReserv"},      {"tDocVipBank", ""},
    {"tDocKasOrder", ""},             {"tDocVzrPost", "tTabVzrPost"},    {"tDocPP", ""},
    {"tDocVozwrat", "tTabVozwrat"},   {"tDocSchet", "tTabSchet"},        {"tPRMDocSakaz", "tPRMDocSakTab"},
    {"tDocSakPost", "tTabSakPost"},   {"tDocDisasPRM", "tTabDisasPRM"},
};
} // namespace

QString GetDocTableName(int kind) {
    if (kind < 1 || kind > 14)
        return {};
    return QString::fromLatin1(kTables[kind - 1].header);
}

QString GetDocTabTableName(int kind) {
    if (kind < 1 || kind > 14)
        return {};
    return QString::fromLatin1(kTables[kind - 1].lines);
}

bool isPostingKind(int kind) { return kind >= 1 && kind <= 14 && kind != 9 && kind != 11 && kind != 13; }

} // namespace lv
