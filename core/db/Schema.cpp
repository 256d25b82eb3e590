#include "core/db/Schema.h"

#include "core/db/Query.h"
#include "core/util/Format.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

namespace lv::db::schema {

std::vector<Column> Table::columnsAt(int version) const {
    std::vector<Column> out;
    for (const Column& c : columns) {
        const int from = c.addedAt < 0 ? createdAt : c.addedAt;
        if (from <= version && (c.droppedAt == 0 || c.droppedAt > version))
            out.push_back(c);
    }
    return out;
}

const Column* Table::column(const QString& n) const {
    for (const Column& c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

const Table* table(const QString& name) {
    // Asked for every text a document or an import writes: a lookup by the
    // folded name instead of a walk comparing every table's name.
    static const QHash<QString, const Table*> byName = [] {
        QHash<QString, const Table*> h;
        for (const Table& t : tables())
            h.insert(t.name.toCaseFolded(), &t);
        return h;
    }();
    return byName.value(name.toCaseFolded(), nullptr);
}

const QStringList& keptTables() {
    static const QStringList t = {QStringLiteral("tOstPart"), QStringLiteral("tOstPartVer"), QStringLiteral("tOstTMC")};
    return t;
}

bool keptByTriggers(const QString& table) {
    return keptTables().contains(table, Qt::CaseInsensitive);
}

QString spelledName(const QString& name) {
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> m;
        for (const Table& t : tables()) {
            m.insert(t.name.toLower(), t.name);
            for (const Column& c : t.columns)
                m.insert(c.name.toLower(), c.name);
        }
        return m;
    }();
    return spellings.value(name.toLower(), name);
}

QString spelledColumn(const QString& table, const QString& column) {
    // Folded table name -> folded column name -> the table's spelling; a
    // column the table keeps spells it over one it dropped.
    static const QHash<QString, QHash<QString, QString>> spellings = [] {
        QHash<QString, QHash<QString, QString>> m;
        for (const Table& t : tables()) {
            QHash<QString, QString>& cols = m[t.name.toLower()];
            for (const Column& c : t.columns)
                if (c.droppedAt == 0 || !cols.contains(c.name.toLower()))
                    cols.insert(c.name.toLower(), c.name);
        }
        return m;
    }();
    const auto t = spellings.constFind(table.toLower());
    return t == spellings.constEnd() ? QString() : t->value(column.toLower());
}

QString Index::name() const {
    QStringList parts;
    for (const QString& c : columns)
        parts << (folded.contains(c) ? c + QStringLiteral("_ci") : c);
    return QStringLiteral("ix_%1_%2").arg(table, parts.join(QLatin1Char('_')));
}

QString sqlType(const Column& c, const Connection& on) {
    const Dialect& d = on.dialect();
    QString s;
    switch (c.type) {
    case Type::AutoInc:
        return d.rowIdType();
    case Type::Int:
    case Type::Byte:
    case Type::Logical:
        s = d.integerType();
        break;
    case Type::Float:
        s = d.realType();
        break;
    case Type::DateTime:
    case Type::Text:
    case Type::Memo:
        s = QStringLiteral("TEXT");
        break;
    }
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return s;
}

namespace {
// The engine's word for a table kept out of its log, for a scratch table.
QString scratchWord(const Table& t, const Connection& on) {
    return t.scratch ? on.dialect().scratchTableWord() : QString();
}
// The engine's storage option for a table's fill factor, if any.
QString fillFactorOf(const Table& t, const Connection& on) {
    return t.fillFactor > 0 ? on.dialect().fillFactorOption(t.fillFactor) : QString();
}
} // namespace

std::vector<Check> numberChecks(const Table& t, int version) {
    std::vector<Check> out;
    if (version < kNumberChecksAt || keptByTriggers(t.name))
        return out;
    // A text, a NaN or an infinity is outside any range of numbers, on both
    // engines; NULL stays allowed.
    const QString bound = QString::number(kMaxMoney, 'f', 0);
    for (const Column& c : t.columnsAt(version))
        if (c.type == Type::Float)
            out.push_back({c.name, QStringLiteral("ck_number_") + c.name,
                           QStringLiteral("CHECK (%1 BETWEEN -%2 AND %2)").arg(c.name, bound)});
    return out;
}

QString numberCheckRefusal(const QString& engineText) {
    // The engines name the constraint: "CHECK constraint failed: ck_number_x"
    // on the file, "violates check constraint "ck_number_x"" on a server.
    static const QRegularExpression re(QStringLiteral("ck_number_([A-Za-z_0-9]+)"));
    const QRegularExpressionMatch m = re.match(engineText);
    if (!m.hasMatch())
        return {};
    return QStringLiteral("Число не записано в поле %1: в базе данных хранятся только конечные числа не больше %2 по "
                          "модулю (не \"не число\" и не бесконечность).")
        .arg(m.captured(1), formatFloat(QStringLiteral("#,##0"), kMaxMoney));
}

bool keptByKey(const Table& t, int version, const Connection& on) {
    return !t.key.isEmpty() && version >= kKeyedAt && !on.dialect().keyedTableClause().isEmpty();
}

QString createTableSql(const Table& t, int version, const Connection& on) {
    QStringList cols;
    const std::vector<Check> checks = numberChecks(t, version);
    const bool keyed = keptByKey(t, version, on);
    for (const Column& c : t.columnsAt(version)) {
        // A table kept by its key numbers no rows: its ID stays a column.
        QString col = c.name + QLatin1Char(' ') +
                      (keyed && c.type == Type::AutoInc ? on.dialect().integerType() : sqlType(c, on));
        for (const Check& k : checks)
            if (k.column == c.name)
                col += QStringLiteral(" CONSTRAINT %1 %2").arg(k.name, k.clause);
        cols << col;
    }
    if (keyed)
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(t.key.join(QStringLiteral(", ")));
    const QString word = scratchWord(t, on);
    const QString fill = version >= kFillFactorsAt ? fillFactorOf(t, on) : QString();
    return QStringLiteral("CREATE %1TABLE %2 (%3)%4%5")
        .arg(word.isEmpty() ? QString() : word + QLatin1Char(' '), t.name, cols.join(QStringLiteral(", ")),
             fill.isEmpty() ? QString() : QStringLiteral(" WITH (%1)").arg(fill),
             keyed ? QLatin1Char(' ') + on.dialect().keyedTableClause() : QString());
}

QString fillFactorSql(const Table& t, const Connection& on) {
    const QString fill = fillFactorOf(t, on);
    return fill.isEmpty() ? QString() : QStringLiteral("ALTER TABLE %1 SET (%2)").arg(t.name, fill);
}

QString scratchTableSql(const Table& t, const Connection& on) {
    const QString word = scratchWord(t, on);
    return word.isEmpty() ? QString() : QStringLiteral("ALTER TABLE %1 SET %2").arg(t.name, word);
}

QString addColumnSql(const Table& t, const Column& c, const Connection& on) {
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t.name, c.name, sqlType(c, on));
}

namespace {
// An engine that keeps only so many bytes of a name cuts the rest: two long
// names that begin alike would be one. A long name keeps its start and ends
// in a hash of the whole.
QString indexName(const Index& i, const Connection& on) {
    const QString name = i.name();
    const int most = on.dialect().longestName();
    if (most == 0 || name.toUtf8().size() <= most)
        return name;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return name.left(most - 9) + QLatin1Char('_') + QString::fromLatin1(hash);
}
} // namespace

QString createIndexSql(const Index& i, const Connection& on, int version) {
    const Table* t = table(i.table);
    if (i.unique && t && i.columns == t->key && keptByKey(*t, version, on))
        return dropIndexSql(i, on);
    QStringList cols;
    for (const QString& c : i.columns)
        cols << (i.folded.contains(c) ? on.dialect().ci(c) : c); // as ci() compares it
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(i, on), i.table,
             cols.join(QStringLiteral(", ")));
}

QString dropIndexSql(const Index& i, const Connection& on) {
    return QStringLiteral("DROP INDEX IF EXISTS %1").arg(indexName(i, on));
}

} // namespace lv::db::schema
