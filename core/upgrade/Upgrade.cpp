#include "core/upgrade/Upgrade.h"

#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/db/admin/ServerRoles.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/upgrade/UpgradeSteps.h"
#include "core/util/Messages.h"

namespace lv {

namespace upgrade {

QString needExclusiveText() {
    return QStringLiteral("Для корректной работы ядра программы\rнеобходимо обновление БД!\r"
                          "Для обновления версии БД запустите\rпрограмму в монопольном режиме!");
}

QString roundingQuestionText() {
    return QStringLiteral("Скорректировать ошибку округления?\r(только в случае наличия такой ошибки)");
}

QString olderStructureForTillText(db::Connection& c) {
    const int version = static_cast<int>(GetParApl(par::DbVersion, c).toDouble());
    if (version >= db::schema::kVersion)
        return {};
    const QString till = QStringLiteral("\rКасса не работает с базой данных, пока она не обновлена.");
    if (!db::ownsStructure(c))
        return db::serverUpgradeText(version) + till;
    return QStringLiteral("Для корректной работы ядра программы\rнеобходимо обновление БД!\rДля обновления версии БД "
                          "запустите\rпрограмму Lorvane в монопольном режиме!") +
           till;
}

void grantQueryRoleIfMade(db::Connection& c) {
    // The editor says what is missing when it is opened.
    db::ServerRoles roles;
    for (const QString& role : db::queryRolesMade(c))
        (role == db::queryRoleOf(c.location(), false) ? roles.query : roles.queryWrite) = role;
    if (roles.query.isEmpty() && roles.queryWrite.isEmpty())
        return;
    roles.hiddenFromQueries = queryEditorHiddenTables();
    try {
        db::grantServerRoles(c, roles);
    } catch (const db::DbError& e) {
        ShowWarning(
            QStringLiteral("Не удалось назначить права пользователям сервера редактора запросов:\r%1").arg(e.text()));
    }
}

QString wideningQuestionText() {
    return QStringLiteral("Увеличить поле под название организации?");
}

bool UpgradeRun::hasTable(const QString& table) {
    return db::tableNames(m_conn).contains(table, Qt::CaseInsensitive);
}

bool UpgradeRun::hasColumn(const QString& table, const QString& column) {
    return db::columnNames(table, m_conn).contains(column, Qt::CaseInsensitive);
}

void UpgradeRun::run(const QString& sql, const QString& label) {
    if (label.isEmpty()) {
        db::exec(sql, {}, m_conn);
        return;
    }
    try {
        db::exec(sql, {}, m_conn);
    } catch (const db::DbError&) {
        throw StepFailed(label);
    }
}

namespace {

const db::schema::Table& tableOf(const UpgradeAction& a) {
    const db::schema::Table* t = db::schema::table(a.table);
    if (!t)
        throw StepFailed(a.label);
    return *t;
}

void runAction(UpgradeRun& r, int step, const UpgradeAction& a) {
    db::Connection& c = r.connection();
    switch (a.kind) {
    case UpgradeAction::Kind::CreateTable:
        if (!r.hasTable(a.table)) {
            // The table as this step made it; later steps add what came after.
            r.run(db::schema::createTableSql(tableOf(a), step, c), a.label);
            r.countChange();
        }
        return;
    case UpgradeAction::Kind::DropTable:
        if (r.hasTable(a.table)) {
            r.run(QStringLiteral("DROP TABLE %1").arg(a.table), a.label);
            r.countChange();
        }
        return;
    case UpgradeAction::Kind::AddColumn: {
        const bool missing = a.whenFewerColumns > 0 ? db::columnNames(a.table, c).size() < a.whenFewerColumns
                                                    : !r.hasColumn(a.table, a.column);
        if (!missing)
            return;
        const db::schema::Table& t = tableOf(a);
        const db::schema::Column* col = t.column(a.column);
        if (!col)
            throw StepFailed(a.label);
        r.run(db::schema::addColumnSql(t, *col, c), a.label);
        r.countChange();
        if (!a.followUpSql.isEmpty()) {
            r.run(a.followUpSql, a.followUpLabel);
            if (a.followUpCounts)
                r.countChange();
        }
        return;
    }
    case UpgradeAction::Kind::DropColumn:
        if (r.hasColumn(a.table, a.column)) {
            r.run(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(a.table, a.column), a.label);
            r.countChange();
        }
        return;
    case UpgradeAction::Kind::InsertDocKind: {
        QVariant found;
        try {
            found = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tVidDoc WHERE kod=%1").arg(a.docKind), {}, c);
        } catch (const db::DbError&) {
            throw StepFailed(a.label);
        }
        if (found.toInt() > 0)
            return;
        try {
            db::exec(QStringLiteral("INSERT INTO tVidDoc (kod, name) VALUES (%1, :pName)").arg(a.docKind),
                     {{":pName", content::builtInDocKindName(a.docKind)}}, c);
        } catch (const db::DbError&) {
            throw StepFailed(a.label);
        }
        r.countChange();
        return;
    }
    case UpgradeAction::Kind::Custom:
        a.custom(r);
        return;
    }
}

void refreshIndexes(db::Connection& c) {
    UpgradeRun run(c);
    db::Transaction tr(c);
    try {
        bringTablesUpToDate(run);
        bringIndexesUpToDate(run);
        bringEnginePartsUpToDate(run);
    } catch (const StepFailed& f) {
        tr.rollback();
        ShowUpgradeError(f.label);
        return;
    }
    tr.commit();
}

} // namespace

} // namespace upgrade

void ShowUpgradeError(const QString& label) {
    ShowError(QStringLiteral("Ошибка при обновлении структуры БД до версии ") + label);
}

void UpgradeDatabase(db::Connection& c) {
    using namespace upgrade;
    int version = static_cast<int>(GetParApl(par::DbVersion, c).toDouble());
    // A newer structure is none of this program's business: nothing to do and
    // nothing to ask the user for.
    if (version > db::schema::kVersion)
        return;
    // On a server the programs log in with rights on rows only: the structure
    // is the owner's, changed by LorvaneDb on the administrator's computer.
    // Said, rather than failed half-way.
    if (!db::ownsStructure(c)) {
        if (version < db::schema::kVersion)
            ShowWarning(db::serverUpgradeText(version));
        return;
    }
    // A server database made when the programs' role owned it: at an
    // exclusive start the query editor's role gets its rights (when the
    // administrator has made it).
    if (c.isExclusive())
        grantQueryRoleIfMade(c);
    if (version == db::schema::kVersion) {
        // A database of this structure made by an earlier build may lack an
        // index a reader now relies on, or a table this build added to the
        // structure: brought up to date at an exclusive start, silently.
        if (c.isExclusive())
            refreshIndexes(c);
        return;
    }
    if (!c.isExclusive()) {
        ShowWarning(needExclusiveText());
        return;
    }

    UpgradeRun run(c);
    for (const UpgradeStep& step : upgradeSteps()) {
        if (version >= step.number)
            continue;
        db::Transaction tr(c);
        try {
            for (const UpgradeAction& a : step.actions)
                runAction(run, step.number, a);
        } catch (const StepFailed& f) {
            tr.rollback();
            ShowUpgradeError(f.label);
            return;
        }
        SetParApl(par::DbVersion, step.number, c);
        tr.commit();
        version = step.number;
    }
    if (run.changes() > 0)
        ShowMessage(QStringLiteral("Произведено обновление БД до версии: %1\rКоличество изменений: %2")
                        .arg(db::schema::kVersion)
                        .arg(run.changes()));
}

} // namespace lv
