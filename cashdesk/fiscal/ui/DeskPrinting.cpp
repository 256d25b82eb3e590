#include "cashdesk/fiscal/ui/DeskPrinting.h"

#include "cashdesk/fiscal/DriverFactory.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "core/app/Globals.h"

namespace lv::fiscal {

namespace {

std::shared_ptr<FiscalDesk>& installed() {
    static std::shared_ptr<FiscalDesk> desk;
    return desk;
}

void resetDesk() {
    installed().reset();
}

const bool registered = registerGlobalsReset(&resetDesk);

} // namespace

std::optional<QString> askRegisterPassword(const QString& label) {
    const auto typed = askLogin(QStringLiteral("Ввод пароля доступа к ФР"), label, gUser.Login);
    if (!typed)
        return std::nullopt;
    return typed->password;
}

std::shared_ptr<FiscalDesk> installFiscalDesk(std::function<DeskSettings()> settings) {
    auto desk = std::make_shared<FiscalDesk>(
        std::move(settings), [] { return makeMercuryDriver(); }, [] { return makeAtolDriver(); });
    desk->askPassword = &askRegisterPassword;
    installed() = desk;
    return desk;
}

FiscalDesk* fiscalDesk() {
    return installed().get();
}

} // namespace lv::fiscal
