#include "core/services/Rights.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

namespace lv {

namespace {
// The table whose row a default of codes 1 to 8 names.
QString nameTable(int code) {
    switch (code) {
    case defopt::SkladPrichod:
    case defopt::SkladRaschod:
        return QStringLiteral("tSklad");
    case defopt::KontraPrichod:
    case defopt::KontraRaschod:
        return QStringLiteral("tKontra");
    case defopt::ProectPrichod:
    case defopt::ProectRaschod:
        return QStringLiteral("tProect");
    case defopt::TypeCenaPrichod:
    case defopt::TypeCenaRaschod:
        return QStringLiteral("tTypeCena");
    default:
        return {};
    }
}
} // namespace

TElementRef GetDefOption(int userID, int code, db::Connection& c) {
    TElementRef r;
    // Asked for every reference of every new document: one statement with
    // the element's name, prepared once per connection and kind of default.
    const QString table = nameTable(code);
    db::CachedQuery q(table.isEmpty()
                          ? QStringLiteral("SELECT Id_def_Element, 1, NULL FROM tDefOptions WHERE Id_user=:pUser AND "
                                           "Kod_Element=:pCode")
                          : QStringLiteral("SELECT D.Id_def_Element, N.ID, N.name FROM tDefOptions D LEFT JOIN %1 N ON "
                                           "N.ID=D.Id_def_Element WHERE D.Id_user=:pUser AND D.Kod_Element=:pCode")
                                .arg(table),
                      c);
    q->exec({{":pUser", userID}, {":pCode", code}});
    if (!q->next() || q->value(0).isNull())
        return r;
    if (q->value(1).isNull())
        return r; // the element was deleted: no default
    r.ID = q->value(0).toInt();
    r.Name = q->value(2).toString().left(250);
    return r;
}

namespace {

// What a user other than the administrator may change of the settings: his
// own defaults for new documents. Rights, bans and parameters are the
// administrator's; the settings window writes them back as they were loaded,
// which changes nothing and is let through.
bool mayChangeDefOption(int userID, int code, int value, db::Connection& c) {
    if (mayDo(Guarded::Users))
        return true;
    if (userID != gUser.ID)
        return false;
    if (code >= defopt::SkladPrichod && code <= defopt::ProectRaschod)
        return true;
    const QVariant stored =
        db::scalar(QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=%2")
                       .arg(userID)
                       .arg(code),
                   {}, c);
    return stored.toInt() == value;
}

} // namespace

void SetDefOption(int userID, int code, int value, db::Connection& c) {
    if (!mayChangeDefOption(userID, code, value, c))
        throw AccessDenied();
    // One statement against the (user, code) key: two workstations saving the
    // same user's settings never leave two rows behind.
    db::exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (%1, %2, %3) "
                            "ON CONFLICT (Id_user, Kod_Element) DO UPDATE SET Id_def_Element=excluded.Id_def_Element")
                 .arg(userID)
                 .arg(code)
                 .arg(value),
             {}, c);
}

QString rightCaption(right::Index index) {
    static const QString captions[right::Count] = {QStringLiteral("Создание"),       QStringLiteral("Чтение"),
                                                   QStringLiteral("Редактирование"), QStringLiteral("Удаление"),
                                                   QStringLiteral("Проведение"),     QStringLiteral("Распроведение")};
    return index >= 0 && index < right::Count ? captions[index] : QString();
}

quint16 BoolArrayToBits(const TBoolArray& flags) {
    quint32 bits = 0;
    for (bool f : flags)
        bits = ((bits | (f ? 1u : 0u)) << 1) & 0x1FFFFu;
    return static_cast<quint16>(bits >> 1);
}

void BitsToBoolArray(quint16 bits, TBoolArray& flags) {
    const int n = static_cast<int>(flags.size());
    for (int i = 0; i < n; ++i)
        flags[n - 1 - i] = i < 16 && (bits >> i) & 1u;
}

QStringList queryEditorHiddenTables() {
    // Kept balances follow the register: an edit of its own would put them
    // out of step with it. A connection's commit marks are its own alone.
    return QStringList{QStringLiteral("tUser"),       QStringLiteral("tWorkUser"),
                       QStringLiteral("tVidDoc"),     QStringLiteral("tDefOptions"),
                       QStringLiteral("tBlockingApl"), QStringLiteral("tCommitMark")} +
           db::schema::keptTables();
}

} // namespace lv
