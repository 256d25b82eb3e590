/*
 * Keeps the one fiscal printing object of the process and hands it out by reference. Until another
 * is installed, and again after nullptr is installed, an object that prints nothing and owes
 * nothing answers the calls.
 */
#include "cashdesk/fiscal/FiscalPrinting.h"

namespace lv::cashdesk {

namespace {

// No fiscal register: nothing is printed and the till knows it.
class NoFiscalPrinting final : public FiscalPrinting {
public:
    bool enabled() const override { return false; }
    QString disabledReason() const override { return {}; }
    bool connect() override { return false; }
    bool printReceipt(int, double, bool) override { return false; }
    void postingStarts() override {}
    void salePosted(const PostedSale&) override {}
    QList<int> owedSales() const override { return {}; }
    void settleOwed(bool) override {}
    bool printOwed(int) override { return false; }
    QString stateText() override { return {}; }
    void release() override {}
};

// Created on first use, so it exists even for a call made during static initialisation.
std::unique_ptr<FiscalPrinting>& installed() {
    static std::unique_ptr<FiscalPrinting> p = std::make_unique<NoFiscalPrinting>();
    return p;
}

} // namespace

FiscalPrinting& fiscalPrinting() {
    return *installed();
}

void installFiscalPrinting(std::unique_ptr<FiscalPrinting> printing) {
    // The assignment destroys the previous object, so a reference kept from fiscalPrinting() must
    // not be used after this.
    installed() = printing ? std::move(printing) : std::make_unique<NoFiscalPrinting>();
}

} // namespace lv::cashdesk
