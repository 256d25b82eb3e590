/*
 * Describes the pick lists as data: for a given kind, configFor returns the SQL, its parameters,
 * the columns, the window size and the caption. Once a row is chosen, chosenText builds the text
 * that stands for it. The two are tied together by field names, so an alias in a query has to
 * match both the column list and the names read in chosenText. Two small functions at the end add
 * and rename the values listed under PropertyValues.
 */
#include "refbooks/SelSprKinds.h"

#include "core/documents/CostOrder.h"
#include "core/util/Format.h"

namespace lv::refbooks::selspr {

namespace {

using Col = ui::QueryRowsModel::Column;

// Field names are plain Latin text, while captions are Cyrillic and need decoding as UTF-8.
Col col(const char* field, const char* caption, int width, const QString& format = {}) {
    return Col{QString::fromLatin1(field), QString::fromUtf8(caption), width, format};
}
// Carries a field such as ID in the list without a caption or width, so that it belongs to the row
// although the user is not meant to see it.
Col hidden(const char* field) {
    return Col{QString::fromLatin1(field), {}, 0, {}, true};
}

const QString kDate = QStringLiteral("dd.MM.yyyy");

// The document lists: number, date, counterparty and warehouse.
std::vector<Col> docColumns() {
    // These names are the aliases given in docHeadSql, so a list using them has to start from that
    // query.
    return {col("numdoc", "№ Док.", 7), col("datedoc", "Дата", 11, kDate), col("NameKA", "Контрагент", 20),
            col("NameSclad", "Склад", 16), hidden("ID")};
}

// Ends with two open brackets. The caller closes the first after its date condition and the second
// after its last condition. The caller must also join tKontra and tSklad to T1 in between; without
// that the comma-separated tables would give every combination of their rows.
QString docHeadSql(const char* table) {
    return QStringLiteral("SELECT T1.ID, T1.numdoc, ") + db::dayTextSql(QStringLiteral("T1.dt_doc")) +
           QStringLiteral(" AS datedoc, tKontra.name AS NameKA, tSklad.name AS NameSclad FROM ") +
           QString::fromLatin1(table) + QStringLiteral(" T1, tKontra, tSklad WHERE ((");
}

// For counterparty 15 this gives "(T1.id_kontra=15) AND "; below 1 it gives nothing and the list
// is not narrowed. Because of the trailing AND, another condition has to follow it.
QString kontraFilter(int kontra) {
    return kontra >= 1 ? QStringLiteral("(T1.id_kontra=%1) AND ").arg(kontra) : QString();
}

} // namespace

// Builds a whole configuration from default inputs just to read the flag, so the switch in
// configFor remains the one place where kinds are listed.
bool isKnownKind(int kind) {
    return configFor(kind, Inputs{}).known;
}

// Dates are bound as parameters and integers are written into the SQL text. A kind that sets no
// caption, such as TypeCena or PropertyValues, leaves it as Config has it by default.
Config configFor(int kind, const Inputs& in) {
    Config c;
    c.known = true;
    // Starts with a space, so it can follow a table name or a finished WHERE condition.
    const QString byName = QStringLiteral(" ORDER BY ") + db::ci(QStringLiteral("name"));
    switch (kind) {
    case Proect:
        c.sql = QStringLiteral("SELECT * FROM tProect") + byName;
        c.columns = {col("name", "Наименование", 28), col("koment", "Информация", 20), hidden("ID")};
        c.size = {340, 480};
        c.caption = QStringLiteral("Выбор проекта");
        break;
    case Receipts:
        c.sql = docHeadSql("tDocPrichod") + QStringLiteral("T1.dt_doc>=:pDt_MAX) AND (T1.id_kontra=tKontra.ID) AND "
                                                           "(T1.id_sklad=tSklad.ID)) ORDER BY T1.dt_doc DESC");
        // Despite its name the parameter is the lower bound here: for a document of the 20th the
        // list starts at the 13th, that day included. There is no upper bound, and the newest come
        // first.
        c.params = {{QStringLiteral(":pDt_MAX"), in.date.addDays(-7)}};
        c.columns = docColumns();
        c.size = {375, 0};
        c.caption = QStringLiteral("Выбор документа поступления ТМЦ");
        break;
    case TypeCena:
        c.sql = QStringLiteral("SELECT * FROM tTypeCena") + byName;
        c.columns = {col("name", "Наименование", 33), hidden("ndsVSumme"), hidden("ID")};
        c.size = {230, 0};
        break;
    case Reserves:
        // Here the date is an upper bound and is itself excluded. The optional counterparty filter
        // sits before the fl_proved condition, which is always present and so completes its
        // trailing AND.
        c.sql = docHeadSql("tDocReserv") +
                QStringLiteral("T1.dt_doc<:pDt_MAX) AND (T1.id_kontra=tKontra.ID) AND "
                               "(T1.id_sklad=tSklad.ID) AND ") +
                kontraFilter(in.kontra) + QStringLiteral("(T1.fl_proved=1)) ORDER BY T1.dt_doc");
        c.params = {{QStringLiteral(":pDt_MAX"), in.date}};
        c.columns = docColumns();
        c.size = {375, 0};
        c.caption = QStringLiteral("Выбор документа: Резерв ТМЦ");
        break;
    case Transfers:
        // Transfers have a query of their own because no counterparty is joined. The warehouse
        // shown is the receiving one, taken through id_sklad_In.
        c.sql = QStringLiteral("SELECT T1.ID, T1.numdoc, ") + db::dayTextSql(QStringLiteral("T1.dt_doc")) +
                QStringLiteral(" AS datedoc, tSklad.name AS NameSclad "
                               "FROM tDocPerem T1, tSklad WHERE ((T1.dt_doc>=:pDt_MAX) AND "
                               "(T1.id_sklad_In=tSklad.ID)) ORDER BY T1.dt_doc DESC");
        // With daysBack at 30 the list begins 30 days before the given date.
        c.params = {{QStringLiteral(":pDt_MAX"), in.date.addDays(-in.daysBack)}};
        c.columns = {col("numdoc", "№ Док.", 7), col("datedoc", "Дата", 11, kDate),
                     col("NameSclad", "Склад получатель", 24), hidden("ID")};
        c.size = {300, 0};
        c.caption = QStringLiteral("Выбор документа: Перемещение ТМЦ");
        break;
    case BankAccounts:
        // The counterparty is always part of this condition, unlike in kontraFilter: 0 looks for
        // accounts with id_ka=0 and does not list the accounts of everyone.
        c.sql = QStringLiteral("SELECT ID, name FROM tBankRS WHERE id_ka=") + QString::number(in.kontra);
        c.columns = {col("name", "Наименование", 30), hidden("ID")};
        c.size = {230, 350};
        c.caption = QStringLiteral("Выбор расчетного счета");
        break;
    case Banks:
        // No order is requested, so the rows come as the database returns them.
        c.sql = QStringLiteral("SELECT * FROM tBank");
        c.columns = {col("name", "Наименование", 30), col("adres", "Местонахождение", 15), hidden("bik"),
                     hidden("kor_scet"), hidden("ID")};
        c.size = {340, 480};
        c.caption = QStringLiteral("Выбор банка");
        break;
    case PropertyValues:
        c.sql = QStringLiteral("SELECT * FROM tSVTovar WHERE num_sv=") + QString::number(in.numSV) + byName;
        c.columns = {col("name", "Наименование", 31), hidden("num_sv"), hidden("ID")};
        c.size = {230, 480};
        break;
    case Kassa:
        c.sql = QStringLiteral("SELECT ID, name FROM tKassa");
        c.columns = {col("name", "Наименование", 30), hidden("ID")};
        c.size = {230, 350};
        c.caption = QStringLiteral("Выбор кассы");
        break;
    case Invoices:
        // An invoice is used once a sale names it as its base document.
        c.sql = docHeadSql("tDocSchet") + QStringLiteral("T1.dt_doc<:pDt_MAX) AND (T1.id_kontra=tKontra.ID) AND ") +
                kontraFilter(in.kontra) +
                QStringLiteral("(NOT EXISTS (SELECT 1 FROM tDocRaschod R WHERE R.typeDocOsn=%1 AND "
                               "R.id_DocOsn=T1.ID)) AND (T1.id_sklad=tSklad.ID)) ORDER BY T1.dt_doc")
                    .arg(kind::Schet);
        c.params = {{QStringLiteral(":pDt_MAX"), in.date}};
        c.columns = docColumns();
        c.size = {375, 0};
        c.caption = QStringLiteral("Выбор документа: Счет");
        break;
    case ProdOrders:
        // The condition from realOrderSql is placed inside the outer bracket and needs the alias
        // T1 used here. The list covers the 14 days before the given date and everything after it,
        // oldest first.
        c.sql = QStringLiteral("SELECT T1.ID, T1.numdoc, ") + db::dayTextSql(QStringLiteral("T1.dt_doc")) +
                QStringLiteral(" AS datedoc, tSklad.name AS NameSclad, "
                               "T1.summadoc FROM tPRMDocSakaz T1, tSklad WHERE ((T1.dt_doc>=:pDt_MAX) AND "
                               "(T1.id_sklad_gp=tSklad.ID) AND ") +
                realOrderSql(QStringLiteral("T1")) + QStringLiteral(") ORDER BY T1.dt_doc");
        c.params = {{QStringLiteral(":pDt_MAX"), in.date.addDays(-14)}};
        c.columns = {col("numdoc", "№ Док.", 8), col("datedoc", "Дата", 12, kDate), col("NameSclad", "Склад", 16),
                     col("summadoc", "Сумма докум.", 16, QStringLiteral("#,##0.00")), hidden("ID")};
        c.size = {375, 0};
        c.caption = QStringLiteral("Выбор документа: Заказ на производство");
        break;
    // The braces give `cond` its own scope; without them the later case labels would jump over its
    // initialization, which C++ does not allow.
    case DocKinds: {
        QString cond;
        // The kinds a new document of the target kind can be based on.
        if (in.targetKind == kind::Reserv || in.targetKind == kind::Schet)
            cond = QStringLiteral(" WHERE kod=%1").arg(kind::Raschod);
        else if (in.targetKind == kind::ZakPro)
            cond = QStringLiteral(" WHERE ((kod=%1) or (kod=%2))").arg(kind::Raschod).arg(kind::Schet);
        // For a target kind not named above, `cond` stays empty and the whole table is listed.
        c.sql = QStringLiteral("SELECT kod, name FROM tVidDoc") + cond + byName;
        c.columns = {col("name", "", 30), hidden("kod")};
        // The query selects no ID, so the choice is identified by kod.
        c.keyField = QStringLiteral("kod");
        c.headers = false;
        c.size = {0, 300};
        c.caption = QStringLiteral("Выбор вида документа");
        break;
    }
    case ChoiceVars:
        // The alias GoupName is spelled the same way in the column list and has to stay so. The
        // inner join leaves out variables whose group does not exist.
        c.sql = QStringLiteral("SELECT T1.ID, TG.name AS GoupName, T1.name AS NamePerem FROM tPRMNameBB T1 INNER JOIN "
                               "tPRMGroupB TG ON T1.id_group=TG.ID ORDER BY ") +
                db::ci(QStringLiteral("TG.name")) + QStringLiteral(", ") + db::ci(QStringLiteral("T1.name"));
        c.columns = {col("GoupName", "Группа", 20), col("NamePerem", "Переменная", 20), hidden("ID")};
        c.size = {250, 350};
        c.caption = QStringLiteral("Выбор переменной");
        break;
    case Sales:
        // The same date limit and counterparty filter as for invoices, but without the test for
        // use as a base document.
        c.sql = docHeadSql("tDocRaschod") + QStringLiteral("T1.dt_doc<:pDt_MAX) AND (T1.id_kontra=tKontra.ID) AND ") +
                kontraFilter(in.kontra) + QStringLiteral("(T1.id_sklad=tSklad.ID)) ORDER BY T1.dt_doc");
        c.params = {{QStringLiteral(":pDt_MAX"), in.date}};
        c.columns = docColumns();
        c.size = {375, 0};
        c.caption = QStringLiteral("Выбор документа: Реализация ТМЦ");
        break;
    default:
        // Clears the flag set at the top; isKnownKind depends on this for kinds that have no case.
        c.known = false;
    }
    return c;
}

// Values are read by field name, so columns can be reordered without touching this function. The
// date is worked out before the switch for any kind, though just the document texts use it.
QString chosenText(int kind, const ui::QueryRowsModel& rows, int row) {
    auto v = [&](const char* f) { return rows.value(row, QString::fromLatin1(f)).toString(); };
    const QString date = formatDate(parseDate(v("datedoc")));
    QString text;
    switch (kind) {
    case Receipts:
        text = QStringLiteral("Док. пост. № ") + v("numdoc") + QStringLiteral(" от ") + date + QStringLiteral(" г.");
        break;
    case Reserves:
        text = QStringLiteral(" РЕЗЕРВ № ") + v("numdoc") + QStringLiteral(" от ") + date + QStringLiteral(" г.");
        break;
    case Transfers:
        text = QStringLiteral("№ ") + v("numdoc") + QStringLiteral(" от ") + date + QStringLiteral(" г. (") +
               v("NameSclad") + QLatin1Char(')');
        break;
    case Invoices:
        text = QStringLiteral(" СЧЕТ № ") + v("numdoc") + QStringLiteral(" от ") + date + QStringLiteral(" г.");
        break;
    case ProdOrders:
        text = QStringLiteral("Док. ЗАКАЗ. № ") + v("numdoc") + QStringLiteral(" от ") + date + QStringLiteral(" г.");
        break;
    case Sales:
        // Unlike the other document texts, this one holds the number without the date.
        text = QStringLiteral(" Реализация № ") + v("numdoc");
        break;
    case ChoiceVars:
        text = v("NamePerem");
        break;
    default:
        // Reached by the kinds without a case above; their lists have a name column.
        text = v("name");
    }
    // Keeps the first 250 characters; shorter text is unchanged.
    return text.left(250);
}

// The new value appears in the PropertyValues list opened with the same numSV. The returned ID is
// the one renamePropertyValue expects.
int addPropertyValue(int numSV, const QString& name, db::Connection& c) {
    return static_cast<int>(db::insertReturningId(QStringLiteral("INSERT INTO tSVTovar (name, num_sv) VALUES "
                                                                 "(:pName, :pNumSV)"),
                                                  {{":pName", name}, {":pNumSV", numSV}}, c));
}

// Changes the name alone, so the value stays with its property and keeps its ID.
void renamePropertyValue(int id, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tSVTovar SET name=:pName WHERE ID=") + QString::number(id), {{":pName", name}}, c);
}

} // namespace lv::refbooks::selspr
