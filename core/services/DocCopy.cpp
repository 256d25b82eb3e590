/*
 * Copies a document's header row inside the database and returns the new row's ID. Only payment
 * orders are handled; for another kind the user gets a message and the result is 0.
 */
#include "core/services/DocCopy.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/services/DocKinds.h"
#include "core/services/Numbering.h"
#include "core/util/Messages.h"

namespace lv {

int CopyDocument(int kind, int documentID, db::Connection& c) {
    if (kind == kind::PP)
        return CopyPaymentOrder(documentID, c);
    ShowMessage(QStringLiteral("Пока не реализовано..."));
    return 0;
}

int CopyPaymentOrder(int documentID, db::Connection& c) {
    // The columns copied as they are, after numdoc and dt_doc.
    static const QString kCopied = QStringLiteral(
        "summadoc, sumPropis, kod_vid_doc, id_kontra, id_proect, id_rs_firma, id_rs_ka, kod_18, kod_20, kod_22, "
        "kod_19, kod_21, kod_23, vid_plat, naznachenie, kod_101, kod_104, kod_105, kod_106, kod_107, kod_108, "
        "kod_109, kod_110, koment");
    static const QString kCopiedAfterUsers = QStringLiteral(
        "fl_proved, fl_actual, NoDuoPopis, dt_post_bank, dt_spis_bank, kod_8, kod_10, kod_13, kod_16, nds_procent");
    // The number is taken inside the transaction that stores it.
    db::Transaction tr(c);
    // The first arg() call fills both occurrences of %1 and %2 in one pass; the next two then fill
    // %3, the current user as both creator and user, and %4, the source row.
    db::Query q(QStringLiteral("INSERT INTO tDocPP (numdoc, dt_doc, %1, id_user_creater, id_user, %2) "
                               "SELECT :pNomerDoc, :pDateDoc, %1, %3, %3, %2 FROM tDocPP WHERE ID=%4 RETURNING ID")
                    .arg(kCopied, kCopiedAfterUsers)
                    .arg(gUser.ID)
                    .arg(documentID),
                c);
    q.exec({{":pNomerDoc", GetNewDocNumber(kind::PP, c)}, {":pDateDoc", QDateTime::currentDateTime()}});
    // An unknown source ID selects no row, so nothing is inserted and 0 is returned.
    const int id = q.next() ? q.value(0).toInt() : 0;
    // Only one row was fetched, so the statement may still be active; it is ended before the
    // commit.
    q.raw().finish();
    tr.commit();
    return id;
}

} // namespace lv
