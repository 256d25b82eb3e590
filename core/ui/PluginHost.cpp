/*
 * Keeps a list of plug-in modules and the menu each one adds to a menu bar. setList fills the list
 * without loading anything, load loads the modules that are not loaded yet and builds their menus,
 * and addModule appends one module and loads it. unloadAll takes menus and modules down but keeps
 * the list, so load can follow it. m_modules and m_menus run in parallel by index; entries are
 * only appended, or cleared together after unloadAll, so an index stays valid while its module is
 * loaded.
 */
#include "core/ui/PluginHost.h"

#include "core/util/Messages.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace lv::ui {

PluginHost::~PluginHost() {
    unloadAll();
}

void PluginHost::setList(const QStringList& fileNames, const QString& pathApl) {
    unloadAll();
    m_modules.clear();
    m_menus.clear();
    m_pathApl = pathApl;
    for (const QString& name : fileNames) {
        if (m_modules.size() >= static_cast<std::size_t>(kMaxPlugIns))
            break;
        // The parts are simply joined, so pathApl has to end with a separator.
        const QString path = QDir::isAbsolutePath(name) ? name : pathApl + name;
        if (name.isEmpty() || !QFileInfo(path).isFile())
            continue;
        const bool listed = std::any_of(m_modules.begin(), m_modules.end(),
                                        [&](const auto& m) { return samePlugInFile(m->GetFileName(), name, pathApl); });
        if (listed)
            continue;
        m_modules.push_back(std::make_unique<TPlugIn>(name, pathApl));
        m_menus.emplace_back();
    }
}

void PluginHost::load(QMenuBar* bar, const TUser& user, db::Connection& c) {
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        TPlugIn* m = m_modules[i].get();
        if (m->isLoaded())
            continue;
        // Set again for each load, because unloadAll clears it. Through it a module that unloads
        // on its own also loses its menu.
        m->onUnloaded = [this, i] { removeMenu(i); };
        if (m->Load(user, c) && m->hasMenu())
            buildMenu(i, bar);
    }
}

TPlugIn* PluginHost::addModule(const QString& fileName, QMenuBar* bar, const TUser& user, db::Connection& c) {
    if (m_pathApl.isEmpty())
        m_pathApl = PathApl;
    QString name = fileName;
    // Kept relative to the program folder, as the list is.
    if (QDir::isAbsolutePath(name)) {
        // With the program in /app, /app/plug/a.plu becomes plug/a.plu, while /other/a.plu would
        // become ../other/a.plu and therefore stays absolute.
        const QString relative = QDir(m_pathApl).relativeFilePath(name);
        if (!relative.startsWith(QLatin1String("..")))
            name = relative;
    }
    for (const auto& m : m_modules)
        if (samePlugInFile(m->GetFileName(), name, m_pathApl))
            return m.get();
    if (m_modules.size() >= static_cast<std::size_t>(kMaxPlugIns)) {
        ShowError(QStringLiteral("Можно подключить не более %1 модулей!").arg(kMaxPlugIns));
        return nullptr;
    }
    m_modules.push_back(std::make_unique<TPlugIn>(name, m_pathApl));
    m_menus.emplace_back();
    // Walks the whole list, so earlier modules that are not loaded get another try as well. The
    // new entry is returned whether or not it loaded.
    load(bar, user, c);
    return m_modules.back().get();
}

TPlugIn* PluginHost::addFromDialog(QMenuBar* bar, const TUser& user, db::Connection& c) {
    const QString dir = m_pathApl.isEmpty() ? PathApl : m_pathApl;
    const QString file =
        messages().openFileName(QStringLiteral("Выбор модуля"), dir, QStringLiteral("PlugIN files (*.plu)"));
    if (file.isEmpty())
        return nullptr;
    return addModule(file, bar, user, c);
}

void PluginHost::unloadAll() {
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        // The menu goes first and the callback is cleared before Unload, so unloading does not
        // call removeMenu a second time.
        removeMenu(i);
        m_modules[i]->onUnloaded = nullptr;
        m_modules[i]->Unload();
    }
}

QStringList PluginHost::fileNames() const {
    QStringList out;
    for (const auto& m : m_modules)
        out << m->GetFileName();
    return out;
}

QMenu* PluginHost::menuOf(const TPlugIn* module) const {
    for (std::size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].get() == module)
            return m_menus[i];
    return nullptr;
}

void PluginHost::buildMenu(std::size_t index, QMenuBar* bar) {
    if (!bar)
        return;
    TPlugIn* m = m_modules[index].get();
    // Names count from 1: the third module's menu is N_PI_3, and its item number 2 is N_PI_3_2.
    const QString place = QString::number(index + 1);
    auto* menu = new QMenu(m->menuCaption(), bar);
    menu->setObjectName(QStringLiteral("N_PI_") + place);
    menu->menuAction()->setProperty("Tag", m->menuTag());
    for (const PlugInMenuItem& item : m->menuItems()) {
        QAction* a = menu->addAction(item.Caption);
        a->setObjectName(QStringLiteral("N_PI_%1_%2").arg(place).arg(item.number));
        a->setProperty("Tag", item.Tag);
        // The lambda holds a bare pointer to the module, so removeMenu has to cut this connection
        // before the module goes.
        QObject::connect(a, &QAction::triggered, menu, [m, tag = item.Tag] { m->MenuClick(tag); });
    }
    bar->addMenu(menu);
    m_menus[index] = menu;
}

void PluginHost::removeMenu(std::size_t index) {
    QMenu* menu = m_menus[index];
    // Emptying the slot first makes a repeated call for the same index do nothing.
    m_menus[index] = nullptr;
    if (!menu)
        return;
    // The module may be going away from inside one of these items' clicks:
    // the items stop calling it now, the menu itself is freed afterwards.
    for (QAction* a : menu->actions())
        a->disconnect();
    // deleteLater frees the menu only once control is back in the event loop, so its entry is
    // taken off the bar here to disappear at once.
    for (QObject* o : menu->menuAction()->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o))
            w->removeAction(menu->menuAction());
    menu->deleteLater();
}

} // namespace lv::ui
