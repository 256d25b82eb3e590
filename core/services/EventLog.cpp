#include "core/services/EventLog.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"

namespace lv {

void LogAction(int kodAction, int kodInt, const QString& actionStr, const QString& kodStr, db::Connection& c) {
    // Every posting logs a line: prepared once per connection.
    db::cachedSend(QStringLiteral("INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, kod_INT, "
                                  "kod_STR) VALUES (:pDTAction, :pID_user, :pKodAction, :pActionStr, :pKodINT, "
                                  ":pKodSTR)"),
                   {{":pDTAction", QDateTime::currentDateTime()},
                    {":pID_user", gUser.ID},
                    {":pKodAction", kodAction},
                    {":pActionStr", actionStr.left(250)},
                    {":pKodINT", kodInt},
                    {":pKodSTR", kodStr.left(250)}},
                   c);
}

int AddMyMessage(int dayCount, const QString& miniText, const QString& text, const MessageFont& font,
                 const QDateTime& workDate, db::Connection& c) {
    return static_cast<int>(db::insertReturningId(
        QStringLiteral("INSERT INTO tMyMessage (date_create, user_create, date_work, mini_txt, data_txt, count_day, "
                       "font_name, font_size, font_color, font_bold, font_ital, font_undr, font_sout) VALUES "
                       "(:pNow, :pUserDefID, :pDateWork, :pMiniTXT, :pDataTXT, :pCountDay, :pFontName, :pFontSize, "
                       ":pFontColor, :pFontBold, :pFontItalic, :pFontUnder, :pFontSoOut)"),
        {{":pNow", QDateTime::currentDateTime()},
         {":pUserDefID", gUser.ID},
         {":pDateWork", db::dayStart(workDate.date())},
         {":pMiniTXT", miniText.left(50)},
         {":pDataTXT", text.left(250)},
         {":pCountDay", dayCount},
         {":pFontName", font.name},
         {":pFontSize", font.size},
         {":pFontColor", font.color},
         {":pFontBold", font.bold},
         {":pFontItalic", font.italic},
         {":pFontUnder", font.underline},
         {":pFontSoOut", font.strikeOut}},
        c));
}

QDateTime zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

const QString kLastMoveRead = QStringLiteral("(SELECT MAX(dt_record) FROM tRegDvigTMC)");

QDateTime lastMoveDate(const QVariant& latest) {
    const QDateTime dt = db::fromDbDateTime(latest);
    return dt.isValid() ? dt : zeroDateTime();
}

QDateTime GetLastMoveDate(db::Connection& c) {
    db::Query q(QStringLiteral("SELECT ") + kLastMoveRead, c);
    q.exec();
    if (!q.next())
        return QDateTime::currentDateTime();
    return lastMoveDate(q.value(0));
}

QDateTime GetDateZapret(db::Connection& c) {
    const QVariant v = GetParApl(par::DateZapret, c);
    if (gParAplMissing) {
        const QDateTime d(QDate(1980, 1, 1), QTime(0, 0));
        SetParApl(par::DateZapret, d, c);
        return d;
    }
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
}

} // namespace lv
