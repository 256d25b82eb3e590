#pragma once

namespace lv::reports {

// Registers the report windows with the main window's dispatcher by their
// form kinds; the program calls it at start.
void registerWindows();

} // namespace lv::reports
