/*
 * Moves the values of a parameter list between the screen, the database and the program's global
 * settings. The table in rows() fixes the order, and the string lists passed around match it by
 * index. readRows produces such a list; an edited one should pass checkRows before writeRowParams
 * and applyRowSettings take it, since those two convert numbers without looking at failures.
 * Database parameters go through writeRowParams, workstation settings through applyRowSettings.
 */
#include "refbooks/ParAlpLogic.h"

#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/params/ParApl.h"
#include "core/serial/ScanPort.h"
#include "core/util/Format.h"
#include "platform/FieldSet.h"

#include <limits>

namespace lv::refbooks::paralp {

namespace {
// The key is decoded as UTF-8 because the captions are Cyrillic literals.
Row par(const char* key, int code, bool integer = false) {
    return {QString::fromUtf8(key), integer ? Kept::ParInt : Kept::ParText, code};
}
Row setting(const char* key, Kept kept) {
    return {QString::fromUtf8(key), kept, 0};
}

// applyRowSettings takes exactly "1" as on, so the two must agree on this text.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

constexpr int kMaxInt = std::numeric_limits<int>::max();
} // namespace

// Built once, at the first call. A value has no link to its row except the index, so inserting or
// moving a row changes the meaning of that position in the lists that readRows returns and the
// other functions accept.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        par("Наименование организации", par::OrgName),
        par("Директор", par::Director),
        par("Гл. бухгалтер", par::ChiefAccountant),
        par("Зав. хозяйством", par::Storekeeper),
        par("Кассир", par::Cashier),
        setting("Путь к БД*", Kept::PathBase),
        par("Использовать НДС", par::UseNds, true),
        setting("Запрос перед выходом*", Kept::QueryClose),
        par("Адрес организации", par::OrgAddress),
        par("Печать артикула на чеке", par::PrintArticleOnCheck, true),
        par("Запрет на удаление документов", par::BanDeleteDocs, true),
        setting("COM порт кассы*", Kept::ComKassa),
        par("ИНН организации", par::OrgINN),
        setting("Скорость порта кассы*", Kept::BaudKassa),
        setting("Использование кассы*", Kept::AutoKassa),
        par("Название магазина", par::ShopName),
        setting("Печать НДС на чеке*", Kept::PrnNDS),
        par("Запрос причины удаления", par::AskDeleteReason, true),
        par("Свойство 1 номенклатуры", par::GoodsProp1Caption),
        par("Свойство 2 номенклатуры", par::GoodsProp2Caption),
        par("Свойство 3 номенклатуры", par::GoodsProp3Caption),
        par("КПП организации", par::OrgKPP),
        setting("COM порт сканера диск.карты*", Kept::ComDCard),
        par("ОГРН организации", par::OrgOGRN),
        par("Сокращ. наим. организации", par::OrgShortName),
        par("Телефон организации", par::OrgPhone),
        par("Шапка чека стр.1", par::CheckHeader1),
        par("Шапка чека стр.2", par::CheckHeader2),
        par("Шапка чека стр.3", par::CheckHeader3),
        par("Параметр 1 номенклатуры", par::GoodsParam1Caption),
        par("Параметр 2 номенклатуры", par::GoodsParam2Caption),
        par("Параметр 3 номенклатуры", par::GoodsParam3Caption),
        par("Наименование прайса", par::PriceListTitle),
        par("Наименование доп.журнала", par::ExtraJournalTitle),
        par("Разрешение на ввод скидки", par::DiscountMaxLevel, true),
        setting("Вывод сообщений на форме*", Kept::ShowMsg),
        setting("Отступ справа от формы*", Kept::PositionMes),
    };
    return r;
}

// Each case has to append exactly one string. A kind of row that appended none would shift the
// values after it onto the wrong rows.
QStringList readRows(db::Connection& c) {
    QStringList out;
    for (const Row& r : rows()) {
        switch (r.kept) {
        case Kept::ParText:
            out << GetParApl(r.par, c).toString();
            break;
        case Kept::ParInt:
            // Going through a number normalizes the text: a stored value that does not convert is
            // shown as "0".
            out << QString::number(GetParApl(r.par, c).toLongLong());
            break;
        case Kept::PathBase:
            out << PathBase;
            break;
        case Kept::QueryClose:
            out << flag(gQueryClose);
            break;
        case Kept::ComKassa:
            out << QString::number(gNumComPortKassa);
            break;
        case Kept::BaudKassa:
            out << QString::number(gBaudRateKassa);
            break;
        case Kept::AutoKassa:
            out << QString::number(gAutoKassa);
            break;
        case Kept::PrnNDS:
            out << QString::number(gPrnNDSChek);
            break;
        case Kept::ComDCard:
            out << gNumComPortDCard;
            break;
        case Kept::ShowMsg:
            out << flag(gShowMsg);
            break;
        case Kept::PositionMes:
            out << QString::number(PositionMes);
            break;
        }
    }
    return out;
}

// Both bounds are included, and spaces around the number are ignored. `out` is written only on
// success, so a caller's earlier value survives a failed check.
bool wholeIn(const QString& text, int min, int max, int* out) {
    bool ok = false;
    const int v = parseInt(text.trimmed(), &ok);
    if (!ok || v < min || v > max)
        return false;
    if (out)
        *out = v;
    return true;
}

QString numberMessage(const QString& what) {
    return ui::numberFieldsMessage() + QLatin1Char('\r') + what;
}

// Stops at the first row that does not fit and names it by its key. Text, folder and flag rows
// take the default branch and accept anything. With a list shorter than the table, just the rows
// that have a value are checked.
QString checkRows(const QStringList& values) {
    const auto& r = rows();
    for (size_t i = 0; i < r.size() && i < size_t(values.size()); ++i) {
        const QString& v = values.at(int(i));
        bool fits = true;
        switch (r[i].kept) {
        case Kept::ParInt:
        case Kept::AutoKassa:
        case Kept::PrnNDS:
        case Kept::PositionMes:
            // Negative numbers are allowed; the range leaves out nothing but the lowest int.
            fits = wholeIn(v, -kMaxInt, kMaxInt);
            break;
        case Kept::ComKassa:
            // The limit comes from applyRowSettings, which narrows this value to quint8: 256 would
            // turn into port 0 there.
            fits = wholeIn(v, 0, 255);
            break;
        case Kept::ComDCard:
            // The card reader's port: its number, or a device path.
            fits = isScanPortSetting(v, 0);
            break;
        case Kept::BaudKassa:
            fits = wholeIn(v, 0, kMaxInt);
            break;
        default:
            break;
        }
        if (!fits)
            return numberMessage(r[i].key);
    }
    return {};
}

// Settings of the workstation are passed over here. Text is stored as typed, with its outer
// spaces, while numbers are trimmed first, just as wholeIn does when checking them.
void writeRowParams(const QStringList& values, db::Connection& c) {
    const auto& r = rows();
    for (size_t i = 0; i < r.size() && i < size_t(values.size()); ++i) {
        if (r[i].kept == Kept::ParText)
            SetParApl(r[i].par, values.at(int(i)), c);
        else if (r[i].kept == Kept::ParInt)
            SetParApl(r[i].par, parseInt(values.at(int(i)).trimmed()), c);
    }
}

// Changes global variables and touches no database. Numbers are expected to have passed checkRows,
// since the result of parseInt is used directly.
void applyRowSettings(const QStringList& values) {
    const auto& r = rows();
    for (size_t i = 0; i < r.size() && i < size_t(values.size()); ++i) {
        const QString v = values.at(int(i)).trimmed();
        switch (r[i].kept) {
        case Kept::PathBase:
            // Folders end in '/'; an empty one leaves the setting as it was.
            if (!v.isEmpty())
                PathBase = v.endsWith(QLatin1Char('/')) ? v : v + QLatin1Char('/');
            break;
        case Kept::QueryClose:
            // Any text other than "1", an empty one included, switches the question off.
            gQueryClose = v == QLatin1String("1");
            break;
        case Kept::ComKassa:
            gNumComPortKassa = quint8(parseInt(v));
            break;
        case Kept::BaudKassa:
            gBaudRateKassa = parseInt(v);
            break;
        case Kept::AutoKassa:
            gAutoKassa = parseInt(v);
            break;
        case Kept::PrnNDS:
            gPrnNDSChek = parseInt(v);
            break;
        case Kept::ComDCard:
            gNumComPortDCard = v;
            break;
        case Kept::ShowMsg:
            gShowMsg = v == QLatin1String("1");
            break;
        case Kept::PositionMes:
            PositionMes = parseInt(v);
            break;
        case Kept::ParText:
            // The caption's place is its code's distance from the first one, so GoodsProp1Caption
            // fills slot 0. This relies on the three codes being consecutive. The untrimmed value
            // is used, so that the caption matches what writeRowParams stores. Other text
            // parameters need nothing here.
            if (r[i].par >= par::GoodsProp1Caption && r[i].par <= par::GoodsProp3Caption)
                gSvTovCaption[size_t(r[i].par - par::GoodsProp1Caption)] = values.at(int(i));
            break;
        // Integer parameters live in the database, so there is no global to update.
        case Kept::ParInt:
            break;
        }
    }
}

} // namespace lv::refbooks::paralp
