/*
 * Decides whether a reference element may be deleted and, if so, deletes it with the rows that
 * belong to it. A fixed table describes each deletable kind, and the places that may refer to an
 * element come from matching its column names against the current schema. Deletion runs through
 * that description in one transaction: lock check, existence, reference count, then the deletes
 * and the log entry. The outcome goes back as a value, which the message functions turn into the
 * refusal text.
 */
#include "refbooks/ElementRefs.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/services/EventLog.h"
#include "core/services/Locks.h"
#include "core/services/Rights.h"
#include "shell/Dispatch.h"

#include <map>

namespace lv::refbooks {

namespace {

using namespace shell;

// What deletion needs to know about one kind. The same names drive both the search for references
// and the cleanup, so a column missing here is neither counted nor protected.
struct KindInfo {
    QString table;
    QStringList columns; // names of the columns that hold an element of the kind
    // Rows deleted together with the element.
    struct Owned {
        // `condition` is appended directly after the closed WHERE parenthesis, so a non-empty one
        // must begin with " AND ". RefPlace::condition differs: there countReferences adds the
        // AND.
        QString table, column, condition;
    };
    std::vector<Owned> owned;
    std::vector<int> defaults; // user-default codes naming an element of the kind
};

const std::map<int, KindInfo>& kinds() {
    static const std::map<int, KindInfo> k = {
        {spr::Sklad,
         {"tSklad",
          {"id_sklad", "id_sklad_Out", "id_sklad_In", "id_sklad_gp"},
          {},
          {defopt::SkladPrichod, defopt::SkladRaschod}}},
        {spr::OKEI, {"tOKEI", {"id_bas_ei", "id_osn_ei", "id_okei"}, {}, {}}},
        {spr::Proect, {"tProect", {"id_proect", "id_proj_doc"}, {}, {defopt::ProectPrichod, defopt::ProectRaschod}}},
        {spr::User,
         {"tUser",
          {"id_user", "id_user_creater", "id_user_doc", "user_create", "user_close"},
          {{"tDefOptions", "Id_user", ""}},
          {}}},
        {spr::Tovar,
         {"tTovar",
          {"id_tovar", "id_product_bas", "id_mat_old", "id_mat_new"},
          {{"tCena", "Id_Tovar", ""},
           {"tPRMProdTab", "id_product_bas", ""},
           {"tListCeniks", "id_tovar", " AND (COALESCE(vid_tov,0)=0)"}},
          {}}},
        {spr::Kontra,
         {"tKontra",
          {"id_kontra", "id_ka", "idKA"},
          {{"tBankRS", "id_ka", ""}},
          {defopt::KontraPrichod, defopt::KontraRaschod}}},
        {spr::Bank, {"tBank", {"id_bank", "id_bank_kor"}, {}, {}}},
        {spr::Kassa, {"tKassa", {"id_kassa"}, {}, {}}},
        {spr::Sezon, {"tSezon", {"id_sezon"}, {{"tSezonList", "id_sezon", ""}}, {}}},
        {spr::SVTovar, {"tSVTovar", {"id_sv1", "id_sv2", "id_sv3"}, {}, {}}},
    };
    return k;
}

// Null for a kind outside the table; otherwise the pointer stays valid, since the map is static
// and constant.
const KindInfo* infoOf(int kind) {
    auto it = kinds().find(kind);
    return it == kinds().end() ? nullptr : &it->second;
}

// Tables whose rows say nothing about an element being in use: scratch and
// working copies (emptied by an exclusive start), the event log, sessions and
// locks.
bool isScratchTable(const QString& t) {
    // The suffix test is case-sensitive while the list is not. tTmpSELECT needs its own entry
    // because it doesn't end in "TMP".
    static const QStringList skip = {"tTmpSELECT", "tListActionUsers", "tWorkUser", "tBlockingSprDoc"};
    return t.endsWith(QLatin1String("TMP")) || skip.contains(t, Qt::CaseInsensitive);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Owned columns are left out of the references, since otherwise an element's own prices or bank
// accounts would block its deletion. The match ignores the owned condition.
bool isOwned(const KindInfo& k, const QString& table, const QString& column) {
    for (const auto& o : k.owned)
        if (sameName(o.table, table) && sameName(o.column, column))
            return true;
    return false;
}

} // namespace

QString elementTable(int kind) {
    const KindInfo* k = infoOf(kind);
    return k ? k->table : QString();
}

std::vector<RefPlace> referencePlaces(int kind) {
    std::vector<RefPlace> places;
    const KindInfo* k = infoOf(kind);
    if (!k)
        return places;
    namespace s = db::schema;
    for (const s::Table& t : s::tables()) {
        // Tables dropped or not yet created at the current schema version are skipped, because
        // counting in them would query a table that does not exist.
        if (t.droppedAt != 0 || t.createdAt > s::kVersion || isScratchTable(t.name))
            continue;
        const std::vector<s::Column> cols = t.columnsAt(s::kVersion);
        // Found in a pass of its own, because vid_tov may come after id_tovar in the column order.
        bool hasVidTov = false;
        for (const s::Column& col : cols)
            hasVidTov = hasVidTov || sameName(col.name, QStringLiteral("vid_tov"));
        for (const s::Column& col : cols) {
            if (!k->columns.contains(col.name, Qt::CaseInsensitive) || isOwned(*k, t.name, col.name))
                continue;
            RefPlace p{t.name, col.name, {}};
            // Sale-like lines name a made product (a production-order line)
            // by the same column when vid_tov is 1.
            if (kind == spr::Tovar && hasVidTov && sameName(col.name, QStringLiteral("id_tovar")))
                p.condition = QStringLiteral("(COALESCE(vid_tov,0)=0)");
            places.push_back(p);
        }
    }
    // Id_def_Element holds elements of several kinds, told apart by Kod_Element. Without the code
    // list, a default warehouse 5 would count as a reference to project 5.
    if (!k->defaults.empty()) {
        QStringList codes;
        for (int d : k->defaults)
            codes << QString::number(d);
        places.push_back({QStringLiteral("tDefOptions"), QStringLiteral("Id_def_Element"),
                          QStringLiteral("(Kod_Element IN (") + codes.join(QLatin1Char(',')) + QStringLiteral("))")});
    }
    return places;
}

// Sums one COUNT per place, so a row that names the element in two columns counts twice: a row
// with both id_sklad_Out and id_sklad_In equal to 5 adds 2 for warehouse 5.
int countReferences(int kind, int id, db::Connection& c) {
    int count = 0;
    for (const RefPlace& p : referencePlaces(kind)) {
        QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + p.table + QStringLiteral(" WHERE (") + p.column +
                      QLatin1Char('=') + QString::number(id) + QLatin1Char(')');
        if (!p.condition.isEmpty())
            sql += QStringLiteral(" AND ") + p.condition;
        count += db::scalar(sql, {}, c).toInt();
    }
    return count;
}

ElementDeletion deleteElement(int kind, int id, db::Connection& c) {
    const KindInfo* k = infoOf(kind);
    if (!k)
        return {ElementDeletion::Missing, 0};
    if (kind == spr::User && !mayDo(Guarded::Users))
        return {ElementDeletion::Restricted, 0};
    const QString sid = QString::number(id);
    // Every return before the commit below leaves the data unchanged, as the refusals all come
    // before the first DELETE.
    db::Transaction tr(c);
    if (IsBlocked(lock::Reference, kind, id, c))
        return {ElementDeletion::Locked, 0};
    // Only these two kinds have `kod` read, and their log entry carries it in place of the ID.
    const bool grouped = kind == spr::Tovar || kind == spr::Kontra;
    db::Query row(QStringLiteral("SELECT name") + (grouped ? QStringLiteral(", kod") : QString()) +
                      QStringLiteral(" FROM ") + k->table + QStringLiteral(" WHERE ID=") + sid,
                  c);
    row.exec();
    if (!row.next())
        return {ElementDeletion::Missing, 0};
    // Name and code are taken now because the log entry is written after the row is gone.
    const QString name = row.toString("name");
    const int kod = grouped ? row.toInt("kod") : 0;
    row.finish();

    // Counted before the current-user test so that this refusal can report the number too. Users
    // are refused their own account even with 0 references.
    const int refs = countReferences(kind, id, c);
    if (kind == spr::User && id == gUser.ID)
        return {ElementDeletion::CurrentUser, refs};
    if (refs > 0)
        return {ElementDeletion::Referenced, refs};

    // These rows were not counted as references, so they must go with the element or they would
    // keep an ID that no longer exists. For counterparty 7 this runs DELETE FROM tBankRS WHERE
    // (id_ka=7).
    for (const auto& o : k->owned)
        db::exec(QStringLiteral("DELETE FROM ") + o.table + QStringLiteral(" WHERE (") + o.column + QLatin1Char('=') +
                     sid + QLatin1Char(')') + o.condition,
                 {}, c);
    db::exec(QStringLiteral("DELETE FROM ") + k->table + QStringLiteral(" WHERE ID=") + sid, {}, c);
    // Logged through the same connection before the commit, so the entry and the deletion take
    // effect together. Property values are deleted without an entry.
    if (grouped)
        LogAction(action::elementDeleted(kind), kod, QStringLiteral("Элемент справочника УДАЛЕН"), name, c);
    else if (kind != spr::SVTovar)
        LogAction(action::elementDeleted(kind), id, QStringLiteral("Удален элемент справочника: ") + name, {}, c);
    tr.commit();
    return {ElementDeletion::Deleted, 0};
}

QString referencesMessage(int count) {
    return refusalWithCount(QStringLiteral("Имеются ссылки на элемент!\rУдаление запрещено!"),
                            QStringLiteral("Ссылок на элемент: "), count);
}

// With a count of 3 the result is the text, a carriage return, the caption and "3"; with 0 or less
// the text comes back unchanged.
QString refusalWithCount(const QString& text, const QString& countCaption, int count) {
    return count > 0 ? text + QLatin1Char('\r') + countCaption + QString::number(count) : text;
}

QString deletionMessage(const ElementDeletion& d) {
    switch (d.outcome) {
    case ElementDeletion::Restricted:
        return restrictedText();
    case ElementDeletion::Locked:
        return QStringLiteral("Элемент справочника используется!\rУдаление запрещено!");
    // Both outcomes share one text; for the current user without references the count line is
    // simply absent.
    case ElementDeletion::Referenced:
    case ElementDeletion::CurrentUser:
        return referencesMessage(d.references);
    case ElementDeletion::Missing:
    case ElementDeletion::Deleted:
        return {};
    }
    return {};
}

} // namespace lv::refbooks
