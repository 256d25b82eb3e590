#include "core/posting/PostDocument.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/posting/PostingRun.h"
#include "core/services/DocKinds.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

namespace lv {

namespace posting {

double qty4(double v) {
    return roundTo(v, 4);
}

QString fixed2(double v) {
    return formatFloat(QStringLiteral("0.00"), v);
}

bool DocHeader::read(const QString& table, int id, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT * FROM %1 WHERE ID=%2").arg(table).arg(id), c);
    q.exec();
    if (!q.next())
        return false;
    m_rec = q.raw().record();
    return true;
}

QVariant DocHeader::value(const char* col) const {
    return m_rec.value(QLatin1String(col));
}

std::vector<PartRow> PartsReader::open(int sklad, int tovar, int order, const QDateTime& date) {
    const int slot = order == 1 ? 1 : 0;
    std::optional<db::Query>& q = m_q[slot];
    if (!q) {
        q.emplace(m_c);
        q->raw().setForwardOnly(true);
        q->prepare(QStringLiteral("SELECT id_tovar, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), NDSinSumma, num_part "
                                  "FROM tRegDvigToROL tRDT WHERE ((tRDT.dt_record<=:pDateDoc) AND "
                                  "(tRDT.id_sklad=:pSkladID) AND (tRDT.id_tovar=:pTovarID)) "
                                  "GROUP BY id_tovar, cena, NDSinSumma, num_part ORDER BY id_tovar, num_part%1, cena")
                       .arg(slot ? QStringLiteral(" DESC") : QString()));
    }
    q->exec({{":pDateDoc", date}, {":pSkladID", sklad}, {":pTovarID", tovar}});
    std::vector<PartRow> rows;
    while (q->next())
        rows.push_back({q->value(0).toInt(), q->value(1).toDouble(), q->value(2).toDouble(), q->value(3).toDouble(),
                        q->value(4).toDouble(), q->value(5).toInt(), q->value(6).toInt()});
    q->raw().finish();
    return rows;
}

namespace {

// Titles of the shortage texts: for codes 002 and 003, and for code 001.
struct ShortageTitles {
    const char* missing;
    const char* short001;
};

ShortageTitles titlesOf(int kind) {
    switch (kind) {
    case kind::Perem:
        return {"Перемещение ТМЦ №", "Перемещение ТМЦ №"};
    case kind::Spisan:
        return {"Списание ТМЦ №", "Списание ТМЦ №"};
    case kind::Raschod:
        return {"Реализация №", "РЕАЛИЗАЦИЯ ТМЦ №"};
    case kind::VzrPost:
        return {"Возврат ТМЦ поставщику №", "Возврат ТМЦ поставщику №"};
    case kind::ZakPro:
        return {"ЗАКАЗ №", "Заказ на производство №"};
    default:
        return {"Документ №", "Документ №"};
    }
}

} // namespace

PostingRun::PostingRun(db::Connection& conn, int k, int docId, const DocHeader& header)
    : c(conn), kind(k), id(docId), h(header), dtDoc(header.dt("dt_doc")), numdoc(header.i("numdoc")), w(conn),
      m_parts(conn) {}

int PostingRun::batchOrder() {
    if (!m_order)
        m_order = GetParApl(par::WriteOffOrder, c).toString().trimmed().toInt();
    return *m_order;
}

bool PostingRun::fail(const QString& text) {
    setLastError(text);
    return false;
}

QString PostingRun::notPosted(const QString& title) const {
    return title + QString::number(numdoc) + QStringLiteral(" от ") + formatDate(dtDoc) +
           QStringLiteral(" не проведен!");
}

QString PostingRun::postedText(const QString& what, const double* sum) const {
    QString s = QStringLiteral("Документ ") + what + QStringLiteral(" № ") + QString::number(numdoc) +
                QStringLiteral(" от ") + formatDate(dtDoc) + QStringLiteral(" проведен");
    if (sum)
        s += QStringLiteral(" (") + fixed2(*sum) + QLatin1Char(')');
    return s;
}

bool PostingRun::takeOut(int sklad, int tovar, const QString& tovarName, double qty,
                         const std::function<void(const Portion&)>& write) {
    double q = qty4(qty);
    if (q == 0)
        return true;
    const ShortageTitles titles = titlesOf(kind);
    const auto noGoods = [&](const char* code) {
        return fail(QStringLiteral("На складе нет запрошенного товара!\rТовар: ") + tovarName + QLatin1Char('\r') +
                    notPosted(QString::fromUtf8(titles.missing)) + QStringLiteral("\rКОД ОШИБКИ: ") +
                    QLatin1String(code));
    };

    const std::vector<PartRow> rows = m_parts.open(sklad, tovar, batchOrder(), dtDoc);
    if (rows.empty())
        return noGoods("002");
    bool tookAny = false;
    for (const PartRow& r : rows) {
        const double a = qty4(r.kolvo);
        if (a == 0)
            continue;
        tookAny = true;
        if (qty4(a - q) >= 0) {
            // The batch covers the rest; its VAT is shared by quantity (the
            // summed quantity is not zero, or the row would have been skipped).
            write({q, r.NDS_summa / r.kolvo * q, r.num_part, r.cena, r.NDSinSumma});
            return true;
        }
        // A negative batch is taken too: its portion brings it back to zero
        // and the line needs that much more from the next batches.
        write({a, r.NDS_summa, r.num_part, r.cena, r.NDSinSumma});
        q = qty4(q - a);
    }
    if (!tookAny)
        return noGoods("003");
    // Whatever the walk could not cover is missing, even when the last
    // batches were empty.
    return fail(QStringLiteral("На складе нет ") + formatNumber(std::abs(q)) + QLatin1Char(' ') + tovarName +
                QStringLiteral("!\r") + notPosted(QString::fromUtf8(titles.short001)) +
                QStringLiteral("\rКОД ОШИБКИ: 001"));
}

RegDvigTMCRow PostingRun::outRow(int sklad, int tovar, const Portion& p) const {
    return {dtDoc, p.num_part, sklad, tovar, kind, id, -p.kolvo, p.cena, -p.kolvo * p.cena, -p.nds, p.NDSinSumma};
}

bool PostingRun::settle(int typeMhd, int idKa, double summa, const QString& okText, const QString& failText) {
    QString error;
    if (!WriteRegBabos(kind, id, typeMhd, idKa, summa, dtDoc, h.i("id_user_creater"), h.i("id_proect"), c, &error))
        return fail(failText + QLatin1Char('\r') + error);
    setLastError(okText);
    return true;
}

bool PostingRun::settleDebtAndPayment(int sign, const SettleTexts& t) {
    const int ka = h.i("id_kontra");
    if (!settle(0, ka, sign * h.f("summadoc"), t.debtOk, t.debtFail))
        return false;
    const double paid = h.f("SumOplata");
    return paid <= 0 || settle(cashDesk(), ka, -sign * paid, t.payOk, t.payFail);
}

int PostingRun::cashDesk() const {
    const int k = h.i("id_kassa");
    return k != 0 ? k : gDefKassa;
}

} // namespace posting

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
        if (wasPosted)
            UnpostDocument(kind, id, c);
        if (postBranch(p)) {
            if (!gGroupPosting || kind == kind::Reserv)
                LogAction(kind, p.numdoc, p.logText, QString(), c);
            db::exec(QStringLiteral("UPDATE %1 SET fl_actual=1, fl_proved=1 WHERE ID=%2").arg(table).arg(id), {}, c);
            tr.commit();
            return true;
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
    db::Query q(c);
    const auto run = [&](const QString& sql) {
        q.prepare(sql);
        q.exec();
    };
    const auto drop = [&](const char* reg) {
        run(QStringLiteral("DELETE FROM %1 WHERE ((kod_vid_doc=%2) AND (id_doc=%3))")
                .arg(QLatin1String(reg))
                .arg(kind)
                .arg(id));
    };
    db::Transaction tr(c);
    drop("tRegDvigTMC");
    drop("tRegDvigToROL");
    drop("tRegDvigBabos");
    if (!table.isEmpty())
        run(QStringLiteral("UPDATE %1 SET fl_proved=0 WHERE ID=%2").arg(table).arg(id));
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
    if (kind == kind::Reserv)
        run(QStringLiteral("DELETE FROM tRegReservTov WHERE id_doc=%1").arg(id));
    tr.commit();
    return true;
}

std::vector<PartRow> OpenPartsOnDate(int sklad, int tovar, int order, const QDateTime& date, db::Connection& c) {
    return PartsReader(c).open(sklad, tovar, order, date);
}

std::vector<ProductStockRow> OpenProductOnDate(int sklad, int produkt, const QDateTime& date, db::Connection& c) {
    db::Query q(c);
    q.raw().setForwardOnly(true);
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
