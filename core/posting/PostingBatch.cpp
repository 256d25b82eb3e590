/*
 * Posts documents one by one through one shared RunMemory, which holds their register rows until
 * store() writes them; post() stores by itself when a document needs those rows in the registers.
 */
#include "core/posting/PostingBatch.h"

#include "core/posting/PostingRun.h"
#include "core/posting/Registers.h"
#include "core/posting/RunMemory.h"

namespace lv {

using namespace posting;

PostingBatch::PostingBatch(const QDateTime& from, db::Connection& c)
    : m_c(c), m_from(from), m_run(std::make_unique<RunMemory>(c, from)) {}

PostingBatch::~PostingBatch() = default;

bool PostingBatch::post(int kind, int id) {
    if (RunMemory::readsRegisterRows(kind))
        store();
    if (m_run->postedInRun(kind, id)) {
        // Its rows from this batch are the registers' now: read again.
        store();
        // A fresh memory reads the batches again from the registers instead of continuing from the
        // old one.
        m_run = std::make_unique<RunMemory>(m_c, m_from);
    }
    return postDocument(kind, id, true, LaterMoves::Refused, m_c, nullptr, m_run.get());
}

void PostingBatch::store() {
    RegisterWriters w(m_c);
    m_run->store(w);
}

} // namespace lv
