#pragma once

#include "cashdesk/fiscal/FiscalDesk.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/OwedReceipts.h"
#include "cashdesk/fiscal/TillSettings.h"

#include <memory>

namespace lv::fiscal {

// The till's fiscal printing over the register's drivers; the receipts it
// owes are remembered in `owedFile` (by default "OwedReceipts.ini" in the
// program folder).
class DeskPrinting final : public cashdesk::FiscalPrinting {
public:
    explicit DeskPrinting(std::shared_ptr<FiscalDesk> desk, const QString& owedFile = {});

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
        return m_keeper.print(saleId, cash, openDrawer);
    }
    void postingStarts() override { m_keeper.postingStarts(); }
    void salePosted(const cashdesk::PostedSale& sale) override {
        m_keeper.posted(OwedReceipt{sale.id, sale.number, sale.date, sale.total});
    }
    QList<int> owedSales() const override;
    void settleOwed(bool atStart) override { m_keeper.settle(atStart); }
    bool printOwed(int saleId) override { return m_keeper.printOwed(saleId); }
    QString stateText() override;
    void release() override { m_desk->release(); }

    ReceiptKeeper& keeper() { return m_keeper; }

private:
    std::shared_ptr<FiscalDesk> m_desk;
    ReceiptKeeper m_keeper;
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
// Installs a desk made elsewhere (a test's over recording drivers).
void installFiscalDesk(std::shared_ptr<FiscalDesk> desk);
// The desk installed (nullptr before).
FiscalDesk* fiscalDesk();

} // namespace lv::fiscal
