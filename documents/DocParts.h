#pragma once

#include "core/services/Rights.h"
#include "platform/DataGrid.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QLineEdit;
class QToolButton;

#include <QWidget>

namespace lv::documents {

// Small pieces the document windows and their dialogs share.

// Picks one row of the modal list picker (price types, cash desks, recent
// documents ...) for a date; nullopt when cancelled.
std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date = {});

// How a window captions its VAT columns: "НДС,%" 6 and "СуммаНДС" 9 beside a
// quantity 9 wide (sale, invoice, return from buyer), or "НДС, %" and "Сумма
// НДС" 10 beside a quantity 8 wide (receipt, return to supplier).
enum class VatCaptions { Short, Long };

// The columns of a priced goods line in the lines grid: the hidden keys
// (idStrTMP and ID_Str_tab of the working copy, idStr of stored lines, and
// idTov), code, name, quantity, unit, price, sum, and the VAT rate and sum,
// shown only when the document counts VAT.
std::vector<ui::QueryRowsModel::Column> pricedLineColumns(bool working, bool vat, int nameWidth, VatCaptions captions);

// The "..." button beside a field that opens its picker.
QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent);

// The price type of the price dialogs: the read-only edit leTC (the type's
// ID in its Tag, its name as text) and btnAddTC, which picks from the price
// types; cancelling the pick keeps the type shown.
class PriceTypeField : public QWidget {
    Q_OBJECT
public:
    explicit PriceTypeField(QWidget* parent = nullptr);
    void set(const TElementRef& type);
    TElementRef get() const;
    void pick();
    QLineEdit* edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
};

} // namespace lv::documents
