#pragma once

// Names written where another reader takes them apart: the server's SQL,
// a dollar-quoted body, pg_hba.conf, a shell's command line. Each is written
// so that no name, whatever it holds, can end what encloses it and be read
// as anything but that name.
#include <QString>
#include <QStringList>

namespace lv::db {

// A name as the server reads an identifier: in double quotes, each quote
// inside doubled.
QString sqlIdentifier(const QString& name);
// The same as a message shows it to be typed: as it is where the server
// reads it unquoted as the same name (lower-case ASCII letters, digits and
// "_", not starting with a digit), else quoted.
QString shownIdentifier(const QString& name);
// A text as the server reads a literal in a session with
// standard_conforming_strings on: in single quotes, each quote doubled.
QString sqlLiteral(const QString& text);
// `body` in dollar quotes whose tag (`$lv$`, else `$lv1$`, ...) stands
// nowhere in it, so that nothing in the body ends it.
QString dollarQuoted(const QString& body);
// A database or user field of pg_hba.conf: as it is where the file reads it
// as that very name, else in double quotes (a quote inside doubled): a name
// with blanks, commas, quotes or "#", one starting with "+" or "@", or one
// the file reads as a keyword ("all", "sameuser", "replication", ...).
QString hbaField(const QString& name);
// A word of a shell command line: as it is when it holds only letters,
// digits and "_.-/:=@%+,", else in single quotes.
QString shellWord(const QString& word);

} // namespace lv::db
