#pragma once

namespace lv::exchange {

// Registers the import wizard with the main window's dispatcher by its form
// kind; the program calls it at start.
void registerWindows();

} // namespace lv::exchange
