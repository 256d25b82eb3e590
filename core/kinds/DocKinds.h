#pragma once

#include "core/kinds/Kinds.h"

#include <QString>

#include <initializer_list>

namespace lv {

// What the posting engine, the journals and the document entries all need to
// know of a document kind: its header table, its line table and whether it
// posts. Told here once; a kind's entry (DocSpec) reads them from here.

// Header and line table of a document kind; empty for a kind outside 1..14
// and (lines) for kinds without lines (6, 7, 9).
QString GetDocTableName(int kind);
QString GetDocTabTableName(int kind);

// Kinds 9, 11 and 13 never write registers.
bool isPostingKind(int kind);

// A list of kinds for a statement's IN: "(1,4,10)".
QString kindsSql(std::initializer_list<int> kinds);

} // namespace lv
