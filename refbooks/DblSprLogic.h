#pragma once

#include "core/db/Query.h"
#include "platform/KeysetList.h"

#include <QString>

#include <optional>
#include <vector>

namespace lv::refbooks {

// What the two-pane book (goods, counterparties) does without a screen: its
// list statement, the information panel, copying goods, moving elements and
// the in-stock flags.
namespace dblspr {

// typefields of a list row.
enum RowType : int { GroupRow = 0, ElementRow = 1 };

// The list of the current group: its subgroups first, then its own elements,
// each part by name (groups on); or every element by name (groups off).
// Goods without stock are left out when `showWithoutStock` is false (goods
// never recounted stay). The fields: typefields, kod, name, koment, ID, and
// for goods vid_nom and artikul.
std::vector<ui::ListPart> listParts(int kind, int idGroup, int levelGroup, bool groupsOn, bool showWithoutStock);

// The element whose code is `text` (a whole number), wherever it is in the
// book; nullopt when none has it.
struct CodedElement {
    int id = 0;
    int group = 0; // ParentID: 0 at the top
    QString name;
};
std::optional<CodedElement> elementByCode(int kind, const QString& text, db::Connection& c = db::current());
// "Товар не найден..." or, in the counterparty book, "Контрагент не найден...".
QString codeNotFoundText(int kind);

// The three texts of the goods information panel.
struct Info {
    QString stock, reserve, price;
};
// Shown while the list moves, before the values are looked up.
Info pendingInfo();
// "-" everywhere: an empty list or a group row.
Info emptyInfo();
// Stock and reserve on every warehouse now and the price of `typeCena` now,
// two decimals; services and products ("vid_nom" not 0) show only the price,
// or nothing at all when `priceOfServices` is false.
Info goodsInfo(int goodsId, int vidNom, int typeCena, bool priceOfServices = true, db::Connection& c = db::current());

// A copy of goods under a new name and code: every column copied as it is;
// a product also gets its composition. Returns the new ID.
int copyGoods(int sourceId, const QString& name, db::Connection& c = db::current());
bool isProduct(int goodsId, db::Connection& c = db::current());
// Copies today's price of every price type that has one (above 0) to `target`.
void copyPricesToday(int sourceId, int targetId, db::Connection& c = db::current());

// Puts elements into a group (0: the top level), in one statement.
void moveElements(int kind, const std::vector<int>& ids, int group, db::Connection& c = db::current());

// Recounts the in-stock flag of every goods item (services and products keep
// theirs) from a stock snapshot of every warehouse now.
void recountStockFlags(db::Connection& c = db::current());

} // namespace dblspr
} // namespace lv::refbooks
