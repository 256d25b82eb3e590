#pragma once

#include "core/db/Database.h"
#include "core/posting/DocumentOrder.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace lv {

// The entry through which windows post (mode true) and unpost (false) a
// stored document: the ban on changing past movements for ordinary users,
// the question before posting ahead of later current documents, the offer to
// re-post earlier documents that are not current; then the engine. Returns
// the engine's result; `message` gets the reason of a refusal or the engine's
// text (at most 250 characters). `date` is the document's date as the window
// holds it. Everything is read and written on `c` (a document record on a
// worker's connection posts there). The questions are asked without holding
// the write lock; under it the later documents are looked for again, and one
// posted by another program since the question is asked about anew: nothing
// is posted ahead of a later document the user was not asked about.
bool PostDocumentChecked(int kind, int id, bool mode, QString& message, const QDateTime& date,
                         db::Connection& c = db::current());
// The same with the caller's policy for the documents' order
// (DocumentOrder.h): PostDocumentChecked asks the user at each question.
bool PostDocumentInOrder(int kind, int id, bool mode, QString& message, const QDateTime& date,
                         const OrderPolicy& policy, db::Connection& c = db::current());

// The posting of a document its caller has just saved, dated now, inside
// the caller's transaction (which holds the write lock, so nobody posts
// beside it): posted at once when nothing needs asking, that is no later
// current document and no earlier one waiting to be posted again, or what
// lies there being met by `policy` without a question (DocumentOrder::
// settlesUnasked). Returns the engine's result, or nullopt when a question
// is due: the caller then commits and posts through PostDocumentInOrder,
// which asks without the lock.
std::optional<bool> PostDocumentUnasked(int kind, int id, QString& message, const QDateTime& date,
                                        db::Connection& c = db::current(), const OrderPolicy& policy = {});

// Closes the period up to `date`: the editing-ban date moves there and the
// balance registers are rebuilt as opening rows at that date plus the later
// movements. Exclusive mode only; a refusal leaves its text in lastError().
void ClosePeriod(const QDate& date, db::Connection& c = db::current());

} // namespace lv
