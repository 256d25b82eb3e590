/*
 * Creates goods batches and changes their supplier and date. NewPart numbers and stores a batch in
 * one statement within its own transaction, and repeats the whole transaction on a number clash.
 */
#include "core/services/Parts.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

namespace lv {

int NewPart(int supplierID, const QDateTime& date, db::Connection& c) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction tr(c);
            // Every new receipt asks it: prepared once per connection.
            int num = 0;
            {
                // COALESCE gives the first batch number 1, and RETURNING hands back the stored
                // number without a second read.
                db::CachedQuery q(QStringLiteral("INSERT INTO tPart (NumPart, DatePart, id_ka) "
                                                 "SELECT COALESCE(MAX(NumPart), 0) + 1, :pDatePart, :pID_KA FROM "
                                                 "tPart RETURNING NumPart"),
                                  c);
                q->exec({{":pDatePart", date}, {":pID_KA", supplierID}});
                num = q->next() ? q->value(0).toInt() : 0;
            }
            tr.commit();
            return num;
        } catch (const db::DbError& e) {
            // Each retry opens a new transaction and so reads MAX afresh. A fifth clash, or any
            // other database error, is reported through setLastError and returns 0.
            if (db::isUniqueViolation(e) && attempt < kAttempts)
                continue;
            setLastError(e.text());
            return 0;
        }
    }
}

void UpdatePart(int numPart, int supplierID, const QDateTime& date, db::Connection& c) {
    if (numPart <= 0)
        return;
    db::exec(QStringLiteral("UPDATE tPart SET DatePart=:pDatePart, id_ka=:pID_KA WHERE NumPart=%1").arg(numPart),
             {{":pDatePart", date}, {":pID_KA", supplierID}}, c);
}

} // namespace lv
