#pragma once

#include "core/db/Database.h"
#include "platform/PagedGrid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace lv::shell {

// What the journal of documents lists and how, without the window: the kind
// mask, the period, the search, and the rows of every chosen kind merged in
// date order and read a page at a time.
namespace journal {

// The kinds a journal lists, as a 16-bit mask: kind k (1..14) is bit 14 - k,
// so kind 1 is 8192 and kind 14 is 1. A mask naming no kind lists returns to
// suppliers alone (64), as ticking nothing in the kinds dialog does.
inline constexpr quint16 kDefaultMask = 64;
using KindFlags = std::array<bool, 14>;
KindFlags maskToFlags(quint16 mask);
quint16 flagsToMask(const KindFlags& flags);
// The mask a journal works with: kDefaultMask for one that names no kind.
quint16 usableMask(quint16 mask);

// The captions of the kinds dialog, kinds 1 to 14 in order.
const QStringList& kindCaptions();

// The fields the search box looks in, in the order of its choices.
enum class Search { Number = 0, Counterparty, User, Comment, Date };
QStringList searchCaptions();

// The state picture of a row (field "icon").
namespace icon {
enum : int { PostedCurrent = 0, PostedNotCurrent = 1, NotPosted = 2, OrderState1 = 3, OrderState2 = 4 };
}

// The fields of a journal row, in this order.
const QStringList& rowFields();

// A period of whole days: from the start of `begin`'s day up to, not
// including, the start of the day after `end`.
struct Period {
    QDateTime begin;
    QDateTime end;
};

// What a journal shows.
struct Selection {
    Period period;
    quint16 mask = kDefaultMask;
    Search search = Search::Number;
    QString text; // the search text; empty: every row
};

// The source of the journal's rows: the documents of every chosen kind in
// the period (and matching the search), ordered by date (then kind and ID),
// each call giving the rows after those it gave before. Each kind is read by
// its own short query along its date index, so the first rows of a period of
// a million documents come as fast as those of a hundred.
ui::PagedRowsModel::Source rowSource(const Selection& s, db::Connection& c = db::current());

// The caption: "<title> [<begin> - <end>]".
QString caption(const QString& title, const Period& p);

} // namespace journal
} // namespace lv::shell
