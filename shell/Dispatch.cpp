#include "shell/Dispatch.h"

#include "core/app/Globals.h"

#include <QVariant>

#include <map>

namespace lv::shell {

namespace {
// What the routines do while no main window is bound: nothing.
QWidget* noOpenDoc(int, int, const QString&, int, int) {
    return nullptr;
}
QWidget* noOpenSpr(int, int, QWidget*, int) {
    return nullptr;
}
bool noFindSelSpr(int, int, QWidget*) {
    return false;
}
bool noShowChildByTag(int) {
    return false;
}
void noRefreshSprByKind(int) {}
void noRefreshSprByTag(int) {}
void noRefreshDblSpr(int, int) {}
} // namespace

int gChildCounter = 0;

std::function<QWidget*(int, int, const QString&, int, int)> gOpenDoc = noOpenDoc;
std::function<QWidget*(int, int, QWidget*, int)> gOpenSpr = noOpenSpr;
std::function<bool(int, int, QWidget*)> gFindSelSpr = noFindSelSpr;
std::function<bool(int)> gShowChildByTag = noShowChildByTag;
std::function<void(int)> gRefreshSprByKind = noRefreshSprByKind;
std::function<void(int)> gRefreshSprByTag = noRefreshSprByTag;
std::function<void(int, int)> gRefreshDblSpr = noRefreshDblSpr;

namespace {
// The constant exists for its initializer, which hands over the reset routine while the program's
// static objects are being set up.
const bool registered = registerGlobalsReset(&resetDispatchRoutines);
}

// Repeats the initial values above, so a new routine has to be added in both places. The window
// registry is left as it is; clearWindowRegistry empties that.
void resetDispatchRoutines() {
    gChildCounter = 0;
    gOpenDoc = noOpenDoc;
    gOpenSpr = noOpenSpr;
    gFindSelSpr = noFindSelSpr;
    gShowChildByTag = noShowChildByTag;
    gRefreshSprByKind = noRefreshSprByKind;
    gRefreshSprByTag = noRefreshSprByTag;
    gRefreshDblSpr = noRefreshDblSpr;
}

namespace {

struct Registry {
    std::map<int, FormFactory> forms;
    std::map<int, SprFactory> sprs;
    std::map<QString, ModalFactory> modals;
    ListPicker listPicker;
};

// Created on the first call, so it is ready even for a registration made during static
// initialization.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

WindowRegistryNotifier& windowRegistryNotifier() {
    static WindowRegistryNotifier n;
    return n;
}

// A second registration of a kind replaces the first. The factory is stored before the signal, so
// a directly connected listener already finds it.
void registerFormKind(int kind, FormFactory factory) {
    registry().forms[kind] = std::move(factory);
    emit windowRegistryNotifier().changed();
}

void registerSprKind(int kind, SprFactory factory) {
    registry().sprs[kind] = std::move(factory);
    emit windowRegistryNotifier().changed();
}

void registerModalWindow(const QString& name, ModalFactory factory) {
    registry().modals[name] = std::move(factory);
    emit windowRegistryNotifier().changed();
}

void registerListPicker(ListPicker picker) {
    registry().listPicker = std::move(picker);
}

std::optional<ListChoice> pickFromList(int kind, int baseKind, QWidget* parent) {
    // Calling an empty std::function would throw.
    if (!registry().listPicker)
        return std::nullopt;
    return registry().listPicker(kind, baseKind, parent);
}

bool isFormKindRegistered(int kind) {
    return formFactory(kind) != nullptr;
}
bool isSprKindRegistered(int kind) {
    return sprFactory(kind) != nullptr;
}
bool isModalWindowRegistered(const QString& name) {
    return modalFactory(name) != nullptr;
}

// The pointer leads into the map: registering other kinds leaves it valid, clearing the registry
// does not.
const FormFactory* formFactory(int kind) {
    // An empty factory is none: registering one takes a window away (tests).
    auto it = registry().forms.find(kind);
    return it == registry().forms.end() || !it->second ? nullptr : &it->second;
}

const SprFactory* sprFactory(int kind) {
    auto it = registry().sprs.find(kind);
    return it == registry().sprs.end() ? nullptr : &it->second;
}

const ModalFactory* modalFactory(const QString& name) {
    auto it = registry().modals.find(name);
    return it == registry().modals.end() ? nullptr : &it->second;
}

// The map keeps its keys sorted, so kinds registered as 12, 4, 11 come out as 4, 11, 12.
QList<int> registeredFormKinds() {
    QList<int> kinds;
    for (const auto& [kind, factory] : registry().forms)
        if (factory)
            kinds << kind;
    return kinds;
}

QList<int> registeredSprKinds() {
    QList<int> kinds;
    for (const auto& [kind, factory] : registry().sprs)
        if (factory)
            kinds << kind;
    return kinds;
}

QStringList registeredModalWindows() {
    QStringList names;
    for (const auto& [name, factory] : registry().modals)
        if (factory)
            names << name;
    return names;
}

// Drops the list picker as well, and ends the life of every factory pointer handed out before.
void clearWindowRegistry() {
    registry() = Registry{};
    emit windowRegistryNotifier().changed();
}

} // namespace lv::shell
