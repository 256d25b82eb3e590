#pragma once

#include "cashdesk/FiscalPrinting.h"
#include "cashdesk/fiscal/FiscalDesk.h"
#include "cashdesk/fiscal/TillSettings.h"

#include <memory>

namespace lv::fiscal {

// The till's fiscal printing over the register's drivers.
class DeskPrinting final : public cashdesk::FiscalPrinting {
public:
    explicit DeskPrinting(std::shared_ptr<FiscalDesk> desk) : m_desk(std::move(desk)) {}

    bool enabled() const override {
        m_desk->ensureDriver();
        return m_desk->enabled();
    }
    QString disabledReason() const override {
        m_desk->ensureDriver();
        return m_desk->disabledReason();
    }
    bool connect() override { return m_desk->ConnectFR() && m_desk->ready(); }
    bool printReceipt(int saleId, double cash, bool openDrawer) override {
        return m_desk->printReceipt(saleId, cash, openDrawer);
    }

private:
    std::shared_ptr<FiscalDesk> m_desk;
};

// The register's password as the till asks it: "Ввод пароля доступа к ФР"
// with the current login shown.
std::optional<QString> askRegisterPassword(const QString& label);

// The till's fiscal register for this run: created over the drivers the
// settings choose (the installed module, else the virtual register), with
// the password dialog. The driver is created when the till first asks. The
// program installs it as the till's fiscal printing:
// installFiscalPrinting(std::make_unique<DeskPrinting>(installFiscalDesk())).
std::shared_ptr<FiscalDesk> installFiscalDesk(std::function<DeskSettings()> settings = &tillDeskSettings);
// The desk installed (nullptr before).
FiscalDesk* fiscalDesk();

} // namespace lv::fiscal
