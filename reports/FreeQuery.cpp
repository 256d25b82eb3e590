/*
 * Keeps the user's free queries: it finds and converts their parameters, sorts statements by kind,
 * and stores queries in the database or in files. The parameter rows with id_str 0 are the working
 * set, and the other sets belong to saved queries. Loading copies a saved set over the working
 * one, and saving copies the working set under the new query's ID, so later edits of one do not
 * touch the other. Changes that take several statements run in one transaction, which is committed
 * only at the end.
 */
#include "reports/FreeQuery.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"

#include <QFileInfo>

#include <algorithm>

namespace lv::reports::fq {

QStringList paramTypeNames() {
    return {QStringLiteral("Строка"), QStringLiteral("Дата/Время"), QStringLiteral("Целое"),
            QStringLiteral("Вещественный")};
}

QString paramTypeName(int type) {
    const QStringList names = paramTypeNames();
    return type >= 0 && type < names.size() ? names.at(type) : QString();
}

namespace {

QString dateTimeText(const QDateTime& dt) {
    return dt.time() == QTime(0, 0) ? formatDate(dt.date()) : formatDateTime(dt);
}

} // namespace

// Text that cannot be read is replaced here by a default, so a value always comes out;
// paramBindValue reports the same text as unreadable instead.
QString convertParamValue(int type, const QString& text) {
    switch (type) {
    case DateTime: {
        const QDateTime dt = parseDateTime(text);
        return dt.isValid() ? dateTimeText(dt) : formatDate(QDate::currentDate());
    }
    case Integer:
        return QString::number(parseInt(text));
    case Float:
        return formatNumber(parseNumber(text));
    default:
        return text;
    }
}

// An empty result tells the caller that the text does not fit its type, which a default of 0 or
// today would hide. An unknown type code binds the text as a string.
std::optional<QVariant> paramBindValue(int type, const QString& text) {
    bool ok = true;
    switch (type) {
    case DateTime: {
        const QDateTime dt = parseDateTime(text);
        if (!dt.isValid())
            return std::nullopt;
        return QVariant(dt);
    }
    case Integer: {
        const int v = parseInt(text, &ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    case Float: {
        const double v = parseNumber(text, &ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    default:
        return QVariant(text);
    }
}

// Goes through the text once. Each branch leaves the index on the last character it used up,
// because the loop itself steps on by one. For "a=:pA AND b=':x' -- :y" the result is just pA.
QStringList placeholderNames(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted texts and names, and comments, hold no parameters.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            // A doubled quote needs no case of its own: 'it''s' is read as two quoted texts side
            // by side. A quote left open takes the rest of the statement with it.
            while (i < n && sql[i] != close)
                ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // "::" is a cast, not a parameter.
        if (c != QLatin1Char(':') || i + 1 >= n || !isNameChar(sql[i + 1]) || sql[i + 1].isDigit() ||
            (i > 0 && sql[i - 1] == QLatin1Char(':')))
            continue;
        // A digit right after the colon was ruled out above, so 12:30 gives no name, but digits
        // may follow later, as in :p1.
        qsizetype j = i + 1;
        while (j < n && isNameChar(sql[j]))
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        // Names differing only in case count as one parameter, listed in the spelling met first:
        // :pDate and then :PDATE give pDate alone.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
        i = j - 1;
    }
    return names;
}

StatementKind classifyStatement(const QStringList& lines) {
    if (lines.isEmpty())
        return StatementKind::Nothing;
    QString head = lines.first().left(6);
    // Only Latin letters are put into capitals, as the first word is English.
    for (QChar& ch : head)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    // Five is the length of ALTER, the shortest word looked for. "SELE" is too short to judge,
    // while "SELEC" passes and ends as unidentified.
    if (head.size() < 5)
        return StatementKind::Nothing;
    if (head == QLatin1String("SELECT"))
        return StatementKind::Query;
    // ALTER has one letter fewer than the others, so it is compared without the sixth character,
    // which is normally the blank after it.
    if (head == QLatin1String("DELETE") || head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") ||
        head.left(5) == QLatin1String("ALTER"))
        return StatementKind::Command;
    return StatementKind::Unidentified;
}

QString buildQueryText(const QStringList& lines) {
    QString out;
    for (const QString& l : lines)
        out += QLatin1Char(' ') + l + QLatin1Char('\n');
    return out;
}

QStringList hiddenTables() {
    return queryEditorHiddenTables();
}

// ---------------------------------------------------------------------------

std::vector<Param> loadParams(int queryId, db::Connection& c) {
    std::vector<Param> out;
    db::Query q(QStringLiteral("SELECT ID, name, SnachPar, TypePar, koment FROM tParFQ WHERE id_str=%1 ORDER BY ID")
                    .arg(queryId),
                c);
    q.exec();
    while (q.next())
        out.push_back(
            {q.toInt("ID"), q.toString("name"), q.toString("koment"), q.toInt("TypePar"), q.toString("SnachPar")});
    return out;
}

namespace {

// A text wider than its column is refused rather than cut: a cut name would
// no longer match its place in the statement.
void checkWidth(const QString& text, int width) {
    // A text of exactly the permitted width still passes.
    if (text.size() > width)
        throw db::DbError(db::DbError::Kind::Value,
                          QStringLiteral("Текст длиннее %1 символов: %2").arg(width).arg(text.left(width)));
}

// The widths are checked before the insert, so a refused parameter writes nothing. The ID held in
// the parameter is ignored, as the row gets a new one.
void insertParam(int queryId, const Param& p, db::Connection& c) {
    checkWidth(p.name, kParamNameWidth);
    checkWidth(p.koment, kParamKomentWidth);
    checkWidth(p.value, kParamValueWidth);
    db::exec(QStringLiteral("INSERT INTO tParFQ (id_str, name, koment, TypePar, SnachPar) VALUES (%1, :pName, "
                            ":pKoment, %2, :pSnachPar)")
                 .arg(queryId)
                 .arg(p.type),
             {{":pName", p.name}, {":pKoment", p.koment}, {":pSnachPar", p.value}}, c);
}

// Copies the parameters of one set into another.
void copyParams(int fromId, int toId, db::Connection& c) {
    // Adds to the target set without clearing it, so a caller replacing a set must empty it first.
    // Reading in ID order keeps the parameters in their sequence, since loadParams sorts by ID as
    // well.
    db::exec(QStringLiteral("INSERT INTO tParFQ (id_str, name, koment, TypePar, SnachPar) SELECT %1, name, koment, "
                            "TypePar, SnachPar FROM tParFQ WHERE id_str=%2 ORDER BY ID")
                 .arg(toId)
                 .arg(fromId),
             {}, c);
}

// Saved here means only that nothing stands against the name; no row is written yet. A query being
// renamed passes its own ID, so keeping its present name is no clash, while a new one passes 0.
// Blanks are trimmed for the emptiness test alone, and the name is stored as typed.
SaveOutcome checkName(const QString& name, int exceptId, db::Connection& c) {
    if (name.trimmed().isEmpty())
        return SaveOutcome::EmptyName;
    if (name.size() > kQueryNameWidth)
        return SaveOutcome::NameTooLong;
    const QVariant taken = db::scalar(
        QStringLiteral("SELECT ID FROM tStrFQ WHERE name=:pName AND ID<>%1").arg(exceptId), {{":pName", name}}, c);
    return taken.isValid() ? SaveOutcome::NameTaken : SaveOutcome::Saved;
}

} // namespace

void addWorkParam(const Param& p, db::Connection& c) {
    insertParam(0, p, c);
}

void setWorkParamValue(int id, const QString& value, db::Connection& c) {
    checkWidth(value, kParamValueWidth);
    db::exec(QStringLiteral("UPDATE tParFQ SET SnachPar=:pSnachPar WHERE ID=%1").arg(id), {{":pSnachPar", value}}, c);
}

// The condition on id_str confines this to the working set: the ID of a saved query's parameter
// deletes nothing.
void deleteWorkParam(int id, db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tParFQ WHERE ID=%1 AND id_str=0").arg(id), {}, c);
}

// A parameter that is too wide throws after the old set was deleted. The commit is then never
// reached, and that is what keeps the old set.
void replaceWorkParams(const std::vector<Param>& params, db::Connection& c) {
    db::Transaction tr(c);
    db::exec(QStringLiteral("DELETE FROM tParFQ WHERE id_str=0"), {}, c);
    for (const Param& p : params)
        insertParam(0, p, c);
    tr.commit();
}

std::vector<SavedQuery> savedQueries(db::Connection& c) {
    std::vector<SavedQuery> out;
    db::Query q(QStringLiteral("SELECT ID, name FROM tStrFQ ORDER BY ID"), c);
    q.exec();
    while (q.next())
        out.push_back({q.toInt("ID"), q.toString("name")});
    return out;
}

QString loadSavedQuery(int id, db::Connection& c) {
    db::Transaction tr(c);
    const QVariant text = db::scalar(QStringLiteral("SELECT WorkStr FROM tStrFQ WHERE ID=%1").arg(id), {}, c);
    // The working set is emptied after the text is read but before the copy, as copyParams only
    // adds rows. Without this the parameters of the former query would stay mixed in.
    db::exec(QStringLiteral("DELETE FROM tParFQ WHERE id_str=0"), {}, c);
    if (text.isValid() && id != 0)
        copyParams(id, 0, c);
    tr.commit();
    return text.isValid() ? text.toString() : QStringLiteral("Строка запроса");
}

// The name is checked inside the transaction that inserts the row. A refusal returns without a
// commit and leaves newId untouched.
SaveOutcome saveQuery(const QString& name, const QString& text, int* newId, db::Connection& c) {
    db::Transaction tr(c);
    const SaveOutcome check = checkName(name, 0, c);
    if (check != SaveOutcome::Saved)
        return check;
    const int id = static_cast<int>(
        db::insertReturningId(QStringLiteral("INSERT INTO tStrFQ (name, WorkStr) VALUES (:pName, :pWorkStr)"),
                              {{":pName", name}, {":pWorkStr", text}}, c));
    // The copy needs the ID the insert has just returned, so it cannot come earlier.
    copyParams(0, id, c);
    tr.commit();
    if (newId)
        *newId = id;
    return SaveOutcome::Saved;
}

SaveOutcome renameQuery(int id, const QString& name, db::Connection& c) {
    db::Transaction tr(c);
    const SaveOutcome check = checkName(name, id, c);
    if (check != SaveOutcome::Saved)
        return check;
    db::exec(QStringLiteral("UPDATE tStrFQ SET name=:pName WHERE ID=%1").arg(id), {{":pName", name}}, c);
    tr.commit();
    return SaveOutcome::Saved;
}

void deleteQuery(int id, db::Connection& c) {
    db::Transaction tr(c);
    db::exec(QStringLiteral("DELETE FROM tParFQ WHERE id_str=%1").arg(id), {}, c);
    db::exec(QStringLiteral("DELETE FROM tStrFQ WHERE ID=%1").arg(id), {}, c);
    tr.commit();
}

// ---------------------------------------------------------------------------

namespace {

const QString kFile = QStringLiteral("FILE");
const QString kQuery = QStringLiteral("QUERY");

QString paramSection(int i) {
    return QStringLiteral("PARAM-%1").arg(i);
}

// The count a file states, but no further than the entries it holds: a
// broken or hostile file cannot make the reader loop through numbers it
// never wrote.
int boundedCount(int stated, int holds) {
    // With 3 entries held, a stated 5 gives 3, a stated 2 stays 2 and a negative count gives 0.
    // The upper bound must not be below zero, which callers ensure by adding one to a result of at
    // least -1.
    return std::clamp(stated, 0, holds);
}

// The largest number n of the names "<prefix>n" in the list; -1 when none.
int lastNumbered(const QStringList& names, const QString& prefix) {
    // For line_0, line_2 and line_x the result is 2: a suffix that is no number is passed over,
    // and gaps do not matter.
    int last = -1;
    for (const QString& name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        if (ok && n >= 0)
            last = std::max(last, n);
    }
    return last;
}

} // namespace

QueryFile readQueryFile(const QString& path) {
    const IniFile ini(path);
    QueryFile f;
    f.name = ini.readString(kFile, QStringLiteral("NameQuery"),
                            QStringLiteral("Запрос из файла: ") + QFileInfo(path).fileName());

    // Lines are numbered from 0, so the highest number plus one is the count, and -1 for no lines
    // becomes 0. A number missing in between is read as an empty line, which keeps the later lines
    // in place.
    const int lines = boundedCount(ini.readInteger(kFile, QStringLiteral("CountStr"), 0),
                                   lastNumbered(ini.keys(kQuery), QStringLiteral("line_")) + 1);
    for (int j = 0; j < lines; ++j)
        f.lines << ini.readString(kQuery, QStringLiteral("line_%1").arg(j), QString());

    const int params = boundedCount(ini.readInteger(kFile, QStringLiteral("CountParam"), 0),
                                    lastNumbered(ini.sections(), QStringLiteral("PARAM-")) + 1);
    for (int i = 0; i < params; ++i) {
        const QString s = paramSection(i);
        // The ID is 0 because the parameter is not stored yet. Type and value are taken as the
        // file has them; widths are checked only when the set is stored. The key "NameRaram" must
        // stay spelled as writeQueryFile spells it, or names in existing files are no longer
        // found.
        f.params.push_back({0, ini.readString(s, QStringLiteral("NameRaram"), QString()),
                            ini.readString(s, QStringLiteral("NoteParam"), QString()),
                            ini.readInteger(s, QStringLiteral("TypeParam"), 0),
                            ini.readString(s, QStringLiteral("ZnachParam"), QString())});
    }
    return f;
}

bool writeQueryFile(const QString& path, const QString& name, const QStringList& lines,
                    const std::vector<Param>& params) {
    IniFile ini(path);
    ini.writeInteger(kFile, QStringLiteral("version"), 1);
    ini.writeInteger(kFile, QStringLiteral("CountParam"), static_cast<int>(params.size()));
    // The counts matter when a shorter query is written over a longer one: if the file had 5 lines
    // and now gets 2, line_2 to line_4 may remain, but the reader stops at the stated 2.
    ini.writeInteger(kFile, QStringLiteral("CountStr"), static_cast<int>(lines.size()));
    ini.writeString(kFile, QStringLiteral("NameQuery"), name);
    for (size_t i = 0; i < params.size(); ++i) {
        const QString s = paramSection(static_cast<int>(i));
        ini.writeString(s, QStringLiteral("NoteParam"), params[i].koment);
        ini.writeString(s, QStringLiteral("NameRaram"), params[i].name);
        ini.writeInteger(s, QStringLiteral("TypeParam"), params[i].type);
        ini.writeString(s, QStringLiteral("ZnachParam"), params[i].value);
    }
    for (int j = 0; j < lines.size(); ++j)
        ini.writeString(kQuery, QStringLiteral("line_%1").arg(j), lines.at(j));
    return ini.save();
}

} // namespace lv::reports::fq
