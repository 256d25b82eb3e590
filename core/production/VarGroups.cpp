/*
 * Reads and writes the variable groups of both kinds and hands query texts to the editors that
 * show them. VarGroup holds one opened group: create() ends in open(), open() goes through view()
 * and then tries for the lock, and the result decides whether rename() may write. The functions
 * for single variables, parameters and options keep no state and don't look at that lock, so a
 * caller must check isReadOnly() before using them. IDs are written into the SQL text as numbers,
 * while names, letters and values are bound as parameters.
 */
#include "core/production/VarGroups.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/production/NumberText.h"

namespace lv::production {

// The kinds keep their groups in separate tables, so group 7 can exist in both; a lock number of
// its own for each kind tells the two apart.
int groupLockKind(GroupKind kind) {
    return kind == GroupKind::Simple ? 24 : 25;
}

// The returned name is joined straight into SQL text, so it has to stay a fixed table name and
// never come from input.
QString groupTable(GroupKind kind) {
    return kind == GroupKind::Simple ? QStringLiteral("tPRMGroupA") : QStringLiteral("tPRMGroupB");
}

std::vector<std::pair<int, QString>> listGroups(GroupKind kind, db::Connection& c) {
    std::vector<std::pair<int, QString>> out;
    db::Query q(QStringLiteral("SELECT ID, name FROM ") + groupTable(kind) + QStringLiteral(" ORDER BY ID"), c);
    q.exec();
    while (q.next())
        out.emplace_back(q.value(0).toInt(), q.value(1).toString());
    return out;
}

// Simple variables are joined in ID order. Choice variables are read sorted by parameter and cut
// into brackets wherever the parameter changes. A variable without a letter still takes its place,
// so "a", none and "c" give "a, , c".
QString groupLetters(GroupKind kind, int groupId, db::Connection& c) {
    if (groupId <= 0)
        return {};
    QStringList parts;
    if (kind == GroupKind::Simple) {
        db::Query q(QStringLiteral("SELECT bukva FROM tPRMperemA WHERE id_group=") + num(groupId) +
                        QStringLiteral(" ORDER BY ID"),
                    c);
        q.exec();
        while (q.next())
            parts << q.value(0).toString();
        return parts.join(QStringLiteral(", "));
    }
    // Letters of one choice parameter go together in brackets.
    db::Query q(QStringLiteral("SELECT id_Name, bukva FROM tPRMperemBB WHERE id_group=") + num(groupId) +
                    QStringLiteral(" ORDER BY id_Name, ID"),
                c);
    q.exec();
    QStringList letters;
    int param = 0;
    bool any = false;
    // Closes the bracket of the parameter read so far. Until a row has been read it adds nothing,
    // so a group without variables gives "" and not "[]".
    auto flush = [&] {
        if (any)
            parts << QLatin1Char('[') + letters.join(QStringLiteral(", ")) + QLatin1Char(']');
        letters.clear();
    };
    // Rows (5, a), (5, b), (7, c): the third differs from 5, so "[a, b]" is written and the
    // letters start again; the flush after the loop adds "[c]". This works only because the query
    // sorts by id_Name first; unsorted rows would split one parameter over several brackets.
    while (q.next()) {
        if (any && q.value(0).toInt() != param)
            flush();
        param = q.value(0).toInt();
        letters << q.value(1).toString();
        any = true;
    }
    flush();
    return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------

VarGroup::VarGroup(GroupKind kind, db::Connection& c)
    : m_c(c), m_kind(kind), m_lock(lock::Reference, groupLockKind(kind), c) {}

// Whatever group was open before is let go by open(), after the new row has been stored.
void VarGroup::create(const QString& name) {
    // The new group is the row just inserted, even when another group has
    // the same name.
    const int id = int(db::insertReturningId(QStringLiteral("INSERT INTO ") + groupTable(m_kind) +
                                                 QStringLiteral(" (name) VALUES (:pNameGroup)"),
                                             {{":pNameGroup", name}}, m_c));
    open(id);
}

// The lock is taken after view() because view() releases the old one and sets the group read-only.
// If take() fails, the group stays open with its name, but read-only.
void VarGroup::open(int groupId) {
    view(groupId);
    m_readOnly = !m_lock.take(m_id);
}

void VarGroup::view(int groupId) {
    // One VarGroup can be used for several groups in turn; the lock of the previous one must go
    // before m_id changes, or that group would stay locked while another is shown.
    m_lock.release();
    m_id = groupId;
    m_name = db::scalar(QStringLiteral("SELECT name FROM ") + groupTable(m_kind) + QStringLiteral(" WHERE ID=") +
                            num(groupId),
                        {}, m_c)
                 .toString();
    m_readOnly = true;
}

// A group never opened has m_id 0 and is refused here, although m_readOnly starts as false.
bool VarGroup::rename(const QString& name) {
    if (m_readOnly || m_id <= 0 || name.isEmpty() || name == m_name)
        return false;
    db::exec(QStringLiteral("UPDATE ") + groupTable(m_kind) + QStringLiteral(" SET name=:pNameGroup WHERE ID=") +
                 num(m_id),
             {{":pNameGroup", name}}, m_c);
    // Set only after the UPDATE has returned: if it throws, m_name still matches the stored name
    // and the same rename can be tried again.
    m_name = name;
    return true;
}

// ---------------------------------------------------------------------------

namespace simplevars {

// ID order is the order of insertion that groupLetters() uses too, so the editor's list and the
// letters on the card agree.
QString selectSql(int groupId) {
    return QStringLiteral("SELECT ID, name, bukva FROM tPRMperemA WHERE id_group=") + num(groupId) +
           QStringLiteral(" ORDER BY ID");
}

// Stores the name only; the letter is written later by setLetter(). The returned ID is what the
// other functions here take as variableId.
int add(int groupId, const QString& name, db::Connection& c) {
    return int(db::insertReturningId(QStringLiteral("INSERT INTO tPRMperemA (id_group, name) VALUES (") + num(groupId) +
                                         QStringLiteral(", :pNamePAA)"),
                                     {{":pNamePAA", name}}, c));
}

void remove(int variableId, db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tPRMperemA WHERE ID=") + num(variableId), {}, c);
}

void setName(int variableId, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMperemA SET name=:pNamePAA WHERE ID=") + num(variableId), {{":pNamePAA", name}},
             c);
}

void setLetter(int variableId, const QString& letter, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMperemA SET bukva=:pNameBUK WHERE ID=") + num(variableId),
             {{":pNameBUK", letter}}, c);
}

} // namespace simplevars

// ---------------------------------------------------------------------------

namespace choicevars {

QString paramsSql(int groupId) {
    return QStringLiteral("SELECT ID, name FROM tPRMNameBB WHERE id_group=") + num(groupId) +
           QStringLiteral(" ORDER BY ID");
}

// The text keeps the placeholder :pNameID, which the caller binds to the current parameter's ID;
// only the group is fixed when the text is built. The same query can thus be run again as the
// current parameter changes.
QString optionsSql(int groupId) {
    return QStringLiteral("SELECT ID, id_Name, name FROM tPRMVarSelect WHERE ((id_group=") + num(groupId) +
           QStringLiteral(") AND (id_Name=:pNameID)) ORDER BY ID");
}

// The value comes from a subquery and not from a join, so a variable without a value under the
// chosen option is still listed, with znach null. The subquery must find at most one row per
// option and variable, which setValue() keeps by updating an existing row. Both :pIDVarSel and
// :pNameID are left for the caller to bind.
QString variablesSql(int groupId) {
    return QStringLiteral("SELECT T1.ID, T1.name, T1.bukva, (SELECT znach_perem FROM tPRMVarZnachB T2 "
                          "WHERE ((T2.id_VarSel=:pIDVarSel) AND (T2.id_perem=T1.ID))) AS znach "
                          "FROM tPRMperemBB T1 WHERE ((T1.id_group=") +
           num(groupId) + QStringLiteral(") AND (T1.id_Name=:pNameID)) ORDER BY T1.ID");
}

int addParam(int groupId, const QString& name, db::Connection& c) {
    return int(db::insertReturningId(QStringLiteral("INSERT INTO tPRMNameBB (id_group, name) VALUES (") + num(groupId) +
                                         QStringLiteral(", :pNameBB)"),
                                     {{":pNameBB", name}}, c));
}

// The option carries the group as well as the parameter, because optionsSql() filters on both; an
// option stored with a mismatched pair would not be listed.
int addOption(int groupId, int paramId, const QString& name, db::Connection& c) {
    return int(db::insertReturningId(QStringLiteral("INSERT INTO tPRMVarSelect (id_group, id_Name, name) VALUES (") +
                                         num(groupId) + QStringLiteral(", :pNameID, :pNameVS)"),
                                     {{":pNameID", paramId}, {":pNameVS", name}}, c));
}

int addVariable(int groupId, int paramId, const QString& name, db::Connection& c) {
    return int(db::insertReturningId(QStringLiteral("INSERT INTO tPRMperemBB (id_group, id_Name, name) VALUES (") +
                                         num(groupId) + QStringLiteral(", :pNameID, :pName)"),
                                     {{":pNameID", paramId}, {":pName", name}}, c));
}

// Values, variables and options all carry the parameter's ID in id_Name, so each table is cleared
// by that one key. The parameter's own row goes last, so no step leaves rows pointing to a
// parameter already gone.
void removeParam(int paramId, db::Connection& c) {
    db::Transaction tr(c);
    const QString p = num(paramId);
    db::exec(QStringLiteral("DELETE FROM tPRMVarZnachB WHERE id_Name=") + p, {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMperemBB WHERE id_Name=") + p, {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMVarSelect WHERE id_Name=") + p, {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMNameBB WHERE ID=") + p, {}, c);
    tr.commit();
}

// The option's values go first, then the option; the parameter's variables stay, since they belong
// to the parameter and not to one option.
void removeOption(int optionId, db::Connection& c) {
    db::Transaction tr(c);
    db::exec(QStringLiteral("DELETE FROM tPRMVarZnachB WHERE id_VarSel=") + num(optionId), {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMVarSelect WHERE ID=") + num(optionId), {}, c);
    tr.commit();
}

// Needs the current option as well as the variable, because a value row is found by the pair of
// the two.
void removeVariable(int variableId, int optionId, db::Connection& c) {
    db::Transaction tr(c);
    db::exec(QStringLiteral("DELETE FROM tPRMVarZnachB WHERE ((id_VarSel=") + num(optionId) +
                 QStringLiteral(") AND (id_perem=") + num(variableId) + QStringLiteral("))"),
             {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMperemBB WHERE ID=") + num(variableId), {}, c);
    tr.commit();
}

void setParamName(int paramId, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMNameBB SET name=:pNameBB WHERE ID=") + num(paramId), {{":pNameBB", name}}, c);
}

void setOptionName(int optionId, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMVarSelect SET name=:pNameVS WHERE ID=") + num(optionId), {{":pNameVS", name}},
             c);
}

void setVariableName(int variableId, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMperemBB SET name=:pNamePer WHERE ID=") + num(variableId), {{":pNamePer", name}},
             c);
}

void setVariableLetter(int variableId, const QString& letter, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMperemBB SET bukva=:pBukva WHERE ID=") + num(variableId), {{":pBukva", letter}},
             c);
}

// A value is one row per option and variable. Depending on the text and on whether that row
// exists, it is deleted, updated or inserted. The group and parameter IDs are used only by the
// insert; an existing row is found by option and variable alone.
QString setValue(int groupId, int paramId, int optionId, int variableId, const QString& typed, db::Connection& c) {
    // The emptiness test below, the stored value and the result all use this corrected text, so an
    // editor should show the returned text and not what was typed.
    const QString value = controlData(typed);
    const QString where = QStringLiteral(" WHERE ((id_VarSel=") + num(optionId) + QStringLiteral(") AND (id_perem=") +
                          num(variableId) + QStringLiteral("))");
    // The count and the write that depends on it belong to one transaction, which ends in the same
    // commit for all three branches.
    db::Transaction tr(c);
    // No value is kept as a missing row, not as an empty text; deleting where there is no row does
    // no harm, so clearing an empty cell is allowed.
    if (value.isEmpty()) {
        db::exec(QStringLiteral("DELETE FROM tPRMVarZnachB") + where, {}, c);
    } else if (db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMVarZnachB") + where, {}, c).toInt() > 0) {
        db::exec(QStringLiteral("UPDATE tPRMVarZnachB SET znach_perem=:pZnachPer") + where, {{":pZnachPer", value}}, c);
    } else {
        // The group and parameter are stored with the value so that removeParam() can clear values
        // by id_Name without going through the variables.
        db::insertReturningId(
            QStringLiteral("INSERT INTO tPRMVarZnachB (id_group, id_Name, id_VarSel, id_perem, znach_perem) VALUES (") +
                num(groupId) + QLatin1Char(',') + num(paramId) + QLatin1Char(',') + num(optionId) + QLatin1Char(',') +
                num(variableId) + QStringLiteral(", :pZnachPer)"),
            {{":pZnachPer", value}}, c);
    }
    tr.commit();
    return value;
}

QString cascadeErrorText() {
    return QStringLiteral("Ошибка каскадного удаления!");
}

} // namespace choicevars

} // namespace lv::production
