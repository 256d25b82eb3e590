#pragma once

namespace lv::documents {

// Registers with the main window's dispatcher every document window built
// here, by its form kind (the document kind); their menu items, the
// journals' "open" and the quick-launch buttons reach them from then on. The
// programs call it at start.
void registerWindows();

} // namespace lv::documents
