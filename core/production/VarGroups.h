#pragma once

#include "core/db/Database.h"
#include "core/services/RecordLock.h"

#include <QString>

#include <utility>
#include <vector>

namespace lv::production {

// The two kinds of variable groups a product links to: simple variables
// (tPRMGroupA, a number per production-order line) and choice variables
// (tPRMGroupB, values per option of each choice parameter).
enum class GroupKind { Simple, Choice };

// The reference kind a group's record lock is taken under.
int groupLockKind(GroupKind kind);
QString groupTable(GroupKind kind);

// ID and name of every group of a kind, in the order stored.
std::vector<std::pair<int, QString>> listGroups(GroupKind kind, db::Connection& c = db::current());

// The letters of a group as the product card lists them: simple variables
// "a, b"; choice variables by parameter "[a, b], [c]"; "" for none or group 0.
QString groupLetters(GroupKind kind, int groupId, db::Connection& c = db::current());

// One group while an editor has it open: its record lock (held unless
// someone else holds it, in which case the group is read-only) and the
// writes every editor of either kind makes.
class VarGroup {
public:
    explicit VarGroup(GroupKind kind, db::Connection& c = db::current());
    VarGroup(const VarGroup&) = delete;
    VarGroup& operator=(const VarGroup&) = delete;

    GroupKind kind() const { return m_kind; }
    int id() const { return m_id; }
    const QString& name() const { return m_name; }
    bool isReadOnly() const { return m_readOnly; }

    // Stores a new group of that name and opens it.
    void create(const QString& name);
    // Opens a stored group: reads its name and takes its lock.
    void open(int groupId);
    // Opens a stored group only to be looked at: read-only, no lock.
    void view(int groupId);
    // Gives the group another name; false (nothing written) for an empty or
    // unchanged one, or when the group is read-only.
    bool rename(const QString& name);
    // Releases the lock this group took (also done when it is destroyed).
    void release() { m_lock.release(); }

private:
    db::Connection& m_c;
    GroupKind m_kind;
    RecordLock m_lock;
    int m_id = 0;
    QString m_name;
    bool m_readOnly = false;
};

// Simple variables of a group (tPRMperemA).
namespace simplevars {
QString selectSql(int groupId);
int add(int groupId, const QString& name, db::Connection& c = db::current());
void remove(int variableId, db::Connection& c = db::current());
void setName(int variableId, const QString& name, db::Connection& c = db::current());
void setLetter(int variableId, const QString& letter, db::Connection& c = db::current());
} // namespace simplevars

// Choice parameters (tPRMNameBB), their options (tPRMVarSelect), their
// variables (tPRMperemBB) and the value of each variable under each option
// (tPRMVarZnachB). A deletion takes what hangs on the row with it, in one
// transaction; a failure leaves everything as it was and throws.
namespace choicevars {
QString paramsSql(int groupId);
// Options and variables of the current parameter; the variables' query
// shows each one's value under the option `:pIDVarSel`.
QString optionsSql(int groupId);
QString variablesSql(int groupId);

int addParam(int groupId, const QString& name, db::Connection& c = db::current());
int addOption(int groupId, int paramId, const QString& name, db::Connection& c = db::current());
int addVariable(int groupId, int paramId, const QString& name, db::Connection& c = db::current());

void removeParam(int paramId, db::Connection& c = db::current());
void removeOption(int optionId, db::Connection& c = db::current());
// The variable and its value under `optionId` (its values under the other
// options stay, as they always did).
void removeVariable(int variableId, int optionId, db::Connection& c = db::current());

void setParamName(int paramId, const QString& name, db::Connection& c = db::current());
void setOptionName(int optionId, const QString& name, db::Connection& c = db::current());
void setVariableName(int variableId, const QString& name, db::Connection& c = db::current());
void setVariableLetter(int variableId, const QString& letter, db::Connection& c = db::current());
// The value of a variable under an option: the typed text with its decimal
// mark put right; an empty text removes the value. Returns what was stored.
QString setValue(int groupId, int paramId, int optionId, int variableId, const QString& typed,
                 db::Connection& c = db::current());

// Shown when a cascade delete failed.
QString cascadeErrorText();
} // namespace choicevars

} // namespace lv::production
