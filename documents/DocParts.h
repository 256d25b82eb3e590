#pragma once

#include "core/services/Rights.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QToolButton;
class QWidget;

namespace lv::documents {

// Small pieces the document windows and their dialogs share.

// Picks one row of the modal list picker (price types, cash desks, recent
// documents ...) for a date; nullopt when cancelled.
std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date = {});

// The "..." button beside a field that opens its picker.
QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent);

} // namespace lv::documents
