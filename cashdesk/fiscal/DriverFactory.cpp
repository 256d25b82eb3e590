/*
 * Decides which implementation stands behind a driver surface: the module named in the ini file,
 * or else the virtual register. The setting is read again on every make call, so a changed name
 * counts from the next driver made.
 */
#include "cashdesk/fiscal/DriverFactory.h"

#include "cashdesk/fiscal/ModuleDrivers.h"
#include "cashdesk/fiscal/VirtualDrivers.h"
#include "core/util/IniFile.h"

#include <QDir>
#include <QMap>

namespace lv::fiscal {

namespace {

// Both surfaces of one module share it.
std::shared_ptr<FiscalModule> moduleAt(const QString& path) {
    // The map holds weak pointers and so keeps no module alive; once the last holder is gone,
    // lock() yields null and the module is made again.
    static QMap<QString, std::weak_ptr<FiscalModule>> modules;
    if (auto m = modules.value(path).lock())
        return m;
    auto m = std::make_shared<FiscalModule>(path);
    modules.insert(path, m);
    return m;
}

QString modulePath(const QString& pathApl) {
    const QString name = driverModuleSetting(pathApl);
    if (name.isEmpty())
        return {};
    // A relative name is joined without a separator, so pathApl must end in one: "/till/" and
    // "MyRegister.so" give "/till/MyRegister.so".
    return QDir::isAbsolutePath(name) ? name : pathApl + name;
}

} // namespace

QString driverModuleSetting(const QString& pathApl) {
    const IniFile ini(pathApl + QStringLiteral("AplConfK.ini"));
    return ini.readString(QStringLiteral("ParamKassa"), QStringLiteral("DrvModuleFR"), QString()).trimmed();
}

std::unique_ptr<MercuryDriver> makeMercuryDriver(const QString& pathApl) {
    const QString module = modulePath(pathApl);
    if (!module.isEmpty())
        return std::make_unique<ModuleMercury>(moduleAt(module));
    return std::make_unique<VirtualMercury>(virtualRegisterAt(pathApl));
}

std::unique_ptr<AtolDriver> makeAtolDriver(const QString& pathApl) {
    const QString module = modulePath(pathApl);
    if (!module.isEmpty())
        return std::make_unique<ModuleAtol>(moduleAt(module));
    return std::make_unique<VirtualAtol>(virtualRegisterAt(pathApl));
}

} // namespace lv::fiscal
