#pragma once

namespace lv::refbooks {

// Registers with the main window's dispatcher every reference-book window
// built here: the simple lists (TfrmSpr) and the two-pane books of goods and
// counterparties (TfrmDblSpr). The programs call it at start.
void registerWindows();

} // namespace lv::refbooks
