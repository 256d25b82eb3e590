#pragma once

namespace lv::shell {

// Installs the programs' message service with the shell's own folder dialog
// ("Выбор каталога") in place of the platform's, so that every caller that
// asks for a folder through the message interface gets it. Call after the
// platform's service is installed.
void installShellMessageService();

} // namespace lv::shell
