/*
 * Feeds the document journal with rows page by page, merging the tables of the selected document
 * kinds into one list ordered by date. rowSource wraps a Merger in a function that returns the
 * next n rows per call. The Merger keeps one arm per selected kind, each with its own SQL built
 * from that kind's shape, and reads an arm further only when its buffer runs empty. Reading
 * resumes after the last key seen, a pair of stored date and ID, so the SQL order, the bound
 * values and the merge comparison have to agree.
 */
#include "shell/JournalQuery.h"

#include "core/db/Query.h"
#include "core/documents/CostOrder.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"

#include <deque>
#include <map>

namespace lv::shell::journal {

// Position i in the flags stands for the kind kind::First + i, which is how the Merger reads them.
KindFlags maskToFlags(quint16 mask) {
    TBoolArray flags(kind::Count);
    BitsToBoolArray(mask, flags);
    KindFlags out{};
    for (int i = 0; i < kind::Count; ++i)
        out[i] = flags[i];
    return out;
}

quint16 flagsToMask(const KindFlags& flags) {
    return BoolArrayToBits(TBoolArray(flags.begin(), flags.end()));
}

// Only the lowest kind::Count bits name a kind. With a count of 3, say, the test mask would be 7,
// and a mask of 8 would select nothing and be replaced by the default. A mask with at least one
// valid bit is returned as it is.
quint16 usableMask(quint16 mask) {
    return (mask & ((1u << kind::Count) - 1)) == 0 ? kDefaultMask : mask;
}

const QStringList& kindCaptions() {
    static const QStringList captions{QStringLiteral("Поступление ТМЦ"),     QStringLiteral("Перемещение ТМЦ"),
                                      QStringLiteral("Списание ТМЦ"),        QStringLiteral("Реализация ТМЦ"),
                                      QStringLiteral("Резерв ТМЦ"),          QStringLiteral("Строка выписки банка"),
                                      QStringLiteral("Кассовый ордер"),      QStringLiteral("Возврат поставщику"),
                                      QStringLiteral("Платежное поручение"), QStringLiteral("Возврат от покупателя"),
                                      QStringLiteral("Счет на оплату"),      QStringLiteral("Заказ на производство"),
                                      QStringLiteral("Заказ на поставку"),   QStringLiteral("Разборка изделия")};
    return captions;
}

// The captions stand in the same order as the cases in searchCondition.
QStringList searchCaptions() {
    return {QStringLiteral("Номер документа"), QStringLiteral("Контрагент"), QStringLiteral("Пользователь"),
            QStringLiteral("Комментарий"), QStringLiteral("Дата документа")};
}

// The order is that of the values Merger::refill puts into a row; a field added or moved here has
// to change there too, along with kDt and kId.
const QStringList& rowFields() {
    static const QStringList fields{
        QStringLiteral("fl_proved"), QStringLiteral("fl_actual"), QStringLiteral("ID"),        QStringLiteral("VDName"),
        QStringLiteral("kod"),       QStringLiteral("numdoc"),    QStringLiteral("datedoc"),   QStringLiteral("dt_doc"),
        QStringLiteral("summadoc"),  QStringLiteral("KAname"),    QStringLiteral("SkladName"), QStringLiteral("UsName"),
        QStringLiteral("koment"),    QStringLiteral("state"),     QStringLiteral("icon")};
    return fields;
}

QString caption(const QString& title, const Period& p) {
    return title + QStringLiteral(" [") + formatDate(p.begin) + QStringLiteral(" - ") + formatDate(p.end) +
           QLatin1Char(']');
}

namespace {

// How one kind's header row makes a journal row.
struct KindShape {
    QString sum;     // expression of the sum
    QString kontra;  // expression of the counterparty's name
    QString sklad;   // expression of the warehouse's name
    QString joins;   // the joins those need
    QString state;   // production orders: their state
    QString typeDoc; // money documents: incoming 0 or outgoing
};

// Starts from the common shape and lets each kind replace what differs. Every shape yields the
// same columns, with a constant where a kind has no such value, so one reader in refill serves all
// the tables. The strings go into the SQL as they are and must stay fixed expressions.
KindShape shapeOf(int k) {
    const QString joinKontra = QStringLiteral(" LEFT JOIN tKontra K ON K.ID=T.id_kontra");
    const QString joinSklad = QStringLiteral(" LEFT JOIN tSklad S ON S.ID=T.id_sklad");
    KindShape s{QStringLiteral("T.summadoc"), QStringLiteral("K.name"), QStringLiteral("S.name"),
                joinKontra + joinSklad,       QStringLiteral("0"),      QStringLiteral("0")};
    switch (k) {
    case kind::Perem:
        s.sum = QStringLiteral("T.summa_nul");
        s.kontra = QStringLiteral("T.kontra_nul");
        // The warehouse shown for this kind is the one in id_sklad_In, not id_sklad.
        s.joins = QStringLiteral(" LEFT JOIN tSklad S ON S.ID=T.id_sklad_In");
        break;
    case kind::Spisan:
        s.sum = QStringLiteral("T.summa_nul");
        s.kontra = QStringLiteral("T.kontra_nul");
        s.joins = joinSklad;
        break;
    case kind::VipBank:
    // These two kinds add their direction and then share the rest with PP: a counterparty, and a
    // dash for the warehouse.
    case kind::KasOrder:
        s.typeDoc = QStringLiteral("T.typeDoc");
        [[fallthrough]];
    case kind::PP:
        s.sklad = QStringLiteral("'-'");
        s.joins = joinKontra;
        break;
    // With a line sum of 1000 and VAT of 200, ndsInSumma 1 gives 1000, while 0 or null gives 1200.
    // A null VAT counts as zero.
    case kind::Prichod:
    case kind::Raschod:
    case kind::Reserv:
    case kind::VzrPost:
    case kind::Schet:
    case kind::Vozwrat:
        // The amount payable, as the document's window shows it: with VAT on
        // top of the prices the VAT is added to the sum of the lines.
        s.sum = QStringLiteral("(T.summadoc + CASE WHEN COALESCE(T.ndsInSumma, 0)=1 THEN 0 ELSE "
                               "COALESCE(T.ndsSummaDoc, 0) END)");
        break;
    // The counterparty's key is id_ka in this table, and the state is read because stateIcon needs
    // it.
    case kind::ZakPro:
        s.joins = QStringLiteral(" LEFT JOIN tKontra K ON K.ID=T.id_ka") + joinSklad;
        s.state = QStringLiteral("T.state");
        break;
    case kind::SakPost:
        s.sum = QStringLiteral("0");
        s.sklad = QStringLiteral("''");
        s.joins = joinKontra;
        break;
    // All three values are constants, so no join is needed; a search by counterparty compares with
    // an empty text here.
    case kind::DisasPRM:
        s.sum = QStringLiteral("0");
        s.kontra = QStringLiteral("''");
        s.sklad = QStringLiteral("''");
        s.joins.clear();
        break;
    default:
        break;
    }
    return s;
}

// The condition of the search on one kind; empty without a search.
QString searchCondition(Search field, const KindShape& s) {
    switch (field) {
    case Search::Number:
        return db::likeSql(QStringLiteral("CAST(T.numdoc AS TEXT)"), QStringLiteral(":pFind"));
    case Search::Counterparty:
        // Searches the same expression the row displays, so it follows each kind's own source of
        // the name.
        return db::likeSql(QStringLiteral("COALESCE(%1, '')").arg(s.kontra), QStringLiteral(":pFind"));
    case Search::User:
        return db::likeSql(QStringLiteral("COALESCE(U.name, '')"), QStringLiteral(":pFind"));
    case Search::Comment:
        return db::likeSql(QStringLiteral("COALESCE(T.koment, '')"), QStringLiteral(":pFind"));
    case Search::Date:
        return db::likeSql(db::dayTextSql(QStringLiteral("T.dt_doc"), db::DayText::Short), QStringLiteral(":pFind"));
    }
    return {};
}

// Numbers and dates are looked for from their start, names and comments
// anywhere in them.
db::LikeMatch searchMatch(Search field) {
    // Typing 12 as a number finds 12 and 1204 but not 312; in a comment it is found at any place.
    return field == Search::Number || field == Search::Date ? db::LikeMatch::Prefix : db::LikeMatch::Contains;
}

// The rows of one kind after a key (date as stored, then ID), in that order.
QString kindSql(int k, bool searching, Search field) {
    // The shape's joins must define the aliases K and S wherever its expressions use them; T and U
    // are fixed by the statement itself.
    const KindShape s = shapeOf(k);
    // All nine values go in with one arg call, so a percent sign inside one of them is not taken
    // for a placeholder. The condition on the last key is complete only together with refill,
    // which raises :pFrom to the last date: on that date the ID must then be greater, and later
    // dates pass with any ID. The end of the period is exclusive.
    return QStringLiteral("SELECT T.ID, T.numdoc, T.dt_doc, %1, %2, %3, U.name, T.koment, T.fl_proved, T.fl_actual, "
                          "%4, %5 FROM %6 T%7 LEFT JOIN tUser U ON U.ID=T.id_user "
                          "WHERE T.dt_doc>=:pFrom AND T.dt_doc<:pEnd AND (T.dt_doc>:pLastDt OR T.ID>:pLastId)%8%9 "
                          "ORDER BY T.dt_doc, T.ID LIMIT :pLimit")
        .arg(s.sum, s.kontra, s.sklad, s.state, s.typeDoc, GetDocTableName(k), s.joins,
             searching ? QStringLiteral(" AND ") + searchCondition(field, s) : QString(),
             // The order a product is being costed on is no document.
             k == kind::ZakPro ? QStringLiteral(" AND ") + realOrderSql(QStringLiteral("T")) : QString());
}

std::map<int, QString> kindNames(db::Connection& c) {
    std::map<int, QString> names;
    db::Query q(QStringLiteral("SELECT kod, name FROM tVidDoc"), c);
    q.exec();
    while (q.next())
        names[q.value(0).toInt()] = q.value(1).toString();
    return names;
}

// Only bank lines and cash orders tell incoming from outgoing: type 0 is incoming, any other value
// outgoing. Other kinds keep their plain name.
QString kindTitle(int k, const QString& name, int typeDoc) {
    if (k == kind::VipBank)
        return name + (typeDoc == 0 ? QStringLiteral(" (приход)") : QStringLiteral(" (расход)"));
    if (k == kind::KasOrder)
        return name + (typeDoc == 0 ? QStringLiteral(" приходный") : QStringLiteral(" расходный"));
    return name;
}

// Posting takes precedence, so a posted production order shows a posted icon whatever its state.
// An unposted one in a state other than 1 or 2 looks like any unposted document.
int stateIcon(int k, bool posted, bool actual, int state) {
    if (posted)
        return actual ? icon::PostedCurrent : icon::PostedNotCurrent;
    if (k == kind::ZakPro && state == 1)
        return icon::OrderState1;
    if (k == kind::ZakPro && state == 2)
        return icon::OrderState2;
    return icon::NotPosted;
}

// Merges several sorted streams: each arm holds its rows in key order, so the earliest unread row
// overall is at the front of some arm.
class Merger {
public:
    Merger(const Selection& s, db::Connection& c) : m_c(c), m_names(kindNames(c)) {
        // Kept as text in the stored form, because refill compares it with the last stored date.
        // The time of day in the selected period is dropped on both ends.
        m_from = db::toDbDateTime(db::dayStart(s.period.begin.date()));
        m_end = db::periodEnd(s.period.end.date());
        const bool searching = !s.text.isEmpty();
        // An empty m_find later tells refill not to bind :pFind, matching the SQL, which contains
        // that parameter only when searching.
        if (searching)
            m_find = db::likePattern(s.text, searchMatch(s.search));
        const KindFlags flags = maskToFlags(usableMask(s.mask));
        for (int k = kind::First; k <= kind::Last; ++k)
            if (flags[k - kind::First])
                m_arms.push_back(Arm{k, kindSql(k, searching, s.search), {}, QStringLiteral(""), 0, false});
    }

    // Returns at most n rows and continues where the previous call stopped; fewer than n means
    // that all arms are exhausted.
    std::vector<ui::PagedRowsModel::Row> next(int n) {
        std::vector<ui::PagedRowsModel::Row> out;
        out.reserve(n);
        while (static_cast<int>(out.size()) < n) {
            Arm* best = nullptr;
            for (Arm& a : m_arms) {
                // Every arm must show its front row or be done before one is chosen, otherwise an
                // earlier row still unread could be passed over. One refill is enough, as it
                // either brings rows or sets done.
                if (a.rows.empty() && !a.done)
                    refill(a, n - static_cast<int>(out.size()));
                if (!a.rows.empty() && (!best || before(a, *best)))
                    best = &a;
            }
            if (!best)
                break;
            out.push_back(std::move(best->rows.front()));
            best->rows.pop_front();
        }
        return out;
    }

private:
    struct Arm {
        int kind;
        QString sql;
        std::deque<ui::PagedRowsModel::Row> rows;
        QString lastDt; // key of the last row read: date as stored (empty, never null, at first), ID
        qint64 lastId;
        // Means that the table has no further rows to read; rows already buffered may still be
        // waiting.
        bool done;
    };
    // Index of the stored date in a row as built by refill; before() sorts by it.
    static constexpr int kDt = 7; // positions in the row
    static constexpr int kId = 2;

    static bool before(const Arm& a, const Arm& b) {
        const QString da = a.rows.front()[kDt].toString();
        const QString db = b.rows.front()[kDt].toString();
        // On equal dates the lower kind number goes first, which keeps the order the same from
        // page to page.
        return da < db || (da == db && a.kind < b.kind); // one arm per kind: the ID decides within it
    }

    void refill(Arm& a, int wanted) {
        // A page of each kind at least: a kind whose rows come late in the
        // period is then read once per page, not once per row.
        const int limit = std::max(wanted, 64);
        db::CachedQuery q(a.sql, m_c);
        // On the first read lastDt is empty and the period's start applies. Later the start moves
        // up to the last date read; without that, an earlier row with a greater ID would satisfy
        // the key condition and come back again.
        q->bind(QStringLiteral(":pFrom"), a.lastDt > m_from ? a.lastDt : m_from);
        q->bind(QStringLiteral(":pEnd"), m_end);
        q->bind(QStringLiteral(":pLastDt"), a.lastDt);
        q->bind(QStringLiteral(":pLastId"), a.lastId);
        q->bind(QStringLiteral(":pLimit"), limit);
        if (!m_find.isEmpty())
            q->bind(QStringLiteral(":pFind"), m_find);
        q->exec();
        int got = 0;
        // A kind absent from tVidDoc gets an empty name, added to the map by this access.
        const QString& name = m_names[a.kind];
        while (q->next()) {
            ++got;
            const QString dt = q->value(2).toString();
            const int typeDoc = q->value(11).toInt();
            const bool posted = q->value(8).toInt() == 1;
            const bool actual = q->value(9).toInt() == 1;
            // The order must match rowFields. The date goes in twice: converted for display, and
            // as stored for the merge.
            a.rows.push_back({q->value(8), q->value(9), q->value(0), kindTitle(a.kind, name, typeDoc), a.kind,
                              q->value(1), db::fromDbDateTime(dt).date(), dt, q->value(3), q->value(4), q->value(5),
                              q->value(6), q->value(7), q->value(10),
                              stateIcon(a.kind, posted, actual, q->value(10).toInt())});
            // The key moves along with each row, so after the loop it is that of the last one and
            // the next read starts right behind it.
            a.lastDt = dt;
            a.lastId = q->value(0).toLongLong();
        }
        // A short page proves the end. If exactly limit rows were left, one more query finds
        // nothing and sets done then.
        if (got < limit)
            a.done = true;
    }

    // Held by reference, so the connection has to outlive the source returned by rowSource.
    db::Connection& m_c;
    std::map<int, QString> m_names;
    QString m_from;
    QDateTime m_end;
    QString m_find;
    std::vector<Arm> m_arms;
};

} // namespace

ui::PagedRowsModel::Source rowSource(const Selection& s, db::Connection& c) {
    // The function owns the Merger through a shared pointer: copies of it share one reading
    // position, and a new selection needs a new source.
    auto merger = std::make_shared<Merger>(s, c);
    return [merger](int n) { return merger->next(n); };
}

} // namespace lv::shell::journal
