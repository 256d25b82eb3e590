#pragma once

namespace lv::db {

// Makes the engine's write-ahead log written a commit at a time instead of a
// page at a time. SQLite writes every page of a commit to the log with two
// system calls (the frame's header, then the page); a batch posting commits
// tens of thousands of pages at once, a till's scanned line a dozen. The
// default file system layer is wrapped so that the log's appends gather in
// memory and reach the file in one write when the commit's last page has
// been written (before the commit is made visible to other connections), or
// before anything reads, syncs, measures or truncates the log. What a commit
// guarantees does not change: its pages are in the file when it returns.
// Other files go straight to the default layer. Call before opening any
// connection; later calls do nothing. Throws DbError when SQLite refuses.
void installWalWriteBuffer();

// How many times a log has been synced to the disk through this layer (for
// tests: every commit syncs the log).
long long logSyncCount();

} // namespace lv::db
