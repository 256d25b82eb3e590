// The functions of the server as the query editor and the administrator's
// step see them, and what of them reaches an editor's session.
#include "core/db/pg/ServerFunctions.h"

#include "core/db/Query.h"

#include <QSet>

#include <algorithm>

namespace lv::db {

namespace {

// What a shop's statements typed in the editor call: the server has several
// thousand functions, and a list of refused ones would miss the next one that
// runs a query given as text (ts_rewrite did) or reaches past the rows.
const QSet<QString>& editorFunctions() {
    static const QSet<QString> all = [] {
        QSet<QString> s;
        for (const char* f :
             {// aggregates and windows
              "COUNT", "SUM", "AVG", "MIN", "MAX", "STRING_AGG", "ARRAY_AGG", "BOOL_AND", "BOOL_OR", "EVERY", "STDDEV",
              "STDDEV_POP", "STDDEV_SAMP", "VARIANCE", "VAR_POP", "VAR_SAMP", "MODE", "PERCENTILE_CONT",
              "PERCENTILE_DISC", "ROW_NUMBER", "RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST", "NTILE", "LAG",
              "LEAD", "FIRST_VALUE", "LAST_VALUE", "NTH_VALUE",
              // dates and times
              "NOW", "DATE", "DATE_TRUNC", "DATE_PART", "DATE_BIN", "AGE", "MAKE_DATE", "MAKE_TIME", "MAKE_TIMESTAMP",
              "MAKE_INTERVAL", "JUSTIFY_DAYS", "JUSTIFY_HOURS", "JUSTIFY_INTERVAL", "ISFINITE", "CLOCK_TIMESTAMP",
              "STATEMENT_TIMESTAMP", "TRANSACTION_TIMESTAMP", "TO_DATE", "TO_TIMESTAMP",
              // texts
              "LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "LOWER", "UPPER", "INITCAP", "SUBSTR",
              "LEFT", "RIGHT", "STRPOS", "BTRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE", "TRANSLATE", "CONCAT",
              "CONCAT_WS", "SPLIT_PART", "REPEAT", "REVERSE", "FORMAT", "STARTS_WITH", "CHR", "ASCII", "MD5", "TO_HEX",
              "REGEXP_REPLACE", "REGEXP_MATCH", "REGEXP_MATCHES", "REGEXP_LIKE", "REGEXP_COUNT", "REGEXP_SUBSTR",
              "REGEXP_SPLIT_TO_ARRAY", "REGEXP_SPLIT_TO_TABLE", "STRING_TO_ARRAY", "ARRAY_TO_STRING",
              // numbers
              "ABS", "CEIL", "CEILING", "FLOOR", "ROUND", "TRUNC", "SIGN", "MOD", "DIV", "POWER", "SQRT", "CBRT", "EXP",
              "LN", "LOG", "LOG10", "PI", "GCD", "LCM", "WIDTH_BUCKET", "SCALE", "TRIM_SCALE", "RANDOM",
              // the server's version, as a report of the shop's set-up names it
              "VERSION",
              // conversions and conditionals (CAST, COALESCE, NULLIF, GREATEST,
              // LEAST and CASE are the grammar's own)
              "TO_CHAR", "TO_NUMBER", "NUM_NULLS", "NUM_NONNULLS",
              // rows of a series or an array
              "GENERATE_SERIES", "UNNEST", "ARRAY_LENGTH", "CARDINALITY"})
            s.insert(QString::fromLatin1(f));
        return s;
    }();
    return all;
}

// Every session may run these; they write, signal, lock or fill the disk.
const QStringList kLargeObjects = {
    QStringLiteral("lo_creat"),      QStringLiteral("lo_create"), QStringLiteral("lo_from_bytea"),
    QStringLiteral("lo_open"),       QStringLiteral("lo_close"),  QStringLiteral("loread"),
    QStringLiteral("lowrite"),       QStringLiteral("lo_lseek"),  QStringLiteral("lo_lseek64"),
    QStringLiteral("lo_tell"),       QStringLiteral("lo_tell64"), QStringLiteral("lo_truncate"),
    QStringLiteral("lo_truncate64"), QStringLiteral("lo_unlink"), QStringLiteral("lo_get"),
    QStringLiteral("lo_put")};
const QStringList kSignals = {QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_terminate_backend")};
const QStringList kAdvisory = {QStringLiteral("pg_advisory_lock"),
                               QStringLiteral("pg_advisory_lock_shared"),
                               QStringLiteral("pg_advisory_unlock"),
                               QStringLiteral("pg_advisory_unlock_shared"),
                               QStringLiteral("pg_advisory_unlock_all"),
                               QStringLiteral("pg_advisory_xact_lock"),
                               QStringLiteral("pg_advisory_xact_lock_shared"),
                               QStringLiteral("pg_try_advisory_lock"),
                               QStringLiteral("pg_try_advisory_lock_shared"),
                               QStringLiteral("pg_try_advisory_xact_lock"),
                               QStringLiteral("pg_try_advisory_xact_lock_shared")};
const QStringList kMessages = {QStringLiteral("pg_notify"), QStringLiteral("pg_logical_emit_message")};
// Those that run a query given as text, or read a table, a schema, a
// database or an open cursor named by text: what they run is in no plan the
// editor's check reads, and it may call anything the role may. Found by
// calling every function of pg_catalog that takes a text, a name, a table or
// a cursor with a query that fails when it runs (tests/core/
// ServerEditorReachTest.cpp keeps calling them all); their schema-only
// siblings plan the query they are given, and go with them.
const QStringList kRunText = {QStringLiteral("ts_rewrite"),
                              QStringLiteral("ts_stat"),
                              QStringLiteral("query_to_xml"),
                              QStringLiteral("query_to_xmlschema"),
                              QStringLiteral("query_to_xml_and_xmlschema"),
                              QStringLiteral("cursor_to_xml"),
                              QStringLiteral("cursor_to_xmlschema"),
                              QStringLiteral("table_to_xml"),
                              QStringLiteral("table_to_xmlschema"),
                              QStringLiteral("table_to_xml_and_xmlschema"),
                              QStringLiteral("schema_to_xml"),
                              QStringLiteral("schema_to_xmlschema"),
                              QStringLiteral("schema_to_xml_and_xmlschema"),
                              QStringLiteral("database_to_xml"),
                              QStringLiteral("database_to_xmlschema"),
                              QStringLiteral("database_to_xml_and_xmlschema")};
// A session's settings: the memory a statement may take (work_mem), its
// time limit, whether it may write.
const QStringList kSettings = {QStringLiteral("set_config")};

} // namespace

bool editorMayCall(const QString& name) {
    return editorFunctions().contains(name);
}

const QStringList& withdrawnServerFunctions() {
    static const QStringList all = kLargeObjects + kSignals + kAdvisory + kMessages + kRunText + kSettings;
    return all;
}

const QStringList& serverFunctionsTheProgramsKeep() {
    static const QStringList kept = {QStringLiteral("pg_terminate_backend"), QStringLiteral("set_config")};
    return kept;
}

QString sessionTempFileLimit(Connection& c) {
    return scalar(QStringLiteral("SELECT current_setting('temp_file_limit')"), {}, c).toString();
}

QStringList reachableServerFunctions(Connection& c) {
    const QString open =
        scalar(QStringLiteral("SELECT string_agg(DISTINCT p.proname, ',' ORDER BY p.proname) FROM pg_proc p WHERE "
                              "p.pronamespace = 'pg_catalog'::regnamespace AND p.proname = ANY "
                              "(string_to_array(:pList, ',')) AND has_function_privilege(p.oid, 'EXECUTE')"),
               {{":pList", withdrawnServerFunctions().join(QLatin1Char(','))}}, c)
            .toString();
    return open.isEmpty() ? QStringList() : open.split(QLatin1Char(','));
}

QString serverReachText(const QStringList& functions) {
    const auto any = [&](const QStringList& kind) {
        return std::any_of(kind.begin(), kind.end(), [&](const QString& f) { return functions.contains(f); });
    };
    QStringList can;
    if (any(kRunText))
        can << QStringLiteral("выполнять запрос, переданный функции текстом, мимо проверки редактора");
    if (any(kSettings))
        can << QStringLiteral("менять параметры своего сеанса (память запроса, запрет записи)");
    if (any(kLargeObjects))
        can << QStringLiteral("создавать на сервере большие объекты, занимая его диск");
    if (any(kSignals))
        can << QStringLiteral("прерывать и завершать сеансы других пользователей редактора");
    if (any(kAdvisory))
        can << QStringLiteral("занимать рекомендательные блокировки (записи программ они не задерживают)");
    if (any(kMessages))
        can << QStringLiteral("посылать уведомления и писать сообщения в журнал сервера");
    if (can.isEmpty())
        return {};
    return QStringLiteral("Администратор сервера не закрыл редактору функции сервера, открытые всем (%1). Запросы с "
                          "ними отклоняет только проверка самого редактора; сервер позволил бы: %2.")
        .arg(functions.join(QStringLiteral(", ")), can.join(QStringLiteral("; ")));
}

} // namespace lv::db
