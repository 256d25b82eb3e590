#pragma once

class QWidget;

namespace lv::ui {

// Sets a window's font from the workstation's default font ("DefFontName",
// "DefFontSize" of the settings file), for the windows whose texts follow
// the configured font (goods card, sale window, parameters window). The
// character set of the setting has no counterpart here: Qt's fonts cover
// every script, and it only decides the login window's titles.
void ApplyDefaultFont(QWidget* form);

} // namespace lv::ui
