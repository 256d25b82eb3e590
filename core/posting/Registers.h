#pragma once

#include "core/db/Query.h"
#include "core/db/RowWriter.h"

#include <QDateTime>

#include <map>
#include <utility>
#include <vector>

namespace lv {

// One row of the goods-movement register (tRegDvigTMC) or of its balance twin
// (tRegDvigToROL). Quantities are + in, - out; sums carry the quantity's sign.
struct RegDvigTMCRow {
    QDateTime dt_record;
    int num_part = 0;
    int id_sklad = 0;
    int id_tovar = 0;
    int kod_vid_doc = 0;
    int id_doc = 0;
    double kolvo = 0;
    double cena = 0;
    double summa = 0;
    double NDS_summa = 0;
    int NDSinSumma = 0;
};

// One row of the produced-item registers (tPRMRegDvigProd, tPRMRegDvigToROL).
struct RegDvigProdRow {
    QDateTime dt_record;
    int id_sklad = 0;
    int id_produkt = 0;
    int kod_vid_doc = 0;
    int id_doc = 0;
    double kolvo = 0;
    double cena = 0;
    double summa = 0;
    double NDS_summa = 0;
    int NDSinSumma = 0;
};

// One row of the goods sales register (tRegRealTov).
struct RegRealTovRow {
    QDateTime dt_record;
    int id_doc = 0;
    int id_KA = 0;
    int num_part = 0;
    int id_sklad = 0;
    int id_tovar = 0;
    double kolvo = 0;
    double cena_P = 0;
    double NDS_summa_P = 0;
    int NDSinSumma_P = 0;
    double cena_R = 0;
    double NDS_summa_R = 0;
    int NDSinSumma_R = 0;
    int kod_vid_doc = 0;
};

// One row of the produced-item sales register (tPRMRegRealProd).
struct RegRealProdRow {
    QDateTime dt_record;
    int id_doc = 0;
    int id_KA = 0;
    int id_sklad = 0;
    int id_produkt = 0;
    double kolvo = 0;
    double cena_sebest = 0;
    double cena_realiz = 0;
    double NDS_summa_R = 0;
    int NDSinSumma_R = 0;
    int kod_vid_doc = 0;
};

// One settlement row (tRegDvigBabos), as WriteRegBabos writes it.
struct RegBabosRow {
    QDateTime dt_record;
    int type_mhd = 0;
    int id_ka = 0;
    int kod_vid_doc = 0;
    int id_doc = 0;
    double summa = 0;
    int id_user_doc = 0;
    int id_proj_doc = 0;
};

// One service row (tRegUslug), as insertServiceLines writes it: the line's
// numbers as it holds them, an empty one empty.
struct RegUslugRow {
    QDateTime dt_record;
    int kod_vid_doc = 0;
    int id_doc = 0;
    int id_KA = 0;
    int id_tovar = 0;
    QVariant kolvo;
    QVariant cena;
    QVariant NDS_summa;
    int NDSinSumma = 0;
    int id_Proect = 0;
};

// Register rows held by a run of many postings (a group posting) instead of
// written at once: the goods movements (each into both goods-movement
// registers), the goods sales, the settlements and the services, and the
// documents to be marked posted, written together between documents by
// RegisterWriters::writeHeld, the fastest way the engine takes many. A
// document whose writes are all held sends nothing while it posts: the end
// of its unit need not await the server, and what was read ahead for the
// documents after it still answers for the database.
struct HeldRows {
    std::vector<RegDvigTMCRow> goods;
    std::vector<RegRealTovRow> sales;
    std::vector<RegBabosRow> settlements;
    std::vector<RegUslugRow> services;
    // Documents (kind, ID) posted again whose rows as they stood go first:
    // those of every register with an ID up to the register's in `upTo`
    // (its largest when the run began; the rows written since are the run's).
    std::vector<std::pair<int, int>> removed;
    // Documents (kind, ID) marked current and posted once their rows are.
    std::vector<std::pair<int, int>> posted;
    std::map<QString, qint64> upTo;
    bool empty() const {
        return goods.empty() && sales.empty() && settlements.empty() && services.empty() && removed.empty() &&
               posted.empty();
    }
    // Where a document began: a document that fails is cut off there.
    struct Mark {
        size_t goods = 0;
        size_t sales = 0;
        size_t settlements = 0;
        size_t services = 0;
        size_t removed = 0;
        size_t posted = 0;
    };
    Mark mark() const {
        return {goods.size(), sales.size(), settlements.size(), services.size(), removed.size(), posted.size()};
    }
    void cutTo(const Mark& m) {
        goods.resize(m.goods);
        sales.resize(m.sales);
        settlements.resize(m.settlements);
        services.resize(m.services);
        removed.resize(m.removed);
        posted.resize(m.posted);
    }
    // Appends what `from` held up to `m`.
    void addFrom(const HeldRows& from, const Mark& m);
    // Puts `first`'s rows before these.
    void prepend(const HeldRows& first);
};

// The register writers of one posting. Each insert is prepared once per
// connection (the Set...Params step, taken on first use when not called) and
// then executed once per row, so posting pays for parsing a statement only
// once. The goods rows are sent without awaiting each answer (on a server
// they go with the posting's next statement that waits, many in one round
// trip); the produced-item rows are awaited, their failure named by the
// posting. A failing insert throws db::DbError, at the latest at the end of
// the posting's savepoint: the posting it belongs to rolls back as a whole.
class RegisterWriters {
public:
    explicit RegisterWriters(db::Connection& c) : m_c(c) {}

    void SetRegDvigTMCParams();
    // Into tRegDvigToROL when toROL is true, else into tRegDvigTMC.
    void WriteRegDvigTMC(bool toROL, const RegDvigTMCRow& r);

    void SetRegDvigProdParams();
    // Into tPRMRegDvigToROL when toROL is true, else into tPRMRegDvigProd.
    void WriteRegDvigProd(bool toROL, const RegDvigProdRow& r);

    void SetRegRealTovParams();
    void WriteRegRealTov(const RegRealTovRow& r);

    void SetRegRealProdParams();
    void WriteRegRealProd(const RegRealProdRow& r);

    // The row into both goods-movement registers, the full history first.
    void writeGoodsMove(const RegDvigTMCRow& r) {
        if (m_held) {
            m_held->goods.push_back(r);
            return;
        }
        WriteRegDvigTMC(false, r);
        WriteRegDvigTMC(true, r);
    }
    // The goods movements, sales, settlements and services go into `held`
    // instead (a run of many postings writes them together).
    void holdIn(HeldRows* held) { m_held = held; }
    // Where this posting's rows are held instead of written; none outside a run.
    HeldRows* held() const { return m_held; }
    // Writes what `held` holds and empties it; throws db::DbError.
    void writeHeld(HeldRows& held);
    // Whether produced-item rows were written (never held).
    bool wroteProducts() const { return m_wroteProducts; }
    // The row into both produced-item registers.
    void writeProdMove(const RegDvigProdRow& r) {
        WriteRegDvigProd(false, r);
        WriteRegDvigProd(true, r);
    }

private:
    db::Connection& m_c;
    HeldRows* m_held = nullptr;
    bool m_wroteProducts = false;
    // The connection's own: prepared (or batched) once per connection.
    db::BatchedRows* m_tmc = nullptr;
    db::BatchedRows* m_tmcRol = nullptr;
    db::Statement* m_prod = nullptr;
    db::Statement* m_prodRol = nullptr;
    db::BatchedRows* m_realTov = nullptr;
    db::Statement* m_realProd = nullptr;
};

// The registers whose rows a posting of a document of `kind` writes, and
// which its unposting deletes: each with whether its rows carry the kind
// (kod_vid_doc) beside the document's ID.
struct PostedRegister {
    const char* table;
    bool byKind;
};
std::vector<PostedRegister> postedRegisters(int kind);

// Inserts one settlement row into tRegDvigBabos: money owed or paid (summa
// above 0: the firm owes the counterparty more) at a place (type_mhd: 0 a
// document's debt, -1 the bank, above 0 a cash desk). Returns false when the
// insert fails; its text, headed by `failureText`, then goes to *error when
// given. On a server inside a transaction the row goes with the next
// statement that waits, and its failure is thrown there, headed so.
bool WriteRegBabos(int kind, int docId, int typeMhd, int idKa, double summa, const QDateTime& date, int userId,
                   int projectId, db::Connection& c = db::current(), QString* error = nullptr,
                   const QString& failureText = {});

} // namespace lv
