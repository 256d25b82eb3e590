#pragma once

namespace lv::production {

// Registers the windows of production with the main window's dispatcher:
// the product card (form kind 26).
void registerWindows();

} // namespace lv::production
