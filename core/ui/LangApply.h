#pragma once

#include "core/lang/LangIni.h"

class QWidget;

namespace lv::ui {

// Applies the window's section of the language file (the section named after
// the window's objectName) to the window and its named controls:
//   control=value            the control's caption or text (below)
//   Property=value           a property of the window itself ("Caption")
//   control.Property=value   any property of a control
//   control.Items[n]=value   line n (from 0) of a control's list
// A control named alone gets: a labelled edit (a line edit with a buddy
// label, or a widget with a labelText property) the label's text; buttons,
// labels, check and radio boxes, menu items and tab pages their caption; edits
// their text; combo and list boxes the current item; group boxes their title;
// tab widgets the current page; file dialogs their title; other controls
// nothing. Property names are those of the original forms (Caption, Text,
// Hint, Items, Lines, ItemIndex, ActivePageIndex, Title, Visible, Enabled,
// Checked, Left, Top, Width, Height) or any Qt property of the control.
// Whatever the file holds never keeps a window from opening: unknown names,
// bad values and list lines out of range are skipped.
void ApplyToForm(const TLangIni& lang, QWidget* form);

// Applies the program's language file (gLangIni) when one is set.
void applyLanguage(QWidget* form);

} // namespace lv::ui
