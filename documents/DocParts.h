#pragma once

#include "core/services/Rights.h"
#include "refbooks/SelSprKinds.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

#include <QWidget>

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// Small pieces the document windows and their dialogs share.

// Picks one row of the modal list picker (price types, cash desks, recent
// documents ...) for a date (and the days back from it the recent documents
// reach, where the list kind takes them); nullopt when cancelled.
std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date = {}, int daysBack = 0);
// The same with every input the list kind reads (the owner of the bank
// accounts, the counterparty the documents are filtered by ...).
std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const refbooks::selspr::Inputs& inputs);

// The document's cash desk (the workstation's, or the stored one) is
// checked once, when the document is opened: "Не определена касса!" when no
// such desk exists (the document can still be saved with it). `checked`
// remembers that it was.
void checkCashDeskOnce(const DocumentRecord& record, bool& checked);

// The "..." button beside a field that opens its picker.
QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent);

// A "..." button that drops down a calendar; `chosen` gets the day clicked.
QToolButton* calendarButton(const QString& name, const QString& hint, QWidget* parent,
                            std::function<void(const QDate&)> chosen);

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
