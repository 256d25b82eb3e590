#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace lv {

// ---------------------------------------------------------------------------
// What a document filled from a base document reads of it, shared by the
// documents that can be based on another (the sale, the invoice).

// The head columns that name a document\'s base document: its kind and ID.
inline const QString kBaseKind = QStringLiteral("typeDocOsn");
inline const QString kBaseId = QStringLiteral("id_DocOsn");

// The head of a production order as a document based on it takes it over:
// the customer (0 none), the finished-goods warehouse and the project, each
// with its name (empty when it is gone).
struct ProdOrderHead {
    int ID = 0;
    int number = 0;
    QDateTime date;
    int customer = 0;
    QString customerName;
    int skladGP = 0;
    QString skladGPName;
    int project = 0;
    QString projectName;
};
std::optional<ProdOrderHead> readProdOrderHead(int orderID, db::Connection& c = db::current());

// The made products of a production order in their order: each line's ID
// (tPRMDocSakTab.ID, what a document line of vid_tov 1 names) and quantity.
std::vector<std::pair<int, double>> prodOrderItems(int orderID, db::Connection& c = db::current());

// The label of a base document: " ЗАКАЗ № 3 от 01.02.2026 г." (a production
// order), " РЕЗЕРВ № ..." (a reserve), " СЧЕТ № ..." (an invoice).
QString baseDocText(int docKind, int number, const QDateTime& date);
// The same read from the base document; empty when it is gone or of a kind
// no document is based on.
QString baseDocText(int docKind, int id, db::Connection& c = db::current());

// Document lines that may be made products (vid_tov 1: id_tovar names a
// production-order line) as one FROM clause over `table` aliased T1: the
// order line P, the goods tTovar the line is (or the product is made as) and
// its unit tOKEI. Lines whose goods are gone still come.
QString linesWithProductsFrom(const QString& table);
// The name of such a line: the made product's own, else the goods'.
QString lineNameSql();

} // namespace lv
