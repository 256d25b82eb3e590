#pragma once

#include "core/plugins/PlugIn.h"

#include <QPointer>

#include <memory>
#include <vector>

class QMenu;
class QMenuBar;

namespace lv::ui {

// The plug-in modules of the back office and the menus they add to the main
// window. The main window sets the list when it is created, loads the modules
// when it is shown after login, and unloads them when it closes; the
// parameters window lists, describes and adds modules through it.
class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // One holder per listed module whose file exists, each module once, at
    // most five. Nothing is loaded yet. Replaces a previous list (unloading it).
    void setList(const QStringList& fileNames, const QString& pathApl = PathApl);

    // Loads and starts every module not yet loaded, in list order, and adds
    // each module's menu to `bar` with the items `user`'s level may see. The
    // items are named "N_PI_" + the module's place in the list + "_" + the
    // item's record number and carry the record's tag (property "Tag").
    void load(QMenuBar* bar, const TUser& user = gUser, db::Connection& c = db::shared());

    // Adds a module chosen in the parameters window: created, started at once
    // and appended to the list. A module already listed is not loaded twice
    // (the listed one is returned); a sixth is refused with a message. Null
    // when nothing was added.
    TPlugIn* addModule(const QString& fileName, QMenuBar* bar, const TUser& user = gUser,
                       db::Connection& c = db::shared());
    // The same, asking for the file ("Выбор модуля", in the program folder).
    TPlugIn* addFromDialog(QMenuBar* bar, const TUser& user = gUser, db::Connection& c = db::shared());

    // Stops and unloads every module in list order and removes their menus;
    // the list stays, for writing back to the settings file.
    void unloadAll();

    // File names as listed, for "PlugInList" of the settings file.
    QStringList fileNames() const;
    const std::vector<std::unique_ptr<TPlugIn>>& modules() const { return m_modules; }
    // The menu a module added, null when it has none.
    QMenu* menuOf(const TPlugIn* module) const;

private:
    void buildMenu(std::size_t index, QMenuBar* bar);
    void removeMenu(std::size_t index);

    QString m_pathApl;
    std::vector<std::unique_ptr<TPlugIn>> m_modules;
    std::vector<QPointer<QMenu>> m_menus;
};

} // namespace lv::ui
