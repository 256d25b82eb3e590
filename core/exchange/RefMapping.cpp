/*
 * The Map methods for elements take one path: an ID mapped earlier is answered from memory,
 * otherwise the row is read from the file, sought by name in the local database and inserted when
 * no row there has that name. Answers stay in m_pending until keep() moves them to m_kept or
 * forget() drops them, so the caller has to report the end of its transaction before it starts
 * another. MapTovar and MapKontra call MapGroup, and MapTovar calls MapOKEI, so one call may
 * insert several rows. A refused or failed element leaves by an exception, while a group that
 * fails to insert yields 0.
 */
#include "core/exchange/RefMapping.h"

#include "core/app/Access.h"
#include "core/db/Query.h"
#include "core/exchange/ExchangeFile.h"
#include "core/kinds/Kinds.h"
#include "core/services/Numbering.h"
#include "core/services/Rights.h"

#include <QSqlRecord>

#include <cmath>
#include <set>
#include <vector>

namespace lv::exchange {

namespace {

// These names are used for the file and for the local database alike. They go into the SQL as text
// and are also the keys of the maps of IDs, file rows and insert statements.
const QString kKontra = QStringLiteral("tKontra");
const QString kSklad = QStringLiteral("tSklad");
const QString kProect = QStringLiteral("tProect");
const QString kKassa = QStringLiteral("tKassa");
const QString kOKEI = QStringLiteral("tOKEI");
const QString kTovar = QStringLiteral("tTovar");
const QString kGroupTovar = QStringLiteral("tGroupTovar");
const QString kGroupKontra = QStringLiteral("tGroupKontra");

// What a row of the table is, as a message names it.
QString rowNoun(const QString& table) {
    static const std::map<QString, QString> nouns = {
        {kKontra, QStringLiteral("контрагент")},
        {kSklad, QStringLiteral("склад")},
        {kProect, QStringLiteral("проект")},
        {kKassa, QStringLiteral("касса")},
        {kOKEI, QStringLiteral("единица измерения")},
        {kTovar, QStringLiteral("товар")},
        {kGroupTovar, QStringLiteral("группа товаров")},
        {kGroupKontra, QStringLiteral("группа контрагентов")},
    };
    const auto it = nouns.find(table);
    // A table without a noun here is named by its own name, so a message can still be built for
    // it.
    return it == nouns.end() ? table : it->second;
}

// A name as a message shows it: a long one is shortened.
QString shown(const QString& name) {
    // A name of 40 characters is shown whole; one of 41 becomes its first 40 and an ellipsis. This
    // is for messages, and the stored name is not shortened by it.
    constexpr int kShown = 40;
    return name.size() <= kShown ? name : name.left(kShown) + QStringLiteral("…");
}

} // namespace

RefMapping::RefMapping(db::Connection& file, db::Connection& base, int userId, int defaultKassa)
    : m_file(file), m_base(base), m_defaultKassa(defaultKassa) {
    // The option code is the index, so slot 0 stays unused. The defaults are read once here: a
    // change the user makes later does not reach this object.
    for (int code = 1; code <= 8; ++code)
        m_defaults[code] = GetDefOption(userId, code, base).ID;
}

void RefMapping::keep() {
    // merge() moves the entries over without copying and leaves behind an ID that m_kept already
    // has. The clear() below drops such leftovers.
    for (auto& [table, ids] : m_pending)
        m_kept[table].merge(ids);
    m_pending.clear();
    m_cleaned << m_cleanedPending;
    m_cleanedPending.clear();
}

// The rows behind these IDs went with the rollback, so a later document has to look them up or
// insert them again. The file's tables and the statement texts stay, since a rollback does not
// touch them.
void RefMapping::forget() {
    m_pending.clear();
    m_cleanedPending.clear();
}

std::optional<int> RefMapping::known(const QString& table, int fileId) const {
    // Both maps are searched because a document may refer to rows made earlier in its own
    // transaction as well as to rows of committed ones.
    for (const Map* m : {&m_pending, &m_kept}) {
        const auto t = m->find(table);
        if (t == m->end())
            continue;
        const auto it = t->second.find(fileId);
        if (it != t->second.end())
            return it->second;
    }
    return std::nullopt;
}

int RefMapping::remember(const QString& table, int fileId, int localId) {
    // The ID is handed back so that a caller can store and return it in one expression.
    m_pending[table][fileId] = localId;
    return localId;
}

QVariant RefMapping::FileRow::value(const QString& column) const {
    // The name is folded just as fileRow() folded the keys, and the two must stay alike. A missing
    // column gives a null value, which toInt() turns into 0, so callers need no check of their
    // own.
    const int at = m_table->columns.value(column.toCaseFolded(), -1);
    return at < 0 ? QVariant() : m_values->at(at);
}

std::optional<RefMapping::FileRow> RefMapping::fileRow(const QString& table, int fileId) {
    auto t = m_fileTables.find(table);
    if (t == m_fileTables.end()) {
        // The table is filled in a local object and enters m_fileTables after the last row is
        // read, so an exception midway leaves no half-read table. An empty table is kept too and
        // is not read again.
        FileTable read;
        db::Query q(m_file);
        q.prepare(QStringLiteral("SELECT * FROM %1").arg(table)).exec();
        const QSqlRecord columns = q.record();
        const int size = columns.count();
        for (int i = 0; i < size; ++i)
            read.columns.insert(columns.fieldName(i).toCaseFolded(), i);
        const int idColumn = read.columns.value(QStringLiteral("id"), -1);
        while (q.next()) {
            QVariantList values;
            values.reserve(size);
            for (int i = 0; i < size; ++i)
                values << q.value(i);
            // emplace() does not replace an entry: if an ID occurs twice in the file, the row read
            // first stays.
            read.rows.emplace(q.value(idColumn).toInt(), std::move(values));
        }
        t = m_fileTables.emplace(table, std::move(read)).first;
    }
    const auto row = t->second.rows.find(fileId);
    if (row == t->second.rows.end())
        return std::nullopt;
    // The FileRow points into the two maps. Their elements stay in place when others are added, so
    // the row remains usable while MapGroup() or MapOKEI() loads another table.
    return FileRow(t->second, row->second);
}

// Asked once per reference row of the file: prepared once per run.
int RefMapping::localByName(const QString& table, const QString& name, const QString& extra) {
    // Of several rows with the same name the lowest ID wins, which makes repeated imports choose
    // the same row. The name is bound, while extra is pasted behind the comparison and must bring
    // its own leading space and AND.
    const QVariant id = db::cachedScalar(
        QStringLiteral("SELECT ID FROM %1 WHERE %2=%3%4 ORDER BY ID LIMIT 1")
            .arg(table, db::ci(QStringLiteral("name"), m_base), db::ci(QStringLiteral(":pName"), m_base), extra),
        {{":pName", name}}, m_base);
    return id.isValid() ? id.toInt() : 0;
}

// A file brings its rows of a table with the same columns each time: the
// statement's text is made once per table and column list, and its values
// bound by position.
int RefMapping::insertCopy(const QString& table, const db::ColumnValues& values) {
    QStringList columns;
    QVariantList bound;
    columns.reserve(qsizetype(values.size()));
    bound.reserve(qsizetype(values.size()));
    for (const auto& [column, value] : values) {
        columns << column;
        bound << value;
    }
    InsertText& text = m_insertTexts[table];
    // The order of the columns counts as well as their names: values are bound by position, so the
    // text has to match the list of this very call.
    if (text.sql.isEmpty() || text.columns != columns) {
        // Column names cannot be bound as values and enter the statement as text, hence the check.
        // It runs before the entry is changed, so a refused name leaves the earlier text usable.
        for (const QString& c : columns)
            if (!db::isPlainIdentifier(c))
                throw MappingError(QStringLiteral("Недопустимое имя столбца: %1").arg(c));
        text.columns = columns;
        // The first placeholder is fixed and the rest are repeated: three columns give "?" and ",
        // ?" twice, so VALUES (?, ?, ?). At least one column is expected, and texts() provides it
        // by adding the name.
        text.sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3) RETURNING ID")
                .arg(table, columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(columns.size() - 1));
    }
    try {
        db::CachedQuery q(text.sql, m_base);
        q->execValues(bound);
        if (!q->next())
            throw MappingError(QStringLiteral("Строка не добавлена в таблицу %1").arg(table));
        return q->value(0).toInt();
    } catch (const db::DbError& e) {
        // A database error becomes a MappingError, the kind that stops the import. insertGroup()
        // treats the same error more mildly and goes on without the group.
        throw MappingError(e.text());
    }
}

QString RefMapping::nameOf(const QString& table, int fileId, const FileRow& row) {
    // The name is trimmed for the emptiness test alone. What is returned, searched for and stored
    // is the text as columnText() gives it, with any outer spaces it left.
    const FileText name = columnText(table, QStringLiteral("name"), row.value(QStringLiteral("name")));
    // A row without a name can be neither found nor made: no card is saved
    // without one.
    if (name.text.trimmed().isEmpty())
        throw RefusedRow(
            QStringLiteral("В файле обмена не указано наименование: %1 (ID %2)").arg(rowNoun(table)).arg(fileId));
    return name.text;
}

db::ColumnValues RefMapping::texts(const QString& table, const QString& name, const FileRow& row,
                                   std::initializer_list<const char*> columns) {
    db::ColumnValues v;
    bool changed = false;
    for (const char* c : columns) {
        const QString column = QString::fromLatin1(c);
        const FileText t = columnText(table, column, row.value(column));
        changed = changed || t.changed;
        v.emplace_back(column, t.text);
    }
    // The name passed in is already the adjusted one, so whether it was changed has to be asked of
    // the file's value again. However many texts of a row changed, it gets one entry in the list.
    changed = changed || columnText(table, QStringLiteral("name"), row.value(QStringLiteral("name"))).changed;
    if (changed)
        m_cleanedPending << QStringLiteral("%1 «%2»").arg(rowNoun(table), shown(name));
    // The name goes last, behind the columns in the order asked for. MapGroup() relies on that
    // when it takes the first value as the comment.
    v.emplace_back(QStringLiteral("name"), name);
    return v;
}

int RefMapping::MapKontra(int mode, int fileId) {
    // Any mode other than Sale takes the receipt default. An ID of 0 gets it at once, where the
    // other Map methods look 0 up like any other ID.
    const int fallback = m_defaults[mode == Sale ? defopt::KontraRaschod : defopt::KontraPrichod];
    if (fileId == 0)
        return fallback;
    if (const auto k = known(kKontra, fileId))
        return *k;
    const auto row = fileRow(kKontra, fileId);
    // The default depends on the mode: it is never remembered for the ID.
    if (!row)
        return fallback;
    const QString name = nameOf(kKontra, fileId, *row);
    if (const int found = localByName(kKontra, name))
        return remember(kKontra, fileId, found);
    // The code is taken inside the caller's transaction, which holds the
    // write lock: no other workstation takes it meanwhile.
    const int kod = GetNewKod(spr::Kontra, m_base);
    const int group = MapGroup(spr::Kontra, row->value(QStringLiteral("ParentID")).toInt());
    db::ColumnValues v = texts(kKontra, name, *row, {"fulName", "INN", "KPP", "adres", "koment", "phone", "RealADR"});
    // Elements with groups are stored with typefields 1; insertGroup() writes 0 for the groups
    // themselves.
    v.emplace_back(QStringLiteral("typefields"), 1);
    v.emplace_back(QStringLiteral("ParentID"), group);
    v.emplace_back(QStringLiteral("kod"), kod);
    return remember(kKontra, fileId, insertCopy(kKontra, v));
}

int RefMapping::MapSklad(int mode, int fileId) {
    const int fallback = m_defaults[mode == Sale ? defopt::SkladRaschod : defopt::SkladPrichod];
    if (const auto k = known(kSklad, fileId))
        return *k;
    const auto row = fileRow(kSklad, fileId);
    // As with counterparties, the default is returned without being remembered, because the same
    // ID may be asked for in the other mode.
    if (!row)
        return fallback;
    const QString name = nameOf(kSklad, fileId, *row);
    if (const int found = localByName(kSklad, name))
        return remember(kSklad, fileId, found);
    db::ColumnValues v = texts(kSklad, name, *row, {"zavsklad", "koment"});
    v.emplace_back(QStringLiteral("ModeNalog"), row->value(QStringLiteral("ModeNalog")).toInt());
    v.emplace_back(QStringLiteral("kod"), GetNewKod(spr::Sklad, m_base));
    return remember(kSklad, fileId, insertCopy(kSklad, v));
}

int RefMapping::MapProect(int mode, int fileId) {
    const int fallback = m_defaults[mode == Sale ? defopt::ProectRaschod : defopt::ProectPrichod];
    if (const auto k = known(kProect, fileId))
        return *k;
    const auto row = fileRow(kProect, fileId);
    if (!row)
        return fallback;
    const QString name = nameOf(kProect, fileId, *row);
    if (const int found = localByName(kProect, name))
        return remember(kProect, fileId, found);
    // Projects are inserted without a code, so GetNewKod() is not called here.
    return remember(kProect, fileId, insertCopy(kProect, texts(kProect, name, *row, {"koment"})));
}

int RefMapping::MapKassa(int fileId) {
    if (const auto k = known(kKassa, fileId))
        return *k;
    const auto row = fileRow(kKassa, fileId);
    if (!row)
        return m_defaultKassa;
    const QString name = nameOf(kKassa, fileId, *row);
    if (const int found = localByName(kKassa, name))
        return remember(kKassa, fileId, found);
    return remember(kKassa, fileId, insertCopy(kKassa, texts(kKassa, name, *row, {"numkassa", "koment"})));
}

int RefMapping::MapOKEI(int fileId) {
    if (const auto k = known(kOKEI, fileId))
        return *k;
    const auto row = fileRow(kOKEI, fileId);
    // Units have no user default: 0 is returned, and MapTovar() stores it as the unit's ID.
    if (!row)
        return 0;
    const QString name = nameOf(kOKEI, fileId, *row);
    if (const int found = localByName(kOKEI, name))
        return remember(kOKEI, fileId, found);
    db::ColumnValues v = texts(kOKEI, name, *row, {"fulname"});
    v.emplace_back(QStringLiteral("kod"), GetNewKod(spr::OKEI, m_base));
    return remember(kOKEI, fileId, insertCopy(kOKEI, v));
}

int RefMapping::propertyValue(int number, const QString& name) {
    if (name.trimmed().isEmpty())
        return 0;
    // The number is part of the statement's text and the name is bound, so the same value name
    // under another property is not matched.
    return localByName(QStringLiteral("tSVTovar"), name, QStringLiteral(" AND num_sv=%1").arg(number));
}

int RefMapping::MapTovar(int fileId) {
    if (const auto k = known(kTovar, fileId))
        return *k;
    const auto row = fileRow(kTovar, fileId);
    if (!row)
        return 0;
    const QString name = nameOf(kTovar, fileId, *row);
    // Goods found by name are mapped before the right is checked: a user who may not create goods
    // can still import documents whose goods all exist here.
    if (const int found = localByName(kTovar, name))
        return remember(kTovar, fileId, found);
    // New goods are made as the goods card makes them: by whom it lets.
    if (!mayDo(Guarded::ImportGoods))
        throw RefusedRow(restrictedText() + QStringLiteral("\rТовара «%1» нет в справочнике, создавать товары вам "
                                                           "запрещено.")
                                                .arg(shown(name)));
    // Numbers no goods card holds are no goods of this database either.
    const auto number = [&](const char* column, double fallback) {
        const QVariant v = row->value(QString::fromLatin1(column));
        // A null takes the fallback, 1 for koef_ei and 0 for ndsStavka, and counts as valid. Text
        // that does not convert leaves ok false and the row is refused.
        bool ok = v.isNull();
        const double d = ok ? fallback : v.toDouble(&ok);
        // NaN compares false with both limits, so isfinite() is what catches it. The limits
        // themselves pass: 0 and 1000000 are accepted, -1 is not.
        if (!ok || !std::isfinite(d) || d < 0 || d > 1e6)
            throw RefusedRow(QStringLiteral("Недопустимое числовое значение!\rТовар «%1» (ID %2 в файле обмена)")
                                 .arg(shown(name))
                                 .arg(fileId));
        return d;
    };
    const double koef = number("koef_ei", 1.0);
    const double nds = number("ndsStavka", 0.0);
    // Codes, groups and units come after the checks above, so a row refused by them has inserted
    // nothing.
    const int kod = GetNewKod(spr::Tovar, m_base);
    const int group = MapGroup(spr::Tovar, row->value(QStringLiteral("ParentID")).toInt());
    const int basUnit = MapOKEI(row->value(QStringLiteral("id_bas_ei")).toInt());
    const int osnUnit = MapOKEI(row->value(QStringLiteral("id_osn_ei")).toInt());
    db::ColumnValues v = texts(kTovar, name, *row,
                               {"artikul", "shtrich", "koment", "prorisv", "note_work", "psNum", "sklMesto", "name_sv1",
                                "name_sv2", "name_sv3"});
    v.emplace_back(QStringLiteral("vid_nom"), row->value(QStringLiteral("vid_nom")).toInt());
    v.emplace_back(QStringLiteral("kasOtdel"), row->value(QStringLiteral("kasOtdel")).toInt());
    v.emplace_back(QStringLiteral("koef_ei"), koef);
    v.emplace_back(QStringLiteral("ndsStavka"), nds);
    v.emplace_back(QStringLiteral("typefields"), 1);
    v.emplace_back(QStringLiteral("ParentID"), group);
    v.emplace_back(QStringLiteral("kod"), kod);
    v.emplace_back(QStringLiteral("id_bas_ei"), basUnit);
    v.emplace_back(QStringLiteral("id_osn_ei"), osnUnit);
    // The file's property values are another database's IDs: this
    // database's value of the same name stands for each.
    static const QString names[3] = {QStringLiteral("name_sv1"), QStringLiteral("name_sv2"),
                                     QStringLiteral("name_sv3")};
    static const QString ids[3] = {QStringLiteral("id_sv1"), QStringLiteral("id_sv2"), QStringLiteral("id_sv3")};
    // Index 0 is property 1, hence i + 1. The name passes through columnText() so that the search
    // uses the same text that is stored in name_sv1 to name_sv3. A value unknown here is stored as
    // ID 0 beside its name.
    for (int i = 0; i < 3; ++i)
        v.emplace_back(ids[i], propertyValue(i + 1, columnText(kTovar, names[i], row->value(names[i])).text));
    return remember(kTovar, fileId, insertCopy(kTovar, v));
}

int RefMapping::MapGroup(int kind, int fileId) {
    if (kind != spr::Tovar && kind != spr::Kontra)
        return 0;
    const QString& table = kind == spr::Tovar ? kGroupTovar : kGroupKontra;
    // The file's chain is walked upwards, from the group to the first one
    // known here (by an earlier mapping or by name) or to the top, and then
    // made from the top down. A walk, not a recursion: a chain of any length
    // ends, and one that comes back to a group it passed is refused.
    struct Link {
        int fileId;
        QString name;
        QString koment;
    };
    std::vector<Link> chain;
    std::set<int> passed;
    int local = 0; // the local group the chain hangs from; 0 the top
    for (int id = fileId;;) {
        if (const auto k = known(table, id)) {
            local = *k;
            break;
        }
        const auto row = fileRow(table, id);
        // No such group (an element outside any group), or an ancestor the
        // file does not hold: the chain cannot be placed.
        if (!row)
            return 0;
        const QString name = nameOf(table, id, *row);
        // The set lasts for one call. With 5 under 9 and 9 under 5, the second visit to 5 fails to
        // insert and the row is refused, before any group of the chain is created.
        if (!passed.insert(id).second)
            throw RefusedRow(
                QStringLiteral("В файле обмена %1 «%2» входит сама в себя!").arg(rowNoun(table), shown(name)));
        // The name alone decides, wherever the group stands in the local tree. The walk ends here,
        // and the file's groups above it are ignored.
        if (const int found = localByName(table, name)) {
            local = remember(table, id, found);
            break;
        }
        const db::ColumnValues t = texts(table, name, *row, {"koment"});
        chain.push_back({id, name, t.front().second.toString()});
        int parent = 0;
        // Parent1 to Parent4 hold the path from the top down, so the last filled one is the direct
        // parent. With 5, 9, 0, 0 the loop passes slots 4 and 3 and stops at 9.
        for (int i = 4; i >= 1 && parent <= 0; --i)
            parent = row->value(QStringLiteral("Parent%1").arg(i)).toInt();
        if (parent <= 0)
            break;
        id = parent;
    }
    // The chain was collected from the bottom up; going backwards makes each parent before its
    // child, whose row needs the parent's local ID.
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        int ancestors[4] = {0, 0, 0, 0};
        if (local > 0) {
            const auto row = db::firstRow(
                QStringLiteral("SELECT Parent1, Parent2, Parent3, Parent4 FROM %1 WHERE ID=%2").arg(table).arg(local),
                {}, m_base);
            if (!row)
                return 0;
            int slot = -1;
            for (int i = 0; i < 4; ++i) {
                ancestors[i] = row->value(i).toInt();
                // The new group's path is its parent's path plus the parent. If local is 30 and
                // its path is 7, 0, 0, 0, the first free slot is index 1 and the new path is 7,
                // 30, 0, 0.
                if (slot < 0 && ancestors[i] == 0)
                    slot = i;
            }
            // Below a fifth-level group nothing more is made: the group
            // itself takes the elements.
            if (slot < 0) {
                // local does not change here, so deeper links of the chain end in the same group,
                // and each of their file IDs is remembered for it.
                local = remember(table, link->fileId, local);
                continue;
            }
            ancestors[slot] = local;
        }
        local = remember(table, link->fileId, insertGroup(table, kind, ancestors, link->name, link->koment));
        if (local <= 0)
            return 0;
    }
    return local;
}

int RefMapping::insertGroup(const QString& table, int kind, const int (&ancestors)[4], const QString& name,
                            const QString& koment) {
    try {
        // GetNewGroupKod() is called inside the try as well, so a database error while taking the
        // code is counted like a failed insert.
        return static_cast<int>(db::insertRow(table,
                                              {{"typefields", 0},
                                               {"Parent1", ancestors[0]},
                                               {"Parent2", ancestors[1]},
                                               {"Parent3", ancestors[2]},
                                               {"Parent4", ancestors[3]},
                                               {"kod", GetNewGroupKod(kind, m_base)},
                                               {"name", name},
                                               {"koment", koment}},
                                              m_base));
    } catch (const db::DbError&) {
        // The element is stored outside any group; the run says so.
        ++m_failedGroups;
        return 0;
    }
}

} // namespace lv::exchange
