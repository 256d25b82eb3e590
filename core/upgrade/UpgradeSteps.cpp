#include "core/upgrade/UpgradeSteps.h"

#include "core/content/DatabaseBuilder.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/services/EventLog.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"

namespace lv::upgrade {

namespace {

using Kind = UpgradeAction::Kind;

UpgradeAction create(const char* table, const char* label) {
    UpgradeAction a;
    a.kind = Kind::CreateTable;
    a.table = QString::fromLatin1(table);
    a.label = QString::fromLatin1(label);
    return a;
}

UpgradeAction add(const char* table, const char* column, const char* label) {
    UpgradeAction a;
    a.kind = Kind::AddColumn;
    a.table = QString::fromLatin1(table);
    a.column = QString::fromLatin1(column);
    a.label = QString::fromLatin1(label);
    return a;
}

// A column followed by an update of the rows that existed before it.
UpgradeAction addThen(const char* table, const char* column, const char* label, const QString& sql,
                      const char* sqlLabel, bool counts) {
    UpgradeAction a = add(table, column, label);
    a.followUpSql = sql;
    a.followUpLabel = QString::fromLatin1(sqlLabel);
    a.followUpCounts = counts;
    return a;
}

UpgradeAction drop(const char* table, const char* column, const char* label) {
    UpgradeAction a = add(table, column, label);
    a.kind = Kind::DropColumn;
    return a;
}

UpgradeAction dropTable(const char* table, const char* label) {
    UpgradeAction a = create(table, label);
    a.kind = Kind::DropTable;
    return a;
}

UpgradeAction docKind(int docKind, const char* label) {
    UpgradeAction a;
    a.kind = Kind::InsertDocKind;
    a.table = QStringLiteral("tVidDoc");
    a.docKind = docKind;
    a.label = QString::fromLatin1(label);
    return a;
}

UpgradeAction custom(std::function<void(UpgradeRun&)> fn) {
    UpgradeAction a;
    a.custom = std::move(fn);
    return a;
}

// Quantities and prices of sale lines rounded to 4 places (sums to 2), prices
// of receipt lines to 4: repairs rounding errors older versions stored.
void repairRounding(UpgradeRun& r) {
    if (!AskYesNo(roundingQuestionText(), MsgType::Warning))
        return;
    db::Connection& c = r.connection();

    struct SaleFix {
        qint64 id;
        double kolvo;
        double cena;
    };
    std::vector<SaleFix> sales;
    {
        db::Query q(QStringLiteral("SELECT ID, kolvo, cena FROM tTabRaschod"), c);
        q.exec();
        while (q.next()) {
            const double kolvo = q.toDouble(QStringLiteral("kolvo"));
            const double cena = q.toDouble(QStringLiteral("cena"));
            const SaleFix f{q.value(0).toLongLong(), roundTo(kolvo, 4), roundTo(cena, 4)};
            if (f.kolvo != kolvo || f.cena != cena)
                sales.push_back(f);
        }
    }
    for (const SaleFix& f : sales) {
        try {
            db::exec(QStringLiteral("UPDATE tTabRaschod SET kolvo=:pKolvo, cena=:pCena, summa=:pSumma WHERE ID=%1")
                         .arg(f.id),
                     {{":pKolvo", f.kolvo}, {":pCena", f.cena}, {":pSumma", roundTo(f.kolvo * f.cena, 2)}}, c);
        } catch (const db::DbError&) {
            // A row that cannot be repaired keeps its values; the others go on.
        }
    }
    if (!sales.empty())
        ShowMessage(QStringLiteral("Скорректированы цены док.расхода: %1").arg(sales.size()));
    r.countChange();

    std::vector<std::pair<qint64, double>> receipts;
    {
        db::Query q(QStringLiteral("SELECT ID, cena FROM tTabPrichod"), c);
        q.exec();
        while (q.next()) {
            const double cena = q.toDouble(QStringLiteral("cena"));
            if (roundTo(cena, 4) != cena)
                receipts.emplace_back(q.value(0).toLongLong(), roundTo(cena, 4));
        }
    }
    for (const auto& [id, cena] : receipts) {
        try {
            db::exec(QStringLiteral("UPDATE tTabPrichod SET cena=:pCena WHERE ID=%1").arg(id), {{":pCena", cena}}, c);
        } catch (const db::DbError&) {
        }
    }
    if (!receipts.empty())
        ShowMessage(QStringLiteral("Скорректированы цены док. поступления: %1").arg(receipts.size()));
    r.countChange();
}

// The programs' lock table's own rows, and this program's presence recorded
// in it in the same transaction: a program that starts once the table is
// there finds the exclusive start that made it.
void lockTableRows(UpgradeRun& r, const QString& label) {
    try {
        db::seedLockRows(r.connection());
        db::recordPresence(r.connection());
    } catch (const db::DbError&) {
        throw StepFailed(label);
    }
}

// The three built-in currencies, only into an empty table.
void seedCurrencies(UpgradeRun& r) {
    db::Connection& c = r.connection();
    QVariant rows;
    try {
        rows = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tValuta"), {}, c);
    } catch (const db::DbError&) {
        throw StepFailed(QStringLiteral("6"));
    }
    if (rows.toInt() > 0)
        return;
    const std::pair<int, const char*> currencies[] = {{0, "РУБ"}, {1, "USD"}, {2, "EUE"}};
    bool any = false;
    for (const auto& [kod, name] : currencies) {
        try {
            db::Transaction tr(c);
            content::insertBuiltInCurrency(kod, c);
            tr.commit();
            any = true;
        } catch (const db::DbError&) {
            ShowError(QStringLiteral("Ошибка при записи валюты %1!").arg(QString::fromUtf8(name)));
        }
    }
    if (any)
        r.countChange();
}

// Each batch's balance summed from a register into its kept row.
// The tables with a key of their own that the engine keeps by it
// (schema::keptByKey) dropped, to be made again so: derived from the
// registers, they are filled from them after.
void keyKeptTables(UpgradeRun& r) {
    for (const db::schema::Table& t : db::schema::tables())
        if (db::schema::keptByKey(t, db::schema::kVersion, r.connection()) && r.hasTable(t.name))
            r.run(QStringLiteral("DROP TABLE %1").arg(t.name), QStringLiteral("30_1 (%1)").arg(t.name));
}

void fillKeptBalances(UpgradeRun& r, db::kept::Register k, const char* label) {
    try {
        db::rebuildKeptBalances(k, r.connection());
    } catch (const db::DbError&) {
        throw StepFailed(QStringLiteral("%1 (%2)").arg(QLatin1String(label), db::kept::tableOf(k)));
    }
}

// From this structure on every real column of the programs' tables refuses
// what no number may be (a text, not a number, an infinity, beyond the
// layer's bound), whoever writes it. What another program or the query
// editor stored before is kept as it is and named, so that the user mends it;
// the upgrade does not stop at it.
void checkNumbers(UpgradeRun& r) {
    db::Connection& c = r.connection();
    const QString label = QStringLiteral("%1 (числа)").arg(db::schema::kNumberChecksAt);
    QStringList stored;
    int more = 0;
    for (const db::schema::Table& t : db::schema::tables()) {
        const std::vector<db::schema::Check> checks = db::schema::numberChecks(t, db::schema::kVersion);
        if (checks.empty() || t.droppedAt != 0 || !r.hasTable(t.name))
            continue;
        QStringList shared;
        for (const db::schema::Column& col : t.columnsAt(db::schema::kVersion))
            if (r.hasColumn(t.name, col.name))
                shared << col.name;
        QList<QPair<QString, QString>> clauses;
        for (const db::schema::Check& k : checks)
            clauses.append({k.name, k.clause});
        const db::Dialect::ChecksSql sql = c.dialect().addChecksSql(
            c, t.name, db::schema::createTableSql(t, db::schema::kVersion, c), shared, clauses);
        try {
            for (const QString& statement : sql.sql)
                r.run(statement, label);
        } catch (const StepFailed&) {
            if (!sql.afterwards.isEmpty())
                r.run(sql.afterwards, {});
            throw;
        }
        if (!sql.afterwards.isEmpty())
            r.run(sql.afterwards, label);
        if (!sql.sql.isEmpty())
            r.countChange();
        for (const db::schema::Check& k : checks) {
            db::Query q(QStringLiteral("SELECT ID FROM %1 WHERE %2 ORDER BY ID")
                            .arg(t.name, c.dialect().notSaneNumber(k.column, QStringLiteral(":pLimit"))),
                        c);
            q.exec({{":pLimit", kMaxMoney}});
            QStringList ids;
            int count = 0;
            while (q.next())
                if (++count <= 5)
                    ids << q.value(0).toString();
            if (count == 0)
                continue;
            if (stored.size() >= 20) {
                more += count;
                continue;
            }
            stored << QStringLiteral("%1.%2: %3 (ID %4%5)")
                          .arg(t.name, k.column)
                          .arg(count)
                          .arg(ids.join(QStringLiteral(", ")), count > 5 ? QStringLiteral(", ...") : QString());
        }
    }
    if (stored.isEmpty())
        return;
    ShowWarning(QStringLiteral("В базе данных записаны числа, которых она больше не принимает (не число, бесконечность "
                               "или больше %1 по модулю): они оставлены как есть, исправьте их.\r%2%3")
                    .arg(formatFloat(QStringLiteral("#,##0"), kMaxMoney), stored.join(QLatin1Char('\r')),
                         more > 0 ? QStringLiteral("\rи еще %1").arg(more) : QString()));
}

// Older databases kept the firm's name in a 50-character parameter text. The
// column is rebuilt under its current declaration with the values kept, all
// or nothing: a failure leaves tParApl exactly as it was.
void widenParameterText(UpgradeRun& r) {
    if (!AskYesNo(wideningQuestionText(), MsgType::Warning))
        return;
    db::Connection& c = r.connection();
    const db::schema::Table* t = db::schema::table(QStringLiteral("tParApl"));
    const db::schema::Column* col = t->column(QStringLiteral("snachStr"));
    try {
        db::Transaction tr(c);
        db::exec(QStringLiteral("ALTER TABLE tParApl ADD COLUMN snachStrTMP TEXT"), {}, c);
        db::exec(QStringLiteral("UPDATE tParApl SET snachStrTMP=snachStr"), {}, c);
        db::exec(QStringLiteral("ALTER TABLE tParApl DROP COLUMN snachStr"), {}, c);
        db::exec(db::schema::addColumnSql(*t, *col, c), {}, c);
        db::exec(QStringLiteral("UPDATE tParApl SET snachStr=snachStrTMP"), {}, c);
        db::exec(QStringLiteral("ALTER TABLE tParApl DROP COLUMN snachStrTMP"), {}, c);
        tr.commit();
    } catch (const db::DbError&) {
        ShowError(QStringLiteral("Не удалось сменить размер поля!"));
    }
}

// What the version this structure came with brought to the users.
void addVersionReminder(UpgradeRun& r) {
    MessageFont font;
    font.size = 10;
    font.color = 255;
    font.bold = true;
    try {
        AddMyMessage(1, QStringLiteral("Что нового в версии 2.2.7"),
                     QStringLiteral("Версия 2.2.7 от 06.12.2010 г.\r\n"
                                    "1. Добавлен новый документ: ЗАКАЗ на поставку\r\n"
                                    "2. Реализован мультивыбор номенклатуры и контрагентов\r\n"
                                    "3. Упрощен перенос между группами\r\n"
                                    "4. Поддержка строк сообщений"),
                     font, db::dayStart(QDate::currentDate()), r.connection());
    } catch (const db::DbError&) {
        throw StepFailed(QStringLiteral("20"));
    }
}

std::vector<UpgradeStep> buildSteps() {
    std::vector<UpgradeStep> s;

    // The oldest structures: money movements without a project. The column
    // and the update of the rows before it are one change; a failure here
    // reaches the caller as the database reports it.
    UpgradeAction projectOfMoney =
        addThen("tRegDvigBabos", "id_proj_doc", "", "UPDATE tRegDvigBabos SET id_proj_doc=1", "", false);
    projectOfMoney.whenFewerColumns = 9;
    s.push_back({1, {projectOfMoney}});

    s.push_back({4, {custom(repairRounding)}});
    s.push_back({5, {add("tKontra", "phone", "5")}});
    s.push_back({6, {create("tValuta", "6"), custom(seedCurrencies)}});
    s.push_back({7,
                 {drop("tRegReservTov", "num_part", "7_1_1"), drop("tRegReservTov", "cena_P", "7_1_2"),
                  drop("tRegReservTov", "NDS_summa_P", "7_1_3"), drop("tRegReservTov", "NDSinSumma_P", "7_1_4"),
                  dropTable("tRegOstSkl", "7_2"), dropTable("tRegOstBabos", "7_3")}});
    s.push_back({8, {create("tRegDvigToROL", "8")}});
    s.push_back(
        {9,
         {add("tDocRaschod", "KA_DiskCard", "9_1"), add("tDocRaschod", "typeDocOsn", "9_2"), create("tDocSchet", "9_3"),
          create("tTabSchet", "9_4"), create("tTabSchetTMP", "9_5"), docKind(kind::Schet, "9_6")}});
    s.push_back({10,
                 {add("tTovar", "fCena", "10_1"),
                  add("tTovar", "roundCena", "10_2"),
                  add("tTovar", "groupIDpA", "10_3"),
                  add("tTovar", "groupIDpB", "10_4"),
                  add("tTovar", "CenaDopUSL", "10_4_1"),
                  add("tDocRaschod", "id_sklad_gp", "10_5"),
                  add("tTabRaschod", "vid_tov", "10_6"),
                  add("tTabRaschodTMP", "vid_tov", "10_7"),
                  add("tRegUslug", "id_Proect", "10_7_1"),
                  create("tPRMProdTab", "10_8"),
                  create("tPRMGroupA", "10_9"),
                  create("tPRMperemA", "10_10"),
                  create("tPRMGroupB", "10_11"),
                  create("tPRMNameBB", "10_12"),
                  create("tPRMperemBB", "10_13"),
                  create("tPRMVarSelect", "10_14"),
                  create("tPRMVarZnachB", "10_15"),
                  create("tPRMDocSakaz", "10_16"),
                  create("tPRMDocSakTab", "10_17"),
                  create("tZnPerAADoc", "10_19"),
                  create("tZnPerBBDoc", "10_20"),
                  create("tPRMDocSakMat", "10_21"),
                  create("tPRMDocSakTZ", "10_22"),
                  create("tPRMRegDvigProd", "10_23"),
                  create("tPRMRegDvigToROL", "10_24"),
                  create("tPRMRegRealProd", "10_25"),
                  create("tListCeniks", "10_26"),
                  docKind(kind::ZakPro, "10_27")}});
    s.push_back({11,
                 {create("tTmpSELECT", "11_1"), create("tStrFQ", "11_2"), create("tParFQ", "11_3"),
                  add("tDocRaschod", "NumDocSF", "11_4"), add("tDocRaschod", "DateDocSF", "11_5"),
                  add("tDocRaschod", "OsnovREAL", "11_6"), add("tDocRaschod", "ModeSF", "11_7"),
                  add("tDocRaschod", "PrDOC", "11_8"), custom(widenParameterText)}});
    s.push_back({12, {add("tKontra", "RealADR", "12_1")}});
    s.push_back({13,
                 {add("tTovar", "CalcIDTC", "13_1"), add("tTovar", "Sebestoimost", "13_2"),
                  dropTable("tPRMZnPerDocAA", "13_3")}});
    s.push_back({14,
                 {drop("tWorkUser", "info", "14_1"), add("tWorkUser", "HostName", "14_2"),
                  add("tWorkUser", "DeviceNUM", "14_3"), add("tWorkUser", "date_start", "14_4")}});
    s.push_back({15,
                 {drop("tWorkUser", "info", "14_1"), add("tTovar", "Param_1", "15_1"), add("tTovar", "Param_2", "15_2"),
                  add("tTovar", "Param_3", "15_3"), add("tTovar", "en_price", "15_4")}});
    s.push_back({16,
                 {add("tTabSchet", "vid_tov", "16_1"), add("tTabSchetTMP", "vid_tov", "16_2"),
                  add("tDocSchet", "typeDocOsn", "16_3"), drop("tDocSchet", "id_DocReal", "16_4"),
                  add("tDocSchet", "id_DocOsn", "16_5")}});
    s.push_back({17, {add("tPRMDocSakaz", "state", "17_1")}});

    // Rows of the sales registers written before returns existed are all
    // sales. SQLite fills a new column with its default where older engines
    // left NULL, so the rows the column was just added to are those at 0.
    UpgradeAction saleKind =
        addThen("tRegRealTov", "kod_vid_doc", "18_4",
                QStringLiteral("UPDATE tRegRealTov SET kod_vid_doc=%1 WHERE kod_vid_doc IS NULL OR kod_vid_doc=0")
                    .arg(kind::Raschod),
                "18_5", true);
    UpgradeAction prodSaleKind =
        addThen("tPRMRegRealProd", "kod_vid_doc", "18_6",
                QStringLiteral("UPDATE tPRMRegRealProd SET kod_vid_doc=%1 WHERE kod_vid_doc IS NULL OR kod_vid_doc=0")
                    .arg(kind::Raschod),
                "18_7", true);
    s.push_back({18,
                 {create("tDocVozwrat", "18_1"), create("tTabVozwrat", "18_2"), create("tTabVozwratTMP", "18_3"),
                  saleKind, prodSaleKind, add("tTovar", "no_skidka", "18_8")}});
    s.push_back({19, {add("tPRMDocSakaz", "skidka", "19_1")}});
    s.push_back(
        {20,
         {create("tDocSakPost", "20_1"), create("tTabSakPost", "20_2"), create("tSezon", "20_3"),
          create("tSezonList", "20_4"),
          addThen("tTovar", "min_ost", "20_5", "UPDATE tTovar SET min_ost=0 WHERE min_ost IS NULL", "20_5_1", false),
          add("tTovar", "id_sezon", "20_6"),
          addThen("tTovar", "no_auto_sakaz", "20_7", "UPDATE tTovar SET no_auto_sakaz=0 WHERE no_auto_sakaz IS NULL",
                  "20_7_1", false),
          docKind(kind::SakPost, "20_8"), docKind(kind::DisasPRM, "20_8_1"), dropTable("tMessageSys", "20_9"),
          create("tMyMessage", "20_10"), create("tDocDisasPRM", "20_11"), create("tTabDisasPRM", "20_12"),
          custom(addVersionReminder)}});
    s.push_back({21,
                 {add("tTabRaschodTMP", "sum_skd", "21_1"),
                  addThen("tTabRaschod", "sum_skd", "21_2", "UPDATE tTabRaschod SET sum_skd=0 WHERE sum_skd IS NULL",
                          "21_2_1", false),
                  create("tImportDoc", "21_3"), custom(bringIndexesUpToDate), custom(bringEnginePartsUpToDate)}});
    s.push_back({22, {create("tBlockingApl", "22_1"), custom([](UpgradeRun& r) { lockTableRows(r, "22_2"); })}});
    // The kept balances are made from the register once their triggers
    // stand (with every table they write).
    s.push_back({23,
                 {create("tOstPart", "23_1"), custom(bringTablesUpToDate), custom(bringIndexesUpToDate),
                  custom(bringEnginePartsUpToDate), custom([](UpgradeRun& r) { fillKeptBalances(r, db::kept::Register::Balances, "23_2"); })}});
    // The kept balances count their changes: the triggers made again with
    // the count.
    s.push_back({24,
                 {create("tOstPartVer", "24_1"), custom(bringTablesUpToDate), custom(bringIndexesUpToDate),
                  custom(bringEnginePartsUpToDate)}});
    // The server's count of changes goes up once a transaction.
    s.push_back({25, {custom(bringTablesUpToDate), custom(bringIndexesUpToDate), custom(bringEnginePartsUpToDate)}});
    // Each connection's marks of its commits (a commit in doubt told by its
    // own row).
    s.push_back({26,
                 {create("tCommitMark", "26_1"), custom(bringTablesUpToDate), custom(checkNumbers),
                  custom(bringIndexesUpToDate), custom(bringEnginePartsUpToDate),
                  // Kept again in whole millionths, as the triggers now keep
                  // them, with what the older threshold dropped.
                  custom([](UpgradeRun& r) { fillKeptBalances(r, db::kept::Register::Balances, "26_2"); })}});
    // The goods movements' own kept balances, which the stock snapshot sums
    // whatever the balance register holds.
    s.push_back({27,
                 {create("tOstTMC", "27_1"), custom(bringTablesUpToDate), custom(bringIndexesUpToDate),
                  custom(bringEnginePartsUpToDate),
                  custom([](UpgradeRun& r) { fillKeptBalances(r, db::kept::Register::Movements, "27_2"); })}});
    // The kept balances' pages keep room for their rows' next versions: the
    // balances written again after the option, so that the pages they lie
    // on now keep it too.
    s.push_back({28,
                 {custom(bringTablesUpToDate), custom(bringIndexesUpToDate), custom(bringEnginePartsUpToDate),
                  custom(giveFillFactors),
                  custom([](UpgradeRun& r) { fillKeptBalances(r, db::kept::Register::Balances, "28_2"); })}});
    // A server's functions that keep the balances read them along their
    // index for a posting's few rows.
    s.push_back({29,
                 {custom(bringTablesUpToDate), custom(bringIndexesUpToDate), custom(bringEnginePartsUpToDate)}});
    // The file keeps the kept balances in their keys' order and drops one
    // that comes to nothing by its table's own triggers: the tables made
    // again so and filled from their registers. The last step leaves the
    // database as this build makes it.
    s.push_back({30,
                 {custom(keyKeptTables), custom(bringTablesUpToDate), custom(bringIndexesUpToDate),
                  custom(bringEnginePartsUpToDate), custom([](UpgradeRun& r) {
                      for (const db::kept::Register k : db::kept::kRegisters)
                          if (db::keepsBalances(k, [&](const QString& t) { return r.hasTable(t); }))
                              fillKeptBalances(r, k, "30_2");
                  })}});
    return s;
}

} // namespace

void bringIndexesUpToDate(UpgradeRun& r) {
    for (const db::schema::Index& ix : db::schema::supersededIndexes())
        r.run(db::schema::dropIndexSql(ix, r.connection()), QStringLiteral("21 (%1)").arg(ix.name()));
    for (const db::schema::Index& ix : db::schema::indexes()) {
        if (!r.hasTable(ix.table))
            continue;
        bool allThere = true;
        for (const QString& col : ix.columns)
            allThere = allThere && r.hasColumn(ix.table, col);
        if (allThere)
            r.run(db::schema::createIndexSql(ix, r.connection()), QStringLiteral("21 (%1)").arg(ix.name()));
    }
}

void bringTablesUpToDate(UpgradeRun& r) {
    for (const db::schema::Table& t : db::schema::tables()) {
        if (t.droppedAt != 0 || t.createdAt > db::schema::kVersion || r.hasTable(t.name))
            continue;
        r.run(db::schema::createTableSql(t, db::schema::kVersion, r.connection()),
              QStringLiteral("%1 (%2)").arg(db::schema::kVersion).arg(t.name));
    }
    lockTableRows(r, QStringLiteral("%1 (tBlockingApl)").arg(db::schema::kVersion));
}

void giveFillFactors(UpgradeRun& r) {
    for (const db::schema::Table& t : db::schema::tables()) {
        const QString sql = db::schema::fillFactorSql(t, r.connection());
        if (!sql.isEmpty() && r.hasTable(t.name))
            r.run(sql, QStringLiteral("%1 (%2)").arg(db::schema::kFillFactorsAt).arg(t.name));
    }
}

void bringEnginePartsUpToDate(UpgradeRun& r) {
    const QString label = QString::number(db::schema::kVersion);
    for (const QString& sql : r.connection().dialect().functionsSql())
        r.run(sql, label);
    for (const db::schema::Table& t : db::schema::tables()) {
        const QString sql = db::schema::scratchTableSql(t, r.connection());
        if (!sql.isEmpty() && r.hasTable(t.name))
            r.run(sql, QStringLiteral("%1 (%2)").arg(label, t.name));
    }
    for (const db::kept::Register k : db::kept::kRegisters)
        if (db::keepsBalances(k, [&](const QString& t) { return r.hasTable(t); }))
            for (const QString& sql : r.connection().dialect().keptBalancesSql(k))
                r.run(sql, QStringLiteral("%1 (%2)").arg(label, db::kept::tableOf(k)));
}

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> s = buildSteps();
    return s;
}

} // namespace lv::upgrade
