#pragma once

#include <QString>

namespace lv::db {

// Name of the temporary file of a compaction in place, in the database's
// folder.
inline const QString kCompactTempName = QStringLiteral("TMPfiles.db");

// Writes a compacted copy of a database file. With a target, the copy goes to
// the target (an existing file there is replaced once the copy is complete and
// checked). Without one (or with the source itself) the database is compacted
// in place: the copy is made as "TMPfiles.db" in the source's folder (in
// `workFolder`, when given, for a source named without a folder) and then
// takes the source's name; this needs the file closed by every connection,
// this program's included. The source is never changed before its copy is
// complete and checked. Returns "ok", or the text of what failed; never
// throws.
QString CompactDatabase(const QString& sourcePath, const QString& targetPath = {}, const QString& workFolder = {});

// Removes what a compaction in place stopped half-way (the program killed)
// left beside the database file: "TMPfiles.db" and its journals. Only while
// nobody else can be compacting it, i.e. with the database open exclusively.
void removeStaleCompactionCopy(const QString& databasePath);

} // namespace lv::db
