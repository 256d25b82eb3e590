#pragma once

#include "core/db/Database.h"
#include "core/kinds/Kinds.h"
#include "core/posting/DocumentOrder.h"

#include <QDateTime>
#include <QString>

namespace lv {

// Appends a line to the event log (tListActionUsers) for the current user at
// the current moment. Both texts are cut to 250 characters. Errors propagate.
void LogAction(int kodAction, int kodInt, const QString& actionStr, const QString& kodStr = {},
               db::Connection& c = db::current());

// Font of a reminder's text (colour as a 0x00BBGGRR value, as stored).
struct MessageFont {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Inserts a reminder (tMyMessage) shown from the work date's day on for
// `dayCount` days. Texts are cut to 50 and 250 characters. Returns its ID.
int AddMyMessage(int dayCount, const QString& miniText, const QString& text, const MessageFont& font,
                 const QDateTime& workDate, db::Connection& c = db::current());

// The moments the order of documents reads (zeroDateTime, GetLastMoveDate,
// kLastMoveRead, lastMoveDate, GetDateZapret) are in
// core/posting/DocumentOrder.h.

} // namespace lv
