#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lv::exchange {

// The file through which documents pass between two databases of the
// programs: twelve tables named after the database's own, holding receipts or
// sales with the reference rows they point to, every ID as the source
// database has it.
struct ExchangeTable {
    QString name;
    QStringList columns; // ID first
};
const std::vector<ExchangeTable>& exchangeTables();
const ExchangeTable* exchangeTable(const QString& name);

// The template beside the program: PathApl + "ExpImp/ExpImp.db".
QString templatePath();
// The name of an export's result in the chosen folder.
inline const QString kExportFileName = QStringLiteral("ExportDOC.db");

// Writes a new exchange file with the twelve tables, empty. The file must not
// exist. Throws DbError.
void createExchangeFile(const QString& path);
// The template, made when it is missing (a program folder without it, or a
// template removed by hand). Throws DbError when it cannot be made.
void ensureTemplate(const QString& path);

// Deletes the rows of every table of the file except those whose name begins
// with "~" (kept by hand).
void emptyExchangeFile(db::Connection& file);

// Opens an exchange file for reading only, never writing a byte to it, and
// checks that it is one: a database, not damaged, with every table and
// column the import reads. Throws DbError with the message to show.
std::unique_ptr<db::Connection> openForImport(const QString& path);

// "Файл не является файлом обмена или поврежден:" + the path and the reason.
QString notExchangeText(const QString& path, const QString& reason);

// The checksum by which a file is known again however it is named: SHA-256 of
// its bytes, in hexadecimal; empty when the file cannot be read.
QString fileChecksum(const QString& path);

// A text of the file as a column of this database keeps it: control
// characters dropped (a line break or tab of a one-line text becomes a
// space; a memo keeps its line breaks), cut to the column's width. A file is
// written by another program, or by hand: no window would have taken more.
struct FileText {
    QString text;
    bool changed = false; // something was dropped or cut
};
FileText columnText(const QString& table, const QString& column, const QVariant& value);

} // namespace lv::exchange
