#pragma once

// TEMPORARY: stand-ins for core services being built on another branch
// (compaction). Removed when they land; nothing else may use this file.

#include <QString>

namespace lv::pending {

// Compacts `source` into `target` ("ok" or the error text); an empty target
// compacts in place through "TMPfiles.db" beside the source.
QString CompactDatabase(const QString& source, const QString& target);

} // namespace lv::pending
