// The query editor's roles on a server as its guard checks them, and the
// server's refusals of a user's statement said in the programs' words.
#include "core/db/pg/QueryRoles.h"

#include "core/db/Query.h"

#include <QRegularExpression>

#include <algorithm>

namespace lv::db {

// Turns what PostgreSQL's catalogs and messages say about a query editor's session into the
// sentences its user reads. refuseWiderQueryRole asks the server which role the session acts as,
// has widerThanQueryRole list what that role may do beyond the editor's needs, and throws when the
// list is not empty. The remaining functions run no query: statementErrorText chooses by SQLSTATE
// and adds the marked place from placeIn, while serverRefusalText tries patterns on the message in
// turn. Both read the server's English wording, so a text in another language matches none of the
// patterns and comes through in the server's own words.
QStringList widerThanQueryRole(Connection& c, const QString& role, bool rights, const QStringList& hiddenTables,
                               bool changes) {
    // One round trip gathers every fact as a column of the role's single row. A comma in a
    // privilege list means "or": INSERT alone is enough for "writes". The CASE around
    // has_sequence_privilege matters, because that function raises an error on a relation that is
    // not a sequence and the order of AND conditions is not guaranteed; for other kinds the CASE
    // gives NULL, which WHERE drops. Hidden names travel as one comma-separated lower-case text,
    // so they must contain no comma and match relname in lower case.
    const std::optional<QSqlRecord> r = firstRow(
        QStringLiteral(
            "SELECT r.rolsuper AS su, r.rolcreaterole OR r.rolcreatedb OR r.rolbypassrls OR r.rolreplication AS maker, "
            "EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid) AS member, "
            "EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = current_schema() AND "
            "pg_has_role(r.oid, t.tableowner, 'USAGE')) AS owner, "
            "EXISTS (SELECT 1 FROM pg_database d WHERE d.datname = current_database() AND "
            "pg_has_role(r.oid, d.datdba, 'USAGE')) AS dbowner, "
            "has_schema_privilege(r.oid, current_schema(), 'CREATE') AS creates, "
            "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE n.nspname = current_schema() AND c.relname = ANY (string_to_array(:pHidden, ',')) "
            "AND has_table_privilege(r.oid, c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS hidden, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND CASE WHEN c.relkind = 'S' THEN has_sequence_privilege(r.oid, c.oid, 'USAGE, UPDATE') "
            "END) AS "
            "counters, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND c.relkind IN ('r', 'p') AND has_table_privilege(r.oid, c.oid, 'TRUNCATE')) AS "
            "empties, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND c.relkind IN ('r', 'p') AND has_table_privilege(r.oid, c.oid, 'INSERT, UPDATE, "
            "DELETE')) AS writes "
            "FROM pg_roles r WHERE r.rolname = :pRole"),
        {{":pHidden", hiddenTables.join(QLatin1Char(',')).toLower()}, {":pRole", role}}, c);
    QStringList wider;
    // A role the server does not know has no row and gives the same empty list as a role with
    // nothing to report, so the caller must pass one that exists, as current_user does.
    if (!r)
        return wider;
    // A NULL or a column name absent from the record reads as 0, that is "no", so the names used
    // below must stay equal to the aliases in the query.
    const auto has = [&](const char* what) { return r->value(QLatin1String(what)).toInt() != 0; };
    if (has("su"))
        wider << QStringLiteral("суперпользователь");
    if (has("maker"))
        wider << QStringLiteral("создает пользователей или базы данных");
    if (has("member"))
        wider << QStringLiteral("входит в другие роли");
    if (has("owner") || has("dbowner"))
        wider << QStringLiteral("владеет базой данных или ее таблицами");
    // What stands above belongs to the role itself; what follows comes from privileges in the
    // current schema. The query has computed both by now, so `rights` decides only what is
    // reported.
    if (!rights)
        return wider;
    if (has("creates"))
        wider << QStringLiteral("может создавать таблицы");
    // string_agg over no rows is NULL, which reads as an empty text: no hidden table is reachable.
    // Otherwise the names are already sorted and joined for display.
    if (!r->value(QStringLiteral("hidden")).toString().isEmpty())
        wider << QStringLiteral("читает таблицы %1").arg(r->value(QStringLiteral("hidden")).toString());
    if (has("counters"))
        wider << QStringLiteral("может сдвигать счетчики ID");
    if (has("empties"))
        wider << QStringLiteral("может очищать таблицы");
    // Only this finding depends on `changes`: emptying tables or shifting ID counters is reported
    // even for a user who may change rows.
    if (!changes && has("writes"))
        wider << QStringLiteral("может изменять строки таблиц");
    return wider;
}

void refuseWiderQueryRole(Connection& c, const QStringList& hiddenTables, bool changes) {
    // current_user is the role privileges are checked against, which after SET ROLE differs from
    // the one that logged in.
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QStringList wider = widerThanQueryRole(c, self, true, hiddenTables, changes);
    if (wider.isEmpty())
        return;
    throw DbError(DbError::Kind::Refused,
                  QStringLiteral("Редактор запросов не работает под пользователем сервера %1: у него больше прав, "
                                 "чем нужно редактору (%2).\rАдминистратор сервера оставляет ему только права, "
                                 "которые назначает команда LorvaneDb grant.")
                      .arg(self, wider.join(QStringLiteral("; "))));
}

QString readOnlyRefusalText() {
    return QStringLiteral("Запросу не разрешено изменять данные.");
}

QString lockRefusalText() {
    return QStringLiteral("Запросу не разрешено блокировать строки (FOR UPDATE, FOR SHARE и подобные): пользователю "
                          "запрещено изменять данные, а для чтения строк блокировка не нужна.");
}

QString statementTimeText() {
    return QStringLiteral("Запрос выполнялся дольше отведенного ему времени и прерван.");
}

QString answerTooLargeText(qint64 bytes) {
    // The shift divides by 1048576 and rounds down: 67108864 bytes are shown as 64.
    return QStringLiteral("Запрос прерван: строка его результата заняла бы в памяти программы больше %1 МБ.\r"
                          "Выберите меньше: например, часть длинного текста (substr) или меньше полей.")
        .arg(bytes >> 20);
}

namespace {

// The name a server's message quotes ("column "x" does not exist").
QString quotedIn(const QString& message) {
    // The greedy match runs from the first quote to the last, so a name with quotes inside it
    // stays whole. Without quotes the result is empty, which the callers test before naming
    // anything.
    static const QRegularExpression quoted(QStringLiteral("\"(.*)\""));
    return quoted.match(message).captured(1);
}

// The user's text around `position`, the place marked.
QString placeIn(const QString& sql, int position) {
    // Covers -1, the "no place" value. A position equal to the size is valid and puts the mark
    // after the last character.
    if (position < 0 || position > sql.size())
        return sql.trimmed();
    constexpr int kAround = 60;
    // In a text of 200 characters, position 100 shows 40 to 160 with an ellipsis at both ends; in
    // one of 50, position 10 shows the whole text with none.
    const int from = std::max(0, position - kAround);
    const int to = std::min<int>(int(sql.size()), position + kAround);
    return (from > 0 ? QStringLiteral("…") : QString()) + sql.mid(from, position - from).trimmed() +
           QStringLiteral(" ►") + (position < sql.size() ? QStringLiteral(" ") : QString()) +
           sql.mid(position, to - position).trimmed() + (to < sql.size() ? QStringLiteral("…") : QString());
}

} // namespace

QString statementErrorText(const QString& sqlstate, const QString& primary, const QString& sql, int position) {
    QString what;
    const QString name = quotedIn(primary);
    // The order of these tests matters: an "unterminated" message usually also quotes the text
    // near the error, so the branch for a quoted name would take it if it came first.
    if (sqlstate == QLatin1String("42601")) {
        if (primary.contains(QLatin1String("at end of input")))
            what = QStringLiteral("Ошибка в записи запроса: его текст кончается раньше, чем запрос.");
        else if (primary.startsWith(QLatin1String("unterminated")))
            what = QStringLiteral("Ошибка в записи запроса: не закрыты кавычки или комментарий, начатые здесь.");
        else if (!name.isEmpty())
            what = QStringLiteral("Ошибка в записи запроса рядом с «%1».").arg(name);
        else
            what = QStringLiteral("Ошибка в записи запроса.");
    } else if (sqlstate == QLatin1String("42703") && !name.isEmpty()) {
        what = QStringLiteral("В таблицах запроса нет поля %1.").arg(name);
    } else if (sqlstate == QLatin1String("42P01") && !name.isEmpty()) {
        what = QStringLiteral("В базе данных нет таблицы %1.").arg(name);
    } else if (sqlstate == QLatin1String("42702") && !name.isEmpty()) {
        // One arg() call fills both places of %1: for `price` the hint reads "таблица.price".
        what = QStringLiteral("Поле %1 есть в нескольких таблицах запроса: укажите, из какой (таблица.%1).").arg(name);
    } else if (sqlstate == QLatin1String("42883")) {
        // This SQLSTATE covers functions and operators alike, so only the message tells them
        // apart. "function foo(integer) does not exist" yields foo(integer), argument types
        // included.
        static const QRegularExpression function(QStringLiteral("^function (.*) does not exist"));
        static const QRegularExpression op(QStringLiteral("^operator does not exist: (.*)$"));
        if (const QRegularExpressionMatch m = function.match(primary); m.hasMatch())
            what = QStringLiteral("На сервере нет функции %1 (для значений таких типов).").arg(m.captured(1));
        else if (const QRegularExpressionMatch o = op.match(primary); o.hasMatch())
            what = QStringLiteral("Оператор %1 не применим к значениям таких типов.").arg(o.captured(1));
        else
            what = QStringLiteral("Сервер не принял запрос: %1.").arg(primary);
    } else {
        // Other codes, and the name-based ones above whose message quotes no name, keep the
        // server's own sentence.
        what = QStringLiteral("Сервер не принял запрос: %1.").arg(primary);
    }
    return what + QStringLiteral("\rЗапрос: ") + placeIn(sql, position);
}

QString serverRefusalText(const QString& serverText, const Location& where) {
    // The pattern is not anchored, so a prefix such as "ERROR:" does no harm. "permission denied
    // for table orders" gives the kind "table" and the name "orders", which ends at the first
    // space.
    static const QRegularExpression denied(QStringLiteral("permission denied for (table|relation|sequence|function|"
                                                          "schema|view|column) ([^\\s]+)"));
    const QRegularExpressionMatch m = denied.match(serverText);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        const QString name = m.captured(2);
        if (kind == QLatin1String("sequence"))
            return QStringLiteral("Запрос не может менять счетчик ID %1 и задавать ID новой строки: ID дает "
                                  "новой строке сервер.")
                .arg(name);
        if (kind == QLatin1String("function"))
            return QStringLiteral("Функция %1 редактору запросов недоступна.").arg(name);
        if (kind == QLatin1String("schema"))
            return QStringLiteral("Схема %1 редактору запросов недоступна.").arg(name);
        // The kinds left here, table, relation, view and column, share one answer.
        return QStringLiteral("Таблица %1 редактору запросов недоступна: у пользователя сервера %2 нет на нее "
                              "права.\rТаблицы программы администратор открывает редактору командой LorvaneDb grant.")
            .arg(name, loginRoleOf(where));
    }
    // The name is optional: a refusal to set session authorization may carry none, and the
    // parentheses are then left out of the sentence below.
    static const QRegularExpression setDenied(
        QStringLiteral("permission denied to set (role|parameter|session authorization) ?\"?([^\"\\s]*)\"?"));
    const QRegularExpressionMatch set = setDenied.match(serverText);
    if (set.hasMatch()) {
        if (set.captured(1) == QLatin1String("parameter"))
            return QStringLiteral("Пользователю сервера %1 не разрешено менять параметр сервера %2.")
                .arg(loginRoleOf(where), set.captured(2));
        return QStringLiteral("Пользователю сервера %1 не разрешено действовать от имени другого пользователя "
                              "сервера%2.")
            .arg(loginRoleOf(where),
                 set.captured(2).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(set.captured(2)));
    }
    static const QRegularExpression tempLimit(
        QStringLiteral("temporary file size exceeds temp_file_limit \\((\\d+)kB\\)"));
    const QRegularExpressionMatch temp = tempLimit.match(serverText);
    if (temp.hasMatch()) {
        // The limit is shown in megabytes only when it divides evenly: 1048576 kB becomes 1024 МБ,
        // while 1500 kB stays 1500 КБ.
        const qint64 kb = temp.captured(1).toLongLong();
        return QStringLiteral("Запрос прерван: его временные файлы на сервере превысили предел, заданный "
                              "администратором (temp_file_limit, %1). Сузьте запрос: отберите меньше строк или "
                              "сортируйте меньше.")
            .arg(kb % 1024 == 0 ? QStringLiteral("%1 МБ").arg(kb / 1024) : QStringLiteral("%1 КБ").arg(kb));
    }
    if (serverText.contains(QLatin1String("read-only transaction")))
        return readOnlyRefusalText();
    // Compared as a whole text, unlike the neighbouring tests, so that a longer message merely
    // containing this word is not taken for the user's own stop.
    if (serverText.trimmed() == QLatin1String("interrupted"))
        return QStringLiteral("Запрос прерван пользователем.");
    if (serverText.contains(QLatin1String("statement timeout")))
        return statementTimeText();
    // An unrecognised text is returned unchanged, so any error text may be passed through here.
    return serverText;
}

} // namespace lv::db
