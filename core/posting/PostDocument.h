#pragma once

#include "core/db/Database.h"
#include "core/posting/PostingBatch.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace lv {

// Posts (mode true) or unposts (mode false) one stored document into the
// registers. Everything one posting writes is one transaction: on any failure
// nothing of it stays, a document that was posted before is left unposted
// without register rows, the reason is in lastError() (a shortage text, the
// database's own text, ...) and the result is false. The connection is never
// left inside a transaction by this call. Kinds 9, 11, 13 and unknown kinds
// are not posted. Documents dated on or before the editing-ban date are
// neither posted nor unposted ("Изменение документа запрещено!"). Nor is a
// document whose posting, re-posting or unposting would leave a batch it
// lowers short at a later movement of its goods (or produced item) in that
// warehouse: the batch walk reads stock up to the document's date only, so a
// take posted behind a later one would take again what that one took ("Не
// хватит для движения от ..."). Such a refusal changes nothing: a posted
// document stays posted. Postings out of the order of dates go through the
// guarded entry (PostChecked.h), which asks about the later documents first.
bool PostDocument(int kind, int id, bool mode, db::Connection& c = db::current());

// Deletes every register row the document wrote and marks it not posted.
// Runs as one unit (a savepoint inside a caller's transaction). Database
// errors propagate. Neither touches fl_actual nor gives a sale's base reserve
// back.
bool UnpostDocument(int kind, int id, db::Connection& c = db::current());

// One batch of goods in a warehouse on a date: the sums of its balance rows
// at one price and VAT mode.
struct PartRow {
    int id_tovar = 0;
    double kolvo = 0;
    double cena = 0;
    double summa = 0;
    double NDS_summa = 0;
    int NDSinSumma = 0;
    int num_part = 0;
};

// The batches of one goods item in one warehouse up to a moment, lowest batch
// number first (order 1: highest first), by price within a batch. Read from
// the balance register, so the cost depends only on that item's movements in
// that warehouse since the last period closing.
std::vector<PartRow> OpenPartsOnDate(int sklad, int tovar, int order, const QDateTime& date,
                                     db::Connection& c = db::current());

// Stock of one produced item in one warehouse up to a moment, by price and
// VAT mode.
struct ProductStockRow {
    int id_produkt = 0;
    double kolvo = 0;
    double cena = 0;
    double summa = 0;
    double NDS_summa = 0;
    int NDSinSumma = 0;
};
std::vector<ProductStockRow> OpenProductOnDate(int sklad, int produkt, const QDateTime& date,
                                               db::Connection& c = db::current());

// The batch a returned item was sold from: the first batch (lowest number) of
// that goods in the given sale, or, when there is none (or no sale is named),
// the latest sale of the goods up to the date. Sets the batch's unit cost and
// its VAT per unit (rounded to 2 places); returns 0 when no sale was found.
int GetSaleParts(int tovar, int saleId, double& cena, double& ndsPerUnit, const QDateTime& date,
                 db::Connection& c = db::current());

} // namespace lv
