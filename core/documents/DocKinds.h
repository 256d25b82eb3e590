#pragma once

#include "core/kinds/Kinds.h"

#include <QString>

#include <initializer_list>

namespace lv {

// Header and line table of a document kind; empty for a kind outside 1..14
// and (lines) for kinds without lines (6, 7, 9).
QString GetDocTableName(int kind);
QString GetDocTabTableName(int kind);

// Kinds 9, 11 and 13 never write registers.
bool isPostingKind(int kind);

// A list of kinds for a statement's IN: "(1,4,10)".
QString kindsSql(std::initializer_list<int> kinds);

} // namespace lv
