#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace lv::reports {

class SelectionEdit;

// An element chosen in a list picker.
struct PickedElement {
    int id = 0;
    QString name;
};

// How the report windows reach the pickers. The reference books go through
// the main window's dispatcher (gFindSelSpr, gOpenSpr), which delivers the
// choice into the selection edit's line edit (its "Tag" and text); the list
// picker is plugged in by the library that builds it. Tests plug in their
// own. A hook left empty makes the select button do nothing.
struct ReportPickers {
    // Brings forward a picker of `kind` already open for the window numbered
    // `ownerTag` and aimed at `target`; true when there was one.
    std::function<bool(int ownerTag, int kind, SelectionEdit* target)> findSelSpr;
    // Opens the picker of `kind` in select mode (1). The picker later calls
    // target->choose(ID or minus a group's ID, name); `allowGroups` says
    // whether a group may be chosen.
    std::function<void(int kind, int mode, SelectionEdit* target, int ownerTag, bool allowGroups)> openSpr;
    // The modal list picker: `kind` 7 price types, 18 values of goods
    // property `param`, 5 recent receipts, 27 production orders. Nothing
    // when the user cancels.
    std::function<std::optional<PickedElement>(int kind, int param, const QString& caption, QWidget* parent)>
        selectFromList;
};

ReportPickers& reportPickers();
// The hooks through the main window's dispatcher, as the program starts with.
ReportPickers dispatcherPickers();

} // namespace lv::reports
