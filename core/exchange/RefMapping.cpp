#include "core/exchange/RefMapping.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Numbering.h"
#include "core/services/Rights.h"

namespace lv::exchange {

namespace {

const QString kKontra = QStringLiteral("tKontra");
const QString kSklad = QStringLiteral("tSklad");
const QString kProect = QStringLiteral("tProect");
const QString kKassa = QStringLiteral("tKassa");
const QString kOKEI = QStringLiteral("tOKEI");
const QString kTovar = QStringLiteral("tTovar");
const QString kGroupTovar = QStringLiteral("tGroupTovar");
const QString kGroupKontra = QStringLiteral("tGroupKontra");

// The file row's values of these columns, each under its own name.
db::ColumnValues copied(const QSqlRecord& r, std::initializer_list<const char*> columns) {
    db::ColumnValues v;
    for (const char* c : columns) {
        const QString name = QString::fromLatin1(c);
        v.emplace_back(name, r.value(name));
    }
    return v;
}

} // namespace

RefMapping::RefMapping(db::Connection& file, db::Connection& base, int userId, int defaultKassa)
    : m_file(file), m_base(base), m_defaultKassa(defaultKassa) {
    for (int code = 1; code <= 8; ++code)
        m_defaults[code] = GetDefOption(userId, code, base).ID;
}

void RefMapping::keep() {
    for (auto& [table, ids] : m_pending)
        m_kept[table].merge(ids);
    m_pending.clear();
}

void RefMapping::forget() {
    m_pending.clear();
}

std::optional<int> RefMapping::known(const QString& table, int fileId) const {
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
    m_pending[table][fileId] = localId;
    return localId;
}

std::optional<QSqlRecord> RefMapping::fileRow(const QString& table, int fileId) {
    auto t = m_fileTables.find(table);
    if (t == m_fileTables.end()) {
        FileTable read;
        db::Query q(m_file);
        q.raw().setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM %1").arg(table)).exec();
        read.columns = q.raw().record();
        const int idColumn = read.columns.indexOf(QStringLiteral("ID"));
        const int size = read.columns.count();
        while (q.next()) {
            QVariantList values;
            values.reserve(size);
            for (int i = 0; i < size; ++i)
                values << q.value(i);
            read.rows.emplace(q.value(idColumn).toInt(), std::move(values));
        }
        t = m_fileTables.emplace(table, std::move(read)).first;
    }
    const auto row = t->second.rows.find(fileId);
    if (row == t->second.rows.end())
        return std::nullopt;
    QSqlRecord r = t->second.columns;
    for (int i = 0; i < row->second.size(); ++i)
        r.setValue(i, row->second.at(i));
    return r;
}

// Asked once per reference row of the file: prepared once per run.
int RefMapping::localByName(const QString& table, const QString& name, const QString& extra) {
    const QVariant id = db::cachedScalar(QStringLiteral("SELECT ID FROM %1 WHERE %2=:pName%3 ORDER BY ID LIMIT 1")
                                             .arg(table, db::ci(QStringLiteral("name")), extra),
                                         {{":pName", name}}, m_base);
    return id.isValid() ? id.toInt() : 0;
}

int RefMapping::insertCopy(const QString& table, const db::ColumnValues& values) {
    try {
        return static_cast<int>(db::insertRow(table, values, m_base));
    } catch (const db::DbError& e) {
        throw MappingError(e.text());
    }
}

int RefMapping::MapKontra(int mode, int fileId) {
    const int fallback = m_defaults[mode == Sale ? defopt::KontraRaschod : defopt::KontraPrichod];
    if (fileId == 0)
        return fallback;
    if (const auto k = known(kKontra, fileId))
        return *k;
    const auto row = fileRow(kKontra, fileId);
    if (!row)
        return remember(kKontra, fileId, fallback);
    if (const int found = localByName(kKontra, row->value(QStringLiteral("name")).toString()))
        return remember(kKontra, fileId, found);
    // The code is taken inside the caller's transaction, which holds the
    // write lock: no other workstation takes it meanwhile.
    const int kod = GetNewKod(spr::Kontra, m_base);
    const int group = MapGroup(spr::Kontra, row->value(QStringLiteral("ParentID")).toInt());
    db::ColumnValues v = copied(*row, {"name", "fulName", "INN", "KPP", "adres", "koment", "phone", "RealADR"});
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
    if (!row)
        return remember(kSklad, fileId, fallback);
    if (const int found = localByName(kSklad, row->value(QStringLiteral("name")).toString()))
        return remember(kSklad, fileId, found);
    db::ColumnValues v = copied(*row, {"name", "zavsklad", "ModeNalog", "koment"});
    v.emplace_back(QStringLiteral("kod"), GetNewKod(spr::Sklad, m_base));
    return remember(kSklad, fileId, insertCopy(kSklad, v));
}

int RefMapping::MapProect(int mode, int fileId) {
    const int fallback = m_defaults[mode == Sale ? defopt::ProectRaschod : defopt::ProectPrichod];
    if (const auto k = known(kProect, fileId))
        return *k;
    const auto row = fileRow(kProect, fileId);
    if (!row)
        return remember(kProect, fileId, fallback);
    if (const int found = localByName(kProect, row->value(QStringLiteral("name")).toString()))
        return remember(kProect, fileId, found);
    return remember(kProect, fileId, insertCopy(kProect, copied(*row, {"name", "koment"})));
}

int RefMapping::MapKassa(int fileId) {
    if (const auto k = known(kKassa, fileId))
        return *k;
    const auto row = fileRow(kKassa, fileId);
    if (!row)
        return remember(kKassa, fileId, m_defaultKassa);
    if (const int found = localByName(kKassa, row->value(QStringLiteral("name")).toString()))
        return remember(kKassa, fileId, found);
    return remember(kKassa, fileId, insertCopy(kKassa, copied(*row, {"numkassa", "name", "koment"})));
}

int RefMapping::MapOKEI(int fileId) {
    if (const auto k = known(kOKEI, fileId))
        return *k;
    const auto row = fileRow(kOKEI, fileId);
    if (!row)
        return remember(kOKEI, fileId, 0);
    if (const int found = localByName(kOKEI, row->value(QStringLiteral("name")).toString()))
        return remember(kOKEI, fileId, found);
    db::ColumnValues v = copied(*row, {"name", "fulname"});
    v.emplace_back(QStringLiteral("kod"), GetNewKod(spr::OKEI, m_base));
    return remember(kOKEI, fileId, insertCopy(kOKEI, v));
}

int RefMapping::propertyValue(int number, const QString& name) {
    if (name.trimmed().isEmpty())
        return 0;
    return localByName(QStringLiteral("tSVTovar"), name, QStringLiteral(" AND num_sv=%1").arg(number));
}

int RefMapping::MapTovar(int fileId) {
    if (const auto k = known(kTovar, fileId))
        return *k;
    const auto row = fileRow(kTovar, fileId);
    if (!row)
        return remember(kTovar, fileId, 0);
    if (const int found = localByName(kTovar, row->value(QStringLiteral("name")).toString()))
        return remember(kTovar, fileId, found);
    const int kod = GetNewKod(spr::Tovar, m_base);
    const int group = MapGroup(spr::Tovar, row->value(QStringLiteral("ParentID")).toInt());
    const int basUnit = MapOKEI(row->value(QStringLiteral("id_bas_ei")).toInt());
    const int osnUnit = MapOKEI(row->value(QStringLiteral("id_osn_ei")).toInt());
    db::ColumnValues v =
        copied(*row, {"artikul", "shtrich", "name", "vid_nom", "koef_ei", "ndsStavka", "koment", "prorisv", "note_work",
                      "psNum", "kasOtdel", "sklMesto", "name_sv1", "name_sv2", "name_sv3"});
    v.emplace_back(QStringLiteral("typefields"), 1);
    v.emplace_back(QStringLiteral("ParentID"), group);
    v.emplace_back(QStringLiteral("kod"), kod);
    v.emplace_back(QStringLiteral("id_bas_ei"), basUnit);
    v.emplace_back(QStringLiteral("id_osn_ei"), osnUnit);
    // The file's property values are another database's IDs: this
    // database's value of the same name stands for each.
    for (int i = 1; i <= 3; ++i)
        v.emplace_back(QStringLiteral("id_sv%1").arg(i),
                       propertyValue(i, row->value(QStringLiteral("name_sv%1").arg(i)).toString()));
    return remember(kTovar, fileId, insertCopy(kTovar, v));
}

int RefMapping::MapGroup(int kind, int fileId) {
    const QString& table = kind == spr::Tovar ? kGroupTovar : kGroupKontra;
    if (kind != spr::Tovar && kind != spr::Kontra)
        return 0;
    if (const auto k = known(table, fileId))
        return *k;
    const auto row = fileRow(table, fileId);
    if (!row)
        return 0;
    const QString name = row->value(QStringLiteral("name")).toString();
    const QString koment = row->value(QStringLiteral("koment")).toString();
    if (const int found = localByName(table, name))
        return remember(table, fileId, found);
    int fileParent = 0;
    for (int i = 4; i >= 1 && fileParent <= 0; --i)
        fileParent = row->value(QStringLiteral("Parent%1").arg(i)).toInt();
    if (fileParent <= 0) {
        const int top[4] = {0, 0, 0, 0};
        return remember(table, fileId, insertGroup(table, kind, top, name, koment));
    }
    // The chain is made from the top down: the parent first.
    const int parent = MapGroup(kind, fileParent);
    const auto local = parent > 0 ? db::firstRow(QStringLiteral("SELECT Parent1, Parent2, Parent3, Parent4 FROM %1 "
                                                                "WHERE ID=%2")
                                                     .arg(table)
                                                     .arg(parent),
                                                 {}, m_base)
                                  : std::nullopt;
    if (!local)
        return 0;
    int ancestors[4];
    int slot = -1;
    for (int i = 0; i < 4; ++i) {
        ancestors[i] = local->value(i).toInt();
        if (slot < 0 && ancestors[i] == 0)
            slot = i;
    }
    // Below a fifth-level group nothing more is made: the group itself
    // takes the elements.
    if (slot < 0)
        return remember(table, fileId, parent);
    ancestors[slot] = parent;
    return remember(table, fileId, insertGroup(table, kind, ancestors, name, koment));
}

int RefMapping::insertGroup(const QString& table, int kind, const int (&ancestors)[4], const QString& name,
                            const QString& koment) {
    try {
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
