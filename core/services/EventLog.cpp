/*
 * Writes two sorts of rows for the current user: event log lines and reminders. Both functions
 * take the moment from the database layer's clock for the given connection, bind values by name,
 * and shorten the texts before storing them.
 */
#include "core/services/EventLog.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"

namespace lv {

// Opens no transaction of its own: on a connection where the caller has one open, the log line
// belongs to that transaction and shares its outcome.
void LogAction(int kodAction, int kodInt, const QString& actionStr, const QString& kodStr, db::Connection& c) {
    // Every posting logs a line: prepared once per connection.
    db::cachedSend(QStringLiteral("INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, kod_INT, "
                                  "kod_STR) VALUES (:pDTAction, :pID_user, :pKodAction, :pActionStr, :pKodINT, "
                                  ":pKodSTR)"),
                   {{":pDTAction", db::clockNow(c)},
                    {":pID_user", gUser.ID},
                    {":pKodAction", kodAction},
                    {":pActionStr", actionStr.left(250)},
                    {":pKodINT", kodInt},
                    {":pKodSTR", kodStr.left(250)}},
                   c);
}

// The time of day in `workDate` is dropped, so a reminder given for 14:30 is stored with the start
// of that day.
int AddMyMessage(int dayCount, const QString& miniText, const QString& text, const MessageFont& font,
                 const QDateTime& workDate, db::Connection& c) {
    // The creation moment and the work date are separate values: a reminder written today may
    // start on a later day.
    return static_cast<int>(db::insertReturningId(
        QStringLiteral("INSERT INTO tMyMessage (date_create, user_create, date_work, mini_txt, data_txt, count_day, "
                       "font_name, font_size, font_color, font_bold, font_ital, font_undr, font_sout) VALUES "
                       "(:pNow, :pUserDefID, :pDateWork, :pMiniTXT, :pDataTXT, :pCountDay, :pFontName, :pFontSize, "
                       ":pFontColor, :pFontBold, :pFontItalic, :pFontUnder, :pFontSoOut)"),
        {{":pNow", db::clockNow(c)},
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

} // namespace lv
