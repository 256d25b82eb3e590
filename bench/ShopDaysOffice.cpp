// The back office of a shop's days: the shop it keeps, each day's documents
// written through their records and posted a few seconds after their date
// through the guarded entry, and the check of the registers at the end.
#include "bench/ShopDays.h"

#include "bench/Engines.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/InvoiceRecord.h"
#include "core/documents/MoneyRecord.h"
#include "core/documents/ProdOrderRecord.h"
#include "core/documents/ReceiptRecord.h"
#include "core/documents/ReturnRecord.h"
#include "core/documents/ReturnToSupplierRecord.h"
#include "core/documents/TransferRecord.h"
#include "core/documents/WriteOffRecord.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/posting/DocumentOrder.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostChecked.h"
#include "core/posting/PostDocument.h"
#include "core/posting/PostingRun.h"
#include "core/services/Barcodes.h"
#include "core/services/KeptBalancesCheck.h"
#include "datakit/Builders.h"
#include "datakit/SyntheticData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace lv::bench::shopdays {

// Only the start of the text is compared, so a question whose tail varies still lands in its own
// count.
void Boxes::asked(const QString& text) {
    if (text.startsWith(kSequenceQuestion))
        ++sequence;
    else if (text.startsWith(kBatchOffer))
        ++batchOffer;
    else
        ++otherQuestions;
}

// Adds up how often each text was shown, not how many texts there are: one seen three times and
// another seen once give 4.
int Boxes::messageCount() const {
    int n = 0;
    for (const auto& [text, times] : messages)
        n += times;
    return n;
}

// Waits while still running this thread's event loop, so queued events are handled meanwhile. Zero
// seconds returns at once without handling any.
void pause(double seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

namespace {

// The back office's user: every question answered Yes, every box counted.
class OfficeUser final : public MessageService {
public:
    explicit OfficeUser(Boxes& boxes) : m_boxes(boxes) {}
    void showMessage(const QString& text) override { m_boxes.said(text); }
    MsgResult messageDlg(const QString& text, MsgType, MsgButtons buttons, const QString&) override {
        // A box with only an Ok button is a notice, not a question, so it is counted among the
        // messages.
        if (buttons == MsgButtons::Ok) {
            showMessage(text);
            return MsgResult::Ok;
        }
        m_boxes.asked(text);
        return MsgResult::Yes;
    }
    // Prompts for input count as questions too, but get no value back, unlike the Yes given to a
    // choice of buttons.
    std::optional<QString> inputQuery(const QString&, const QString& prompt, const QString&) override {
        m_boxes.asked(prompt);
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }

private:
    Boxes& m_boxes;
};

// The back office's user is answering while it lives.
class Answering {
public:
    explicit Answering(Boxes& boxes) : m_user(boxes) { setMessageService(&m_user); }
    // Clears the service instead of restoring an earlier one, so two of these must not overlap:
    // the end of the inner one would leave the outer one unanswered.
    ~Answering() { setMessageService(nullptr); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

private:
    OfficeUser m_user;
};

db::ColumnValues pricedLine(int goods, double kolvo, double cena) {
    return {{"id_tovar", goods}, {"kolvo", kolvo}, {"cena", cena}, {"summa", kolvo * cena}};
}

db::ColumnValues quantityLine(int goods, double kolvo) {
    return {{"id_tovar", goods}, {"kolvo", kolvo}};
}

// One document of the day: written through its record (dated now), then
// posted through the guarded entry `postDelay` seconds later.
struct Written {
    int kind = 0;
    // Zero means the save failed, and post skips such a document.
    int id = 0;
    QDateTime date;
};

class Office {
public:
    // The shop and the figures are held by reference and must outlive the office. The fixed seed
    // makes the random sequence the same in each run.
    Office(const Shop& shop, OfficeFigures& out) : m_shop(shop), m_out(out), m_random(5) {}

    // The day's documents, in the order a back office enters them.
    std::vector<std::function<Written()>> day() {
        // Nothing is written here: each closure creates its document when it is called. The
        // closures capture this office and must not outlive it.
        return {
            [&] { return receipt(); },         [&] { return payment(); },          [&] { return transfer(); },
            [&] { return writeOff(); },        [&] { return invoice(); },          [&] { return cashOrder(); },
            [&] { return returnFromBuyer(); }, [&] { return returnToSupplier(); }, [&] { return productionOrder(); }};
    }

    void post(const Written& w) {
        // Failed saves carry id 0. They and the kinds without posting leave both posted and
        // refused untouched.
        if (w.id <= 0 || !isPostingKind(w.kind))
            return;
        QString message;
        if (PostDocumentChecked(w.kind, w.id, true, message, w.date)) {
            ++m_out.posted;
        } else {
            ++m_out.refused;
            m_out.refusals << QStringLiteral("%1/%2: %3").arg(w.kind).arg(w.id).arg(message);
        }
    }

private:
    // Needs a non-empty shelf. Picks are independent, so two lines of one document can name the
    // same goods.
    int anyGoods() { return m_shop.onShelf[size_t(m_random.bounded(int(m_shop.onShelf.size())))]; }

    // A record of a new document with the shop's references set.
    template <typename R, typename... Args> std::unique_ptr<R> fresh(Args&&... args) {
        auto r = std::make_unique<R>(std::forward<Args>(args)...);
        r->startNew();
        r->setRef(QStringLiteral("id_proect"), m_shop.project, QStringLiteral("Розница"));
        return r;
    }

    Written saved(DocumentRecord& r, const std::vector<db::ColumnValues>& lines) {
        // Money and production orders come without lines and are saved by header alone. A failed
        // save is listed in refusals but does not raise refused, which counts postings only.
        const SaveOutcome o = lines.empty() ? r.save() : r.saveWithLines(lines);
        if (!o.ok()) {
            m_out.refusals << QStringLiteral("%1: не сохранен: %2").arg(r.entry().kind).arg(o.message);
            return {r.entry().kind, 0, {}};
        }
        ++m_out.written;
        return {r.entry().kind, r.id(), r.date()};
    }

    Written receipt() {
        auto r = fresh<ReceiptRecord>();
        r->setRef(QStringLiteral("id_kontra"), m_shop.supplier, QStringLiteral("Поставщик"));
        r->setRef(QStringLiteral("id_sklad"), m_shop.floor, QStringLiteral("Магазин"));
        std::vector<db::ColumnValues> lines;
        // Five lines of 20 pieces at 6 make 5 * 120 = 600, the amount payment uses for the same
        // supplier.
        for (int i = 0; i < 5; ++i)
            lines.push_back(pricedLine(anyGoods(), 20, 6));
        return saved(*r, lines);
    }

    Written money(int kind, int kontra, int direction, double amount) {
        auto r = fresh<MoneyRecord>(kind);
        r->setRef(QStringLiteral("id_kontra"), kontra, QStringLiteral("Контрагент"));
        r->setDirection(direction);
        r->setAmount(amount);
        // Not each money kind has a cash desk, so the record is asked before one is set.
        if (r->hasCashDesk())
            r->setCashDesk(m_shop.cashDesk);
        return saved(*r, {});
    }
    Written payment() { return money(kind::VipBank, m_shop.supplier, 1, 600); }
    Written cashOrder() { return money(kind::KasOrder, m_shop.buyer, 0, 150); }

    Written transfer() {
        auto r = fresh<TransferRecord>();
        // The source is the floor because the opening receipt stocks only that warehouse; the
        // store begins empty.
        r->setRef(QStringLiteral("id_sklad_Out"), m_shop.floor, QStringLiteral("Магазин"));
        r->setRef(QStringLiteral("id_sklad_In"), m_shop.store, QStringLiteral("Склад"));
        // Braced elements are evaluated left to right, so the three random picks are drawn in a
        // fixed order.
        return saved(*r, {quantityLine(anyGoods(), 2), quantityLine(anyGoods(), 2), quantityLine(anyGoods(), 2)});
    }

    Written writeOff() {
        auto r = fresh<WriteOffRecord>();
        r->setRef(QStringLiteral("id_sklad"), m_shop.floor, QStringLiteral("Магазин"));
        return saved(*r, {quantityLine(anyGoods(), 1), quantityLine(anyGoods(), 1)});
    }

    // A buyer's document of the shop floor at the retail price.
    template <typename R> Written toBuyer(const std::vector<db::ColumnValues>& lines) {
        auto r = fresh<R>();
        r->setRef(QStringLiteral("id_kontra"), m_shop.buyer, QStringLiteral("Покупатель"));
        r->setRef(QStringLiteral("id_sklad"), m_shop.floor, QStringLiteral("Магазин"));
        r->setRef(QStringLiteral("id_typeCena"), m_shop.retail, QStringLiteral("Розничная"));
        return saved(*r, lines);
    }
    Written invoice() { return toBuyer<InvoiceRecord>({pricedLine(anyGoods(), 3, 15), pricedLine(anyGoods(), 2, 15)}); }
    // A buyer brings back goods of the last sale posted to the shop's buyer.
    Written returnFromBuyer() {
        // The newest sale is the one with the highest ID, and its first line gives the goods. The
        // day's invoice has had its turn at posting before this runs, so it can already be found.
        // With no posted sale the result is null and a random item from the shelf is used.
        const QVariant sold =
            db::scalar(QStringLiteral("SELECT L.id_tovar FROM tTabRaschod L, tDocRaschod D WHERE D.ID=L.id_doc AND "
                                      "D.fl_proved=1 AND D.id_kontra=%1 ORDER BY D.ID DESC, L.ID LIMIT 1")
                           .arg(m_shop.buyer));
        return toBuyer<ReturnRecord>({pricedLine(sold.isNull() ? anyGoods() : sold.toInt(), 1, 15)});
    }

    Written returnToSupplier() {
        auto r = fresh<ReturnToSupplierRecord>();
        r->setRef(QStringLiteral("id_kontra"), m_shop.supplier, QStringLiteral("Поставщик"));
        r->setRef(QStringLiteral("id_sklad"), m_shop.floor, QStringLiteral("Магазин"));
        return saved(*r, {pricedLine(anyGoods(), 1, 6)});
    }

    // The order's header through its record; its made product and material
    // as the order's writer stores them.
    Written productionOrder() {
        auto r = fresh<ProdOrderRecord>();
        r->setRef(QStringLiteral("id_sklad"), m_shop.floor, QStringLiteral("Магазин"));
        r->setRef(QStringLiteral("id_sklad_gp"), m_shop.store, QStringLiteral("Склад"));
        Written w = saved(*r, {});
        // The item and material rows refer to the header's id, so a failed save leaves both out.
        // The material also needs the id of the item it belongs to.
        if (w.id > 0) {
            test::Builder b;
            const int item = b.orderItem(w.id, m_shop.product, QStringLiteral("Набор"), 1);
            b.orderMaterial(w.id, item, anyGoods(), 2);
        }
        return w;
    }

    const Shop& m_shop;
    OfficeFigures& m_out;
    QRandomGenerator m_random;
};

} // namespace

Shop buildShop(int goods, int stocked) {
    Shop s;
    // A year back at midnight, so the opening receipt is older than the documents runOffice
    // writes.
    s.opened = QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0));
    std::vector<test::Line> shelf;
    {
        db::Transaction tr;
        test::Builder b;
        s.floor = b.warehouse(QStringLiteral("Магазин"));
        s.store = b.warehouse(QStringLiteral("Склад"));
        s.buyer = b.counterparty(QStringLiteral("Покупатель"));
        s.supplier = b.counterparty(QStringLiteral("Поставщик"));
        s.project = b.project(QStringLiteral("Розница"));
        s.retail = b.priceType(QStringLiteral("Розничная"));
        s.cashDesk = b.cashDesk(QStringLiteral("Касса"));
        s.product = b.goods(QStringLiteral("Набор"));
        // Spreads the stocked goods through the list: 1000 goods with 200 stocked give a step of
        // 5. With more stocked than goods the step stays 1 and the whole list is stocked. The
        // inner max avoids a division by zero.
        const int every = std::max(1, goods / std::max(1, stocked));
        for (int i = 0; i < goods; ++i) {
            const int g = b.goods(QStringLiteral("Товар %1").arg(i + 1), {{"shtrich", MakeEAN13Prefix2(i + 1, 1)}});
            b.price(g, s.retail, s.opened, 10.0 + i % 490);
            // The size test caps the shelf when the step was rounded down: 1000 goods with 300
            // stocked give step 3 and 334 candidates, of which the first 300 are taken.
            if (i % every == 0 && int(shelf.size()) < stocked) {
                shelf.push_back({g, 1000, 5.0 + i % 300});
                s.onShelf.push_back(g);
            }
        }
        tr.commit();
    }
    test::Builder b;
    const int receipt = b.receipt(s.opened, s.floor, s.supplier, shelf);
    // The opening stock must be in the registers before the office starts, or its first transfers
    // and sales would have little to draw on.
    if (!PostDocument(kind::Prichod, receipt, true))
        stop(QStringLiteral("the opening receipt did not post: %1").arg(lastError()));
    // These rights are globals and nothing here takes them back, so the grant lasts beyond
    // buildShop.
    for (TRights* r : {&gRightsPost, &gRightsReal, &gRightsSakaz, &gRightsVozwrat})
        *r = TRights{true, true, true, true, true, true};
    gatherStatistics(db::current(), true);
    return s;
}

OfficeFigures runOffice(const Shop& shop, int days, double daySeconds, double postDelay) {
    OfficeFigures out;
    Answering answering(out.boxes);
    Office office(shop, out);
    QElapsedTimer clock;
    clock.start();
    for (int d = 0; d < days; ++d) {
        const auto documents = office.day();
        const double slot = daySeconds / double(documents.size());
        for (size_t i = 0; i < documents.size(); ++i) {
            // Times count from the start of the run, not from the previous document, so delays do
            // not add up. With 90-second days and nine documents a slot is 10 seconds, and the
            // fourth document of the second day is due at 90 + 30 = 120. A late one starts at
            // once.
            const double at = d * daySeconds + double(i) * slot;
            pause(std::max(0.0, at - clock.elapsed() / 1e3));
            const Written w = documents[i]();
            // The delay is spent inside the slot, so a postDelay longer than the slot pushes the
            // following documents past their times.
            pause(postDelay);
            office.post(w);
        }
    }
    // Fills out the last slot, so the run lasts at least days * daySeconds.
    pause(std::max(0.0, days * daySeconds - clock.elapsed() / 1e3));
    return out;
}

namespace {

// Registers a posting writes, and the batches' kept balances.
const char* const kRegisters[] = {"tRegDvigTMC",   "tRegDvigToROL",   "tRegRealTov",      "tRegUslug",
                                  "tRegReservTov", "tPRMRegDvigProd", "tPRMRegDvigToROL", "tPRMRegRealProd",
                                  "tRegDvigBabos", "tOstPart"};

// Every row of each register without its ID, sorted; sums kept in another
// order differ in their last bits, so reals are compared to six places.
std::map<QString, std::vector<QString>> registerRows(db::Connection& c) {
    std::map<QString, std::vector<QString>> out;
    for (const char* table : kRegisters) {
        std::vector<QString>& rows = out[QLatin1String(table)];
        db::Query q(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)), c);
        q.exec();
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList cells;
            for (int i = 0; i < r.count(); ++i) {
                // Rows written again by a re-posting can get new IDs, which would make otherwise
                // equal rows look different.
                if (r.fieldName(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant v = q.value(i);
                const bool real = v.metaType().id() == QMetaType::Double;
                cells << r.fieldName(i).toLower() + QLatin1Char('=') +
                             (real ? QString::number(std::round(v.toDouble() * 1e6) / 1e6, 'f', 6) : v.toString());
            }
            rows.push_back(cells.join(QLatin1Char(' ')));
        }
        // checkRegisters compares these lists with std::set_symmetric_difference, which needs both
        // ranges sorted.
        std::sort(rows.begin(), rows.end());
    }
    return out;
}

// The posted documents in the group posting's order.
std::vector<std::pair<int, int>> postedInDateOrder(db::Connection& c) {
    std::set<std::pair<int, int>> posted;
    for (int k = kind::First; k <= kind::Last; ++k) {
        if (!isPostingKind(k))
            continue;
        db::Query q(QStringLiteral("SELECT ID FROM %1 WHERE fl_proved=1").arg(GetDocTableName(k)), c);
        q.exec();
        while (q.next())
            posted.insert({k, q.value(0).toInt()});
    }
    std::vector<std::pair<int, int>> out;
    // documentsInDateOrder supplies the order and the set only filters it; the set itself is
    // sorted by kind and id.
    for (const auto& doc : documentsInDateOrder(c))
        if (posted.count(doc) > 0)
            out.push_back(doc);
    return out;
}

int waitingDocuments(db::Connection& c) {
    int n = 0;
    for (const QString& table : postedHeaderTables())
        n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE fl_proved=1 AND fl_actual=0").arg(table), {}, c)
                 .toInt();
    return n;
}

} // namespace

RegistersChecked checkRegisters(const QDateTime& from, Boxes& office) {
    db::Connection& c = db::current();
    RegistersChecked out;
    out.waiting = waitingDocuments(c);
    if (out.waiting > 0) {
        Answering answering(office);
        // The upper bound lies a minute ahead, so documents dated up to this moment fall inside
        // the range.
        out.groupPosted = RunGroupPosting(from, QDateTime::currentDateTime().addSecs(60));
    }
    // This snapshot has to follow the group posting and precede the re-posting below, since it is
    // the state the re-posted registers are measured against.
    const auto held = registerRows(c);
    std::map<QString, std::vector<QString>> again;
    {
        // There is no commit, so leaving the block undoes the re-posting. The second snapshot must
        // therefore be read inside it, over the same connection.
        db::Transaction tr(c);
        // Earlier documents are posted again while later ones still stand as posted, hence
        // LaterMoves::Allowed.
        for (const auto& [k, id] : postedInDateOrder(c))
            if (!posting::postDocument(k, id, true, posting::LaterMoves::Allowed, c))
                stop(QStringLiteral("re-posting %1/%2 failed: %3").arg(k).arg(id).arg(lastError()));
        again = registerRows(c);
    } // rolled back
    for (const auto& [table, rows] : held) {
        const std::vector<QString>& other = again[table];
        std::vector<QString> apart;
        // Collects the rows found on one side only, so one changed row counts twice, once as held
        // and once as re-posted. Repeated rows are matched by number: three against two leave one.
        std::set_symmetric_difference(rows.begin(), rows.end(), other.begin(), other.end(), std::back_inserter(apart));
        out.rows += int(rows.size());
        out.differing += int(apart.size());
        if (!apart.empty())
            out.differingTables << QStringLiteral("%1 (%2)").arg(table).arg(apart.size());
    }
    // Both checks run after the rollback, on the same state that held was read from.
    out.keptApart = int(keptBalanceDifferencesNow(c).size());
    out.registersApart = int(registerDifferences(c).size());
    return out;
}

} // namespace lv::bench::shopdays
