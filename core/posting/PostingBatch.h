#pragma once

// Documents posted in bulk by whoever fills a database with its history at
// once: the synthetic shops of the tests and the benchmarks (datakit's
// postDocuments) and the posting benchmark's batches, which measure what a
// run of postings costs against the rows it writes. The programs post through
// PostDocument, the guarded entry (PostChecked.h) and the group posting
// (GroupPosting.h), whose run keeps its batches in memory the same way.

#include "core/db/Database.h"

#include <QDateTime>

#include <memory>

namespace lv {

namespace posting {
class RunMemory;
}

// Many documents posted one after another inside the caller's transaction,
// each as PostDocument posts it, refusals and failures alike, while the
// batches their lines walk are kept in memory from the first posting on and
// their register rows are written together, the fastest way the engine takes
// many (a server's COPY). No document of the batch lies before `from`, and
// nothing else writes the registers on the connection meanwhile. store()
// writes what is held; the caller commits after it (a document that reads
// register rows, a return reading its sale's, stores them first by itself).
class PostingBatch {
public:
    explicit PostingBatch(const QDateTime& from, db::Connection& c = db::current());
    ~PostingBatch();
    PostingBatch(const PostingBatch&) = delete;
    PostingBatch& operator=(const PostingBatch&) = delete;
    bool post(int kind, int id);
    // Throws db::DbError.
    void store();

private:
    db::Connection& m_c;
    QDateTime m_from;
    std::unique_ptr<posting::RunMemory> m_run;
};

} // namespace lv
