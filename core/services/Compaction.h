#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// Name of the temporary file of a compaction in place, in the database's
// folder.
inline const QString kCompactTempName = QStringLiteral("TMPfiles.db");

// Writes a compacted copy of a database file. With a target, the copy goes to
// the target (an existing file there is replaced once the copy is complete and
// checked). Without one (or with the source itself) the database is compacted
// in place: the copy is made as "TMPfiles.db" in the source's folder (the
// program folder when the source names none) and then takes the source's
// name; this needs the file closed by every connection, this program's
// included. The source is never changed before its copy is complete and
// checked. Returns "ok", or the text of what failed; never throws. SQLite
// files have no password: `password` is accepted and ignored.
QString CompactDatabase(const QString& sourcePath, const QString& targetPath = {}, const QString& password = {});

// Removes what a compaction in place stopped half-way (the program killed)
// left beside a database: "TMPfiles.db" and its journals. Only while nobody
// else can be compacting it, i.e. with the database open exclusively. An
// engine that compacts its database itself leaves nothing to remove.
void removeStaleCompactionFiles(db::Connection& c);

} // namespace lv
