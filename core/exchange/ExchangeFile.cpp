/*
 * Defines the layout of the exchange file and makes, empties and checks such files. One static
 * list of tables and columns drives it all: createExchangeFile() declares the tables from it, and
 * openForImport() demands the same tables and columns of a file that comes in. Column types and
 * text widths are taken from the database's own schema, both when a table is declared and when
 * columnText() fits an incoming text to its column. Failures of the database travel as DbError,
 * with a text ready to show where the file is not an exchange file.
 */
#include "core/exchange/ExchangeFile.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lv::exchange {

namespace {

QStringList cols(std::initializer_list<const char*> names) {
    QStringList l;
    for (const char* n : names)
        l << QString::fromLatin1(n);
    return l;
}

// The order of the columns matters: the export binds made-up rows by position, so a column put in
// the middle shifts the values after it. A column added here is also demanded by openForImport(),
// which then refuses files that lack it.
std::vector<ExchangeTable> buildTables() {
    const QStringList groups =
        cols({"ID", "typefields", "Parent1", "Parent2", "Parent3", "Parent4", "kod", "name", "koment"});
    return {
        {QStringLiteral("tDocPrichod"), cols({"ID", "numdoc", "dt_doc", "summadoc", "ndsSummaDoc", "kod_vid_doc",
                                              "id_kontra", "id_sklad", "id_proect", "koment", "id_kassa"})},
        {QStringLiteral("tTabPrichod"),
         cols({"ID", "id_doc", "id_tovar", "kolvo", "cena", "summa", "ndsStavka", "ndsSumma"})},
        {QStringLiteral("tDocRaschod"),
         cols({"ID", "numdoc", "dt_doc", "summadoc", "ndsSummaDoc", "kod_vid_doc", "id_kontra", "id_sklad", "id_proect",
               "koment", "NumDiskCard", "ProcentSk", "SummSk", "SumOplata", "id_kassa", "KA_DiskCard", "id_sklad_gp"})},
        {QStringLiteral("tTabRaschod"),
         cols({"ID", "id_doc", "id_tovar", "kolvo", "cena", "summa", "ndsStavka", "ndsSumma", "vid_tov"})},
        {QStringLiteral("tTovar"),
         cols({"ID",        "typefields", "ParentID", "kod",       "artikul", "shtrich",  "name",      "vid_nom",
               "id_bas_ei", "id_osn_ei",  "koef_ei",  "ndsStavka", "koment",  "prorisv",  "note_work", "psNum",
               "kasOtdel",  "sklMesto",   "id_sv1",   "id_sv2",    "id_sv3",  "name_sv1", "name_sv2",  "name_sv3"})},
        {QStringLiteral("tGroupTovar"), groups},
        {QStringLiteral("tOKEI"), cols({"ID", "name", "fulname", "kod"})},
        {QStringLiteral("tKontra"), cols({"ID", "typefields", "ParentID", "kod", "name", "fulName", "INN", "KPP",
                                          "adres", "koment", "phone", "RealADR"})},
        {QStringLiteral("tGroupKontra"), groups},
        {QStringLiteral("tSklad"), cols({"ID", "kod", "name", "zavsklad", "ModeNalog", "koment"})},
        {QStringLiteral("tKassa"), cols({"ID", "numkassa", "name", "koment"})},
        {QStringLiteral("tProect"), cols({"ID", "name", "koment"})},
    };
}

// The table as the file declares it: the database's column types, and IDs
// the export gives explicitly (0 for a made-up document among them).
QString createSql(const ExchangeTable& t, const db::Connection& on) {
    const db::schema::Table* source = db::schema::table(t.name);
    QStringList defs;
    for (const QString& c : t.columns) {
        if (c == QLatin1String("ID")) {
            defs << QStringLiteral("ID INTEGER PRIMARY KEY");
            continue;
        }
        const db::schema::Column* col = source ? source->column(c) : nullptr;
        // A column or table the schema does not know is declared INTEGER.
        defs << c + QLatin1Char(' ') + (col ? db::schema::sqlType(*col, on) : QStringLiteral("INTEGER"));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, defs.join(QStringLiteral(", ")));
}

bool isLineTable(const QString& name) {
    return name == QLatin1String("tTabPrichod") || name == QLatin1String("tTabRaschod");
}

} // namespace

const std::vector<ExchangeTable>& exchangeTables() {
    // Built on first use and kept until the program ends, so the pointers exchangeTable() hands
    // out stay valid.
    static const std::vector<ExchangeTable> t = buildTables();
    return t;
}

const ExchangeTable* exchangeTable(const QString& name) {
    for (const ExchangeTable& t : exchangeTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString templatePath() {
    return PathApl + QStringLiteral("ExpImp/ExpImp.db");
}

QString notExchangeText(const QString& path, const QString& reason) {
    QString text =
        QStringLiteral("Файл не является файлом обмена или поврежден:\r%1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QLatin1Char('\r') + reason;
    return text;
}

QString fileChecksum(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that breaks off also gives an empty string, not the hash of a part.
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

FileText columnText(const QString& table, const QString& column, const QVariant& value) {
    const db::schema::Table* t = db::schema::table(table);
    const db::schema::Column* col = t ? t->column(column) : nullptr;
    const bool memo = col && col->type == db::schema::Type::Memo;
    // Width 0 means no cut; it covers memos, columns of other types and columns the schema does
    // not know.
    const int width = col && col->type == db::schema::Type::Text ? col->width : 0;
    const QString in = value.toString();
    FileText out;
    out.text.reserve(width > 0 ? qMin<qsizetype>(in.size(), width) : in.size());
    for (const QChar ch : in) {
        // Only characters already kept count towards the width. With width 5, "ab", a tab and
        // "cdef" give "ab cd": the tab becomes the third character, and the "e" finds the text
        // full, sets changed and ends the loop.
        if (width > 0 && out.text.size() >= width) {
            out.changed = true;
            break;
        }
        if (ch.category() != QChar::Other_Control) {
            out.text += ch;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')) {
            // Each break character is replaced by itself, so a CR and LF pair in a one-line text
            // leaves two spaces.
            out.text += memo ? ch : QLatin1Char(' ');
            out.changed = out.changed || !memo;
        } else {
            out.changed = true;
        }
    }
    // A cut never leaves half of a character that takes two.
    if (!out.text.isEmpty() && out.text.back().isHighSurrogate())
        out.text.chop(1);
    return out;
}

void createExchangeFile(const QString& path) {
    auto c = db::openEmptyDatabase(db::Location::file(path));
    db::Transaction tr(*c);
    for (const ExchangeTable& t : exchangeTables()) {
        db::exec(createSql(t, *c), {}, *c);
        if (isLineTable(t.name))
            db::exec(QStringLiteral("CREATE INDEX ix%1_id_doc ON %1 (id_doc)").arg(t.name), {}, *c);
    }
    // The commit has to come before the journal mode is set: SQLite cannot leave WAL mode inside a
    // transaction.
    tr.commit();
    // The file travels to another machine alone: no journal beside it.
    db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *c);
}

void ensureTemplate(const QString& path) {
    // A file already there is taken as it is; its tables are not checked here.
    if (QFileInfo::exists(path))
        return;
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    createExchangeFile(path);
}

void emptyExchangeFile(db::Connection& file) {
    db::Transaction tr(file);
    // The names come from the file itself, so tables outside the exchange list are emptied too.
    // SQLite's own tables are passed over along with the "~" ones.
    for (const QString& name : db::tableNames(file)) {
        if (name.startsWith(QLatin1Char('~')) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        // A quote inside a name is doubled, so a table called a"b is addressed as "a""b" and the
        // statement stays whole.
        db::exec(
            QStringLiteral("DELETE FROM \"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))),
            {}, file);
    }
    tr.commit();
}

std::unique_ptr<db::Connection> openForImport(const QString& path) {
    std::unique_ptr<db::Connection> c;
    try {
        c = db::openSeparate(path, db::OpenMode::ReadOnly);
    } catch (const db::DbError& e) {
        // A missing file keeps its own error kind, so the caller can tell it from a file that is
        // there but cannot be opened as a database.
        if (e.kind() == db::DbError::Kind::Missing)
            throw;
        throw db::DbError(db::DbError::Kind::NotDatabase, notExchangeText(path, QString()));
    }
    try {
        // SQLite answers a single "ok" or rows describing the damage; the first of those becomes
        // the reason in the message.
        const QString check = db::scalar(QStringLiteral("PRAGMA quick_check"), {}, *c).toString();
        if (check != QLatin1String("ok"))
            throw db::DbError(db::DbError::Kind::NotDatabase, notExchangeText(path, check));
        const QStringList tables = db::tableNames(*c);
        // Extra tables and columns do no harm, and letter case is ignored; only something absent
        // from the list's point of view refuses the file.
        for (const ExchangeTable& t : exchangeTables()) {
            if (!tables.contains(t.name, Qt::CaseInsensitive))
                throw db::DbError(db::DbError::Kind::NotDatabase,
                                  notExchangeText(path, QStringLiteral("Нет таблицы %1").arg(t.name)));
            const QStringList have = db::columnNames(t.name, *c);
            for (const QString& col : t.columns)
                if (!have.contains(col, Qt::CaseInsensitive))
                    throw db::DbError(db::DbError::Kind::NotDatabase,
                                      notExchangeText(path, QStringLiteral("Нет поля %1.%2").arg(t.name, col)));
        }
    } catch (const db::DbError& e) {
        // The errors thrown above already hold the full message, and wrapping them again would
        // repeat its heading and path. Other database errors met during the checks get wrapped
        // below.
        if (e.kind() == db::DbError::Kind::NotDatabase)
            throw;
        throw db::DbError(db::DbError::Kind::NotDatabase, notExchangeText(path, e.text()));
    }
    return c;
}

} // namespace lv::exchange
