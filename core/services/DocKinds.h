#pragma once

#include <QString>

namespace lv {

// Document kinds (kod_vid_doc).
namespace kind {
enum DocKind : int {
    Prichod = 1,    // goods receipt
    Perem = 2,      // transfer
    Spisan = 3,     // write-off
    Raschod = 4,    // sale
    Reserv = 5,     // reserve
    VipBank = 6,    // bank statement line
    KasOrder = 7,   // cash order
    VzrPost = 8,    // return to supplier
    PP = 9,         // payment order
    Vozwrat = 10,   // return from buyer
    Schet = 11,     // invoice for payment
    ZakPro = 12,    // production order
    SakPost = 13,   // purchase order
    DisasPRM = 14,  // disassembly
};
} // namespace kind

// Header and line table of a document kind; empty for a kind outside 1..14
// and (lines) for kinds without lines (6, 7, 9).
QString GetDocTableName(int kind);
QString GetDocTabTableName(int kind);

// Kinds 9, 11 and 13 never write registers.
bool isPostingKind(int kind);

} // namespace lv
