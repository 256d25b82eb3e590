#pragma once

#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/plugins/PluginApi.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace lv {

class IniFile;

// At most this many modules are listed and loaded.
inline constexpr int kMaxPlugIns = 5;

// One item of a module's menu.
struct PlugInMenuItem {
    int number = 0; // record number n of LoadMenu (from 1)
    int Level = 0;
    int Tag = 0;
    QString Caption;
    QString ProcName;
};

// One plug-in module: loads the shared object, starts it, reads its name,
// notes and menu, calls its procedures and unloads it. Every failure of the
// module is reported through the message interface; a module that fails is
// unloaded and the program goes on.
class TPlugIn {
public:
    // `fileName` as listed, relative to the program folder (or absolute).
    explicit TPlugIn(const QString& fileName, const QString& pathApl = PathApl);
    // Unloads the module (see Unload).
    ~TPlugIn();
    TPlugIn(const TPlugIn&) = delete;
    TPlugIn& operator=(const TPlugIn&) = delete;

    // Loads and starts the module for `user` on connection `c`. The menu keeps
    // the items `user`'s level may see. False when it did not start: not
    // loadable ("Ошибка при загрузки модуля:"), InitDLL declined (silently), a
    // required export missing or a call failing ("Ошибка инициализации в
    // модуле:", and the module is unloaded).
    bool Load(const TUser& user = gUser, db::Connection& c = db::shared());
    // Calls CloseDLL (reporting its absence or failure) and unloads the
    // library. Name, notes and menu are forgotten; the file name stays.
    void Unload();

    const QString& GetFileName() const { return m_fileName; }
    const QString& GetModuleName() const { return m_moduleName; }
    const QStringList& GetNotes() const { return m_notes; }
    bool isLoaded() const { return m_lib.isLoaded(); }
    bool isStarted() const { return m_started; }

    // The module's own menu: present once it reported one through LoadMenu.
    bool hasMenu() const { return m_hasMenu; }
    const QString& menuCaption() const { return m_menuCaption; }
    int menuTag() const { return m_menuTag; }
    const std::vector<PlugInMenuItem>& menuItems() const { return m_items; }

    bool hasAbout() const { return m_about != nullptr; }
    bool hasParams() const { return m_params != nullptr; }
    void ShowAbout();
    void ShowParams();
    // A click on a menu item with this tag: the procedure of the first item
    // that has it.
    void MenuClick(int tag);

    // Called after a failing module was unloaded, so that its menu goes too.
    std::function<void()> onUnloaded;

    // The description the parameters window shows for the module.
    QString description() const;

private:
    // Reports, unloads and tells the owner.
    void fail(const QString& message);
    void callProc(LvProc proc);
    void forget();

    QString m_fileName;
    QString m_path;
    QLibrary m_lib;
    bool m_started = false;
    QString m_moduleName;
    QStringList m_notes;
    LvProc m_about = nullptr;
    LvProc m_params = nullptr;
    bool m_hasMenu = false;
    QString m_menuCaption;
    int m_menuTag = 0;
    std::vector<PlugInMenuItem> m_items;

    // Handed to the module; kept alive while it is loaded.
    TUserRec m_user{};
    LvConnection m_connection{};
    LvHostServices m_host{};
    QByteArray m_dbPath;
    QByteArray m_connectionName;
    QByteArray m_location;
    std::unique_ptr<db::Connection> m_readConnection; // the module's Qt connection (the file)
    QByteArray m_programFolder;
};

// The current user as modules receive it.
TUserRec makeUserRec(const TUser& user);

// The modules listed under "PlugIn_1" to "PlugIn_5" of section "PlugInList"
// whose files exist in the program folder, each module once. An entry naming
// a missing file or a folder is left out with a message.
QStringList readPlugInList(const IniFile& ini, const QString& pathApl = PathApl);
// Writes the list as "PlugIn_1" to "PlugIn_n" and removes the section's
// other "PlugIn_" keys, so no module dropped from the list stays in the file.
void writePlugInList(IniFile& ini, const QStringList& fileNames);
// Whether two listed names are the same module file.
bool samePlugInFile(const QString& a, const QString& b, const QString& pathApl = PathApl);

} // namespace lv
