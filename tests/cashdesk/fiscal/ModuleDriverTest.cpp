/*
 * Loads driver modules from the fiscal folder beside the test program and drives them through two
 * surfaces over one FiscalModule. ModuleMercury takes arguments and throws FiscalError on a
 * refusal, while ModuleAtol keeps properties between calls and returns the device's result code.
 * The module writes down what it was asked, and the tests read that log back through separate
 * exported entries, so a check covers what reached the module and not just what the wrapper
 * returned.
 */
#include "cashdesk/fiscal/ModuleDrivers.h"

#include <QCoreApplication>
#include <QLibrary>

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

QString modulePath(const char* name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fiscal/") + QLatin1String(name) +
           QStringLiteral(".so");
}

// What the module was asked, read through its own test entry.
QString moduleLog() {
    // This second QLibrary reaches the copy FiscalModule already loaded, so both see one log; its
    // destructor does not unload the module.
    QLibrary lib(modulePath("TestFiscalModule"));
    const auto log = reinterpret_cast<const char* (*)()>(lib.resolve("TestFiscalLog"));
    // An entry that does not resolve gives an empty log, which makes the contains() checks fail
    // instead of crashing.
    return log ? QString::fromUtf8(log()) : QString();
}

void resetLog() {
    QLibrary lib(modulePath("TestFiscalModule"));
    if (const auto reset = reinterpret_cast<void (*)()>(lib.resolve("TestFiscalResetLog")))
        reset();
}

TEST(FiscalModule, ThrowingSurfacePassesArgumentsAndRaisesTheDevicesError) {
    auto module = std::make_shared<FiscalModule>(modulePath("TestFiscalModule"));
    resetLog();
    ModuleMercury m(module);
    EXPECT_FALSE(m.active());
    m.connectDevice();
    EXPECT_TRUE(m.active());
    EXPECT_EQ(m.serialNumber(), QStringLiteral("MODULE-42"));
    // 15 with 1 decimal stands for a quantity of 1.5; the log shows the pair unconverted as "qty
    // 15/1".
    m.item({0, 100.0, 3, QStringLiteral("A-7"), 15, 1, 2, QStringLiteral("кг"), 9});
    m.textLine(QStringLiteral("Сыр"), 0, 0, 4);
    EXPECT_EQ(m.shiftState(), 1);
    try {
        // The refused call is logged too, as "27 2 11 0 0" below, so the error is raised after the
        // module was asked.
        m.taxTotal(2, 11);
        FAIL() << "the module refused the tax total";
    } catch (const FiscalError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Нет бумаги"));
    }
    const QString log = moduleLog();
    EXPECT_TRUE(log.contains(QStringLiteral("23 kind 0 100.00 dep 3 code A-7 qty 15/1 group 2 unit кг line 9")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("22 0 0 4 0 Сыр")));
    EXPECT_TRUE(log.contains(QStringLiteral("27 2 11 0 0")));
}

TEST(FiscalModule, PropertySurfaceHandsThePropertiesToEachOperation) {
    auto module = std::make_shared<FiscalModule>(modulePath("TestFiscalModule"));
    resetLog();
    ModuleAtol a(module);
    a.setDeviceEnabled(true);
    EXPECT_EQ(a.serialNumber(), QStringLiteral("MODULE-42"));
    a.setName(QStringLiteral("Масло"));
    a.setPrice(89.5);
    a.setQuantity(2);
    a.setDepartment(4);
    EXPECT_EQ(a.registerSale(), 0);
    EXPECT_TRUE(moduleLog().contains(QStringLiteral("109 Масло 89.50 x 2.000 dep 4")));
    // Name, quantity and department stay set from the sale before; the price alone turns the
    // result from 0 into 3.
    a.setPrice(0);
    EXPECT_EQ(a.registerSale(), 3) << "the device's error code comes back as the result";
    EXPECT_TRUE(a.reportsAllowed());
}

TEST(FiscalModule, AFileThatIsNoDriverModuleIsRefused) {
    EXPECT_THROW(FiscalModule(modulePath("TestFiscalNoCall")), FiscalError);
    try {
        FiscalModule missing(modulePath("NoSuchModule"));
        FAIL();
    } catch (const FiscalError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Модуль драйвера ФР не загружен:")));
    }
}

} // namespace

namespace {

// A module tells the register's last closed receipt on both surfaces; one
// written for the first version of the interface is still loaded, and its
// register cannot tell.
TEST(FiscalModule, TheLastClosedReceiptIsToldByModulesThatKnowIt) {
    for (const char* name : {"TestFiscalModule", "TestFiscalModuleV1"}) {
        SCOPED_TRACE(name);
        // Both modules must load and connect; the flag picks what is expected of the last receipt.
        const bool knows = QLatin1String(name) == QLatin1String("TestFiscalModule");
        auto module = std::make_shared<FiscalModule>(modulePath(name));
        ModuleMercury m(module);
        m.connectDevice();
        if (knows) {
            const ClosedReceipt last = m.lastReceipt();
            EXPECT_EQ(last.number, 17);
            EXPECT_DOUBLE_EQ(last.total, 250.5);
        } else {
            EXPECT_THROW(m.lastReceipt(), FiscalError);
        }
        ModuleAtol a(module);
        a.setDeviceEnabled(true);
        // Where the throwing surface raises an error, this one returns a nonzero code and leaves
        // the number at 0.
        EXPECT_EQ(a.readLastReceipt() == 0, knows);
        EXPECT_EQ(a.lastReceiptNumber(), knows ? 17 : 0);
    }
}

} // namespace
