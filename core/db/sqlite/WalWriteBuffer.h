#pragma once

struct sqlite3;

namespace lv::db {

// The file layer under every SQLite connection of the programs: the default
// one, with two things of its own.
//
// The engine's write-ahead log is written a commit at a time instead of a
// page at a time. SQLite writes every page of a commit to the log with two
// system calls (the frame's header, then the page); a batch posting commits
// tens of thousands of pages at once, a till's scanned line a dozen. The log's
// appends gather in memory and reach the file in one write when the commit's
// last page has been written (before the commit is made visible to other
// connections), or before anything reads, syncs, measures or truncates the
// log. What a commit guarantees does not change: its pages are in the file
// when it returns.
//
// A reader that reads without pausing waits, as it begins a read transaction,
// while the log is past the size set below and not all copied into the file,
// so that the log can start again (see LogCheckpointer): a connection whose
// read transactions follow one another without a pause of 50 ms, and whose
// reading has seen the log grow by a sixteenth of that size, waits up to 250
// ms at a time. Writers never wait (a connection whose last transaction wrote
// or tried to, a till), nor do short runs of reads.
//
// Call before opening any connection; later calls do nothing. Throws DbError
// when SQLite refuses.
void installWalWriteBuffer();

// How many times a log has been synced to the disk through this layer (for
// tests: every commit syncs the log).
long long logSyncCount();

// The size of the log of the database `file` (as SQLite names it:
// sqlite3_db_filename), in bytes, past which it should have started again and
// readers that never pause wait for it, as a copier of it says for as long as
// it lives (each call undone by one to dropLogRestartBytes). Any other
// database's: twice the programs' interval.
void setLogRestartBytes(const char* file, long long bytes);
void dropLogRestartBytes(const char* file);

// How many frames the log of the main database of `db` holds, and how many
// of them are copied into the file, as the shared wal-index says this moment;
// false when the connection has not read the log yet.
bool logProgress(sqlite3* db, long long* frames, long long* copied);

// The calling thread's reads never wait for the log to start again: the
// log's copier's, whose copies are what the readers wait for.
void neverWaitForTheLog();

// How many times a reader has waited for the log to start again (for tests).
long long logReaderWaits();

} // namespace lv::db
