/*
 * Holds the register desk for the program run in one shared slot and answers the till's printing
 * questions through it. Installing a desk fills the slot and supplies the password dialog; a
 * globals reset empties it, after which fiscalDesk() returns null. DeskPrinting keeps its own
 * share of the desk, so clearing the slot does not destroy a desk it still uses.
 */
#include "cashdesk/fiscal/ui/DeskPrinting.h"

#include "cashdesk/fiscal/DriverFactory.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "cashdesk/fiscal/ui/TillStatus.h"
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

// The keeper is built from *m_desk, so `desk` must not be null and m_desk must stay declared
// before m_keeper.
DeskPrinting::DeskPrinting(std::shared_ptr<FiscalDesk> desk, const QString& owedFile)
    : m_desk(std::move(desk)),
      m_keeper(*m_desk, owedFile.isEmpty() ? PathApl + QStringLiteral("OwedReceipts.ini") : owedFile) {}

QList<int> DeskPrinting::owedSales() const {
    QList<int> ids;
    for (const OwedReceipt& r : m_keeper.owed().all())
        ids << r.saleId;
    return ids;
}

QString DeskPrinting::stateText() {
    m_desk->ensureDriver();
    return fiscalStateText(*m_desk);
}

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

void installFiscalDesk(std::shared_ptr<FiscalDesk> desk) {
    // A desk that brings its own askPassword keeps it; a null desk just empties the slot.
    if (desk && !desk->askPassword)
        desk->askPassword = &askRegisterPassword;
    installed() = std::move(desk);
}

FiscalDesk* fiscalDesk() {
    return installed().get();
}

} // namespace lv::fiscal
