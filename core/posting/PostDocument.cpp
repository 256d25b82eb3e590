#include "core/posting/PostDocument.h"

#include "core/app/Globals.h"
#include "core/db/Transaction.h"
#include "core/posting/PostingRun.h"
#include "core/services/DocKinds.h"
#include "core/services/EventLog.h"

namespace lv {

using namespace posting;

namespace {

QString notFoundText(int id) {
    return QStringLiteral("Документ не найден!\rID документа: ") + QString::number(id);
}

const QString kBanText = QStringLiteral("Изменение документа запрещено!");

// Documents dated on or before the editing-ban day stay as they are.
bool banned(const QDateTime& ban, const QDateTime& dtDoc) {
    return ban.date() >= dtDoc.date();
}

bool postBranch(PostingRun& p) {
    switch (p.kind) {
    case kind::Prichod:
        return postReceipt(p);
    case kind::Perem:
        return postTransfer(p);
    case kind::Spisan:
        return postWriteOff(p);
    case kind::Raschod:
        return postSale(p);
    case kind::Reserv:
        return postReserve(p);
    case kind::VipBank:
    case kind::KasOrder:
        return postMoney(p);
    case kind::VzrPost:
        return postReturnToSupplier(p);
    case kind::Vozwrat:
        return postReturnFromBuyer(p);
    case kind::ZakPro:
        return postProductionOrder(p);
    case kind::DisasPRM:
        return postDisassembly(p);
    default:
        return false;
    }
}

// After a failed re-posting the document is left unposted, without rows: its
// old rows no longer describe what the registers would hold.
void unpostAfterFailure(int kind, int id, db::Connection& c) {
    try {
        UnpostDocument(kind, id, c);
    } catch (const db::DbError&) {
        // The database refuses even the clean-up: the posting already failed
        // with the first error's text, and the rollback left the old rows.
    }
}

bool postMode(int kind, int id, db::Connection& c) {
    const QString table = GetDocTableName(kind);
    bool wasPosted = false;
    try {
        const QDateTime ban = GetDateZapret(c);
        db::Transaction tr(c);
        DocHeader h;
        if (!h.read(table, id, c)) {
            setLastError(notFoundText(id));
            return false;
        }
        PostingRun p(c, kind, id, h);
        if (banned(ban, p.dtDoc)) {
            setLastError(kBanText);
            return false;
        }
        wasPosted = h.flag("fl_proved");
        // A number no column can hold fails the posting like a shortage: the
        // document is left unposted and nothing of it reaches the registers.
        if (checkNumbers(p)) {
            if (wasPosted)
                UnpostDocument(kind, id, c);
            if (postBranch(p)) {
                if (!gGroupPosting || kind == kind::Reserv)
                    LogAction(action::posted(kind), p.numdoc, p.logText, QString(), c);
                p.exec(QStringLiteral("UPDATE %1 SET fl_actual=1, fl_proved=1 WHERE ID=:pID").arg(table),
                       {{":pID", id}});
                tr.commit();
                return true;
            }
        }
    } catch (const db::DbError& e) {
        setLastError(e.text());
    }
    if (wasPosted)
        unpostAfterFailure(kind, id, c);
    return false;
}

bool unpostMode(int kind, int id, db::Connection& c) {
    const QString table = GetDocTableName(kind);
    try {
        const QDateTime ban = GetDateZapret(c);
        db::Transaction tr(c);
        const QVariant dt = db::scalar(QStringLiteral("SELECT dt_doc FROM %1 WHERE ID=%2").arg(table).arg(id), {}, c);
        if (!dt.isValid()) {
            setLastError(notFoundText(id));
            return false;
        }
        if (banned(ban, db::fromDbDateTime(dt))) {
            setLastError(kBanText);
            return false;
        }
        UnpostDocument(kind, id, c);
        tr.commit();
        setLastError(QString());
        return true;
    } catch (const db::DbError& e) {
        setLastError(e.text());
        return false;
    }
}

} // namespace

bool PostDocument(int kind, int id, bool mode, db::Connection& c) {
    if (!isPostingKind(kind)) {
        setLastError(QStringLiteral("Документы этого вида не проводятся!"));
        return false;
    }
    return mode ? postMode(kind, id, c) : unpostMode(kind, id, c);
}

bool UnpostDocument(int kind, int id, db::Connection& c) {
    const QString table = GetDocTableName(kind);
    const auto run = [&](const QString& sql, db::Params params) {
        db::CachedQuery q(sql, c);
        q->exec(params);
    };
    const auto drop = [&](const char* reg) {
        run(QStringLiteral("DELETE FROM %1 WHERE ((kod_vid_doc=:pKind) AND (id_doc=:pID))").arg(QLatin1String(reg)),
            {{":pKind", kind}, {":pID", id}});
    };
    db::Transaction tr(c);
    drop("tRegDvigTMC");
    drop("tRegDvigToROL");
    drop("tRegDvigBabos");
    if (!table.isEmpty())
        run(QStringLiteral("UPDATE %1 SET fl_proved=0 WHERE ID=:pID").arg(table), {{":pID", id}});
    if (kind == kind::Raschod || kind == kind::Vozwrat) {
        drop("tRegRealTov");
        drop("tPRMRegRealProd");
        drop("tPRMRegDvigProd");
        drop("tPRMRegDvigToROL");
    }
    if (kind == kind::Raschod || kind == kind::VzrPost || kind == kind::Vozwrat || kind == kind::ZakPro)
        drop("tRegUslug");
    if (kind == kind::ZakPro || kind == kind::DisasPRM) {
        drop("tPRMRegDvigProd");
        drop("tPRMRegDvigToROL");
    }
    if (kind == kind::Reserv) // reserve rows carry no kind
        run(QStringLiteral("DELETE FROM tRegReservTov WHERE id_doc=:pID"), {{":pID", id}});
    tr.commit();
    return true;
}

std::vector<PartRow> OpenPartsOnDate(int sklad, int tovar, int order, const QDateTime& date, db::Connection& c) {
    return PartsReader(c).open(sklad, tovar, order, date);
}

std::vector<ProductStockRow> OpenProductOnDate(int sklad, int produkt, const QDateTime& date, db::Connection& c) {
    db::Query q(c);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id_produkt, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), NDSinSumma "
                             "FROM tPRMRegDvigToROL tRDT WHERE ((tRDT.dt_record<=:pDateDoc) AND "
                             "(tRDT.id_sklad=:pSkladID) AND (tRDT.id_produkt=:pProdID)) "
                             "GROUP BY id_produkt, cena, NDSinSumma ORDER BY id_produkt, cena, NDSinSumma"));
    q.exec({{":pDateDoc", date}, {":pSkladID", sklad}, {":pProdID", produkt}});
    std::vector<ProductStockRow> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                        q.value(4).toDouble(), q.value(5).toInt()});
    return rows;
}

} // namespace lv
