/*
 * Runs plug-in modules inside the program, from the list in the settings file to the unloading of
 * the library. Load opens the library, calls InitDLL with the host's callbacks, connection and
 * user, and only then asks for name, notes and menu. ShowAbout, ShowParams and MenuClick run
 * module procedures through callProc, where an exception leads to fail, which reports it, unloads
 * the module and tells the owner. The module receives pointers into the object's own byte arrays,
 * so these must stay unchanged while it is loaded. Its SQL comes back through hostExecSql.
 */
#include "core/plugins/PlugIn.h"

#include "core/db/Query.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lv {

namespace {

// Declared ahead because the C callback below calls it before its definition.
int32_t runModuleStatement(const char* sql, int32_t count, const char* const* names, const char* const* values,
                           LvRowProc onRow, void* context, const char** error);

extern "C" {
// The callbacks have C linkage to match the pointers in LvHostServices. A null text is shown as an
// empty one.
static void hostShowMessage(const char* text) {
    ShowMessage(QString::fromUtf8(text ? text : ""));
}
static int32_t hostAskYesNo(const char* text) {
    return AskYesNo(QString::fromUtf8(text ? text : "")) ? 1 : 0;
}
static int32_t hostExecSql(const char* sql, int32_t count, const char* const* names, const char* const* values,
                           LvRowProc onRow, void* context, const char** error) {
    return runModuleStatement(sql, count, names, values, onRow, context, error);
}
}

const QString kSection = QStringLiteral("PlugInList");
const QString kKeyPrefix = QStringLiteral("PlugIn_");

// Menus with more items than this are taken for a module's garbage.
constexpr int kMaxMenuItems = 1000;

QString moduleText(const char* text) {
    return text ? decodeUtf8OrCp1251(QByteArray(text)) : QString();
}

// The length byte is the module's and may exceed the field, so it is capped: a length of 200 in a
// 50-byte field reads 50 bytes.
QString shortString(const char* data, uint8_t length, int capacity) {
    return decodeUtf8OrCp1251(QByteArray(data, std::min<int>(length, capacity)));
}

// The text is cut after encoding, when one character is one byte, so no character is split. No
// terminator is written, the length alone marks the end, and it fits its byte only while capacity
// is at most 255.
void putShortString(char* data, uint8_t& length, const QString& text, int capacity) {
    const QByteArray bytes = encodeCp1251(text).left(capacity);
    std::copy(bytes.begin(), bytes.end(), data);
    length = static_cast<uint8_t>(bytes.size());
}

// A module's statement, run through the layer on the host's connection; its
// failure's text kept for the module until its next call.
int32_t runModuleStatement(const char* sql, int32_t count, const char* const* names, const char* const* values,
                           LvRowProc onRow, void* context, const char** error) {
    // The buffer outlives the call, which lets *error point into it after the return. The next
    // failure on the same thread replaces the text.
    thread_local QByteArray lastError;
    try {
        if (!sql)
            throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("Пустой текст запроса"));
        db::Query q(QString::fromUtf8(sql));
        // A null value pointer binds a NULL of string type, which keeps it apart from an empty
        // string.
        for (int32_t i = 0; i < count; ++i)
            q.bind(QString::fromUtf8(names && names[i] ? names[i] : ""),
                   values && values[i] ? QVariant(QString::fromUtf8(values[i]))
                                       : QVariant(QMetaType::fromType<QString>()));
        q.exec();
        if (onRow) {
            // The pointer vectors refer to the bytes held in columns and texts. Both are refilled
            // for the next row, so onRow has to copy whatever it wants to keep.
            std::vector<QByteArray> columns, texts;
            std::vector<const char*> namePtrs, valuePtrs;
            while (q.next()) {
                const QSqlRecord rec = q.record();
                const int n = rec.count();
                columns.assign(size_t(n), {});
                texts.assign(size_t(n), {});
                namePtrs.assign(size_t(n), nullptr);
                valuePtrs.assign(size_t(n), nullptr);
                for (int i = 0; i < n; ++i) {
                    columns[size_t(i)] = rec.fieldName(i).toUtf8();
                    namePtrs[size_t(i)] = columns[size_t(i)].constData();
                    const QVariant v = rec.value(i);
                    // A database NULL leaves its pointer null, while an empty text gets a pointer
                    // to "".
                    if (!v.isNull()) {
                        texts[size_t(i)] = v.toString().toUtf8();
                        valuePtrs[size_t(i)] = texts[size_t(i)].constData();
                    }
                }
                // A nonzero answer from the module stops the fetching but is no error: the
                // function still returns 0.
                if (onRow(context, n, namePtrs.data(), valuePtrs.data()) != 0)
                    break;
            }
        }
        q.finish();
        return 0;
    } catch (const db::DbError& e) {
        lastError = e.text().toUtf8();
    } catch (const std::exception& e) {
        lastError = QByteArray(e.what());
    }
    // The caller sits behind a C function pointer, so a caught failure is passed on as a text and
    // the result 1.
    if (error)
        *error = lastError.constData();
    return 1;
}

// A relative name is appended as it stands, so pathApl must end with a separator.
QString modulePath(const QString& fileName, const QString& pathApl) {
    return QDir::isAbsolutePath(fileName) ? fileName : pathApl + fileName;
}

} // namespace

TUserRec makeUserRec(const TUser& user) {
    // Zero-filling first leaves no stray bytes behind the short strings.
    TUserRec r{};
    r.ID = user.ID;
    putShortString(r.Login, r.LoginLen, user.Login, sizeof r.Login);
    r.Level = user.Level;
    putShortString(r.FullName, r.FullNameLen, user.FullName, sizeof r.FullName);
    return r;
}

TPlugIn::TPlugIn(const QString& fileName, const QString& pathApl)
    : m_fileName(fileName), m_path(modulePath(fileName, pathApl)), m_programFolder(pathApl.toUtf8()) {}

// This goes to Unload and not to fail, so onUnloaded is not called for an object being destroyed.
TPlugIn::~TPlugIn() {
    Unload();
}

bool TPlugIn::Load(const TUser& user, db::Connection& c) {
    // A library already in memory is not started a second time; the call just repeats whether it
    // runs.
    if (m_lib.isLoaded())
        return m_started;
    m_lib.setFileName(m_path);
    if (!m_lib.load()) {
        ShowError(QStringLiteral("Ошибка при загрузки модуля:\r") + m_fileName);
        return false;
    }

    m_user = makeUserRec(user);
    m_dbPath = c.path().toUtf8();
    // A module reads through Qt on a read-only connection of its own, so
    // that whatever it writes goes through the host's statements.
    m_readConnection = db::openQtReader(c.location());
    // Without a reader the module gets an empty name, not a null pointer.
    m_connectionName = m_readConnection ? m_readConnection->name().toUtf8() : QByteArray("");
    m_location = c.location().toText().toUtf8();
    // The pointers are taken only after the byte arrays have their final contents. Assigning one
    // of those arrays later would leave the module with a dangling pointer.
    m_connection = {sizeof(LvConnection), m_dbPath.constData(), m_connectionName.constData(), c.isExclusive() ? 1 : 0,
                    m_location.constData()};
    m_host = {sizeof(LvHostServices), LV_PLUGIN_API_VERSION, m_programFolder.constData(),
              &hostShowMessage,       &hostAskYesNo,         &hostExecSql};

    const QString initError = QStringLiteral("Ошибка инициализации в модуле:\r") + m_fileName;
    try {
        const auto init = reinterpret_cast<LvInitDLLProc>(m_lib.resolve("InitDLL"));
        if (!init) {
            fail(initError);
            return false;
        }
        // Declining is no error, so nothing is shown. CloseDLL is not called either, as the module
        // never started.
        if (!init(QCoreApplication::instance(), &m_host, &m_connection, &m_user)) {
            // The module declined to start: nothing of it is used.
            m_lib.unload();
            return false;
        }
        // Set before the other exports are looked up: from here on a failure makes Unload call
        // CloseDLL, to match the InitDLL that succeeded.
        m_started = true;

        const auto name = reinterpret_cast<LvTextProc>(m_lib.resolve("NameModul"));
        const auto notes = reinterpret_cast<LvTextProc>(m_lib.resolve("NoteDll"));
        if (!name || !notes) {
            fail(initError);
            return false;
        }
        m_moduleName = moduleText(name());
        const QString noteText = moduleText(notes());
        m_notes.clear();
        if (!noteText.isEmpty())
            for (const QString& line : noteText.split(QLatin1Char('\n')))
                m_notes << (line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
        // Both exports are optional. A null pointer makes hasAbout or hasParams false.
        m_about = reinterpret_cast<LvProc>(m_lib.resolve("AboutBox"));
        m_params = reinterpret_cast<LvProc>(m_lib.resolve("ParamProc"));

        // A module without LoadMenu is complete as it is: it runs, but has no menu.
        const auto loadMenu = reinterpret_cast<LvLoadMenuProc>(m_lib.resolve("LoadMenu"));
        if (!loadMenu)
            return true;
        // Record 0 describes the menu itself: its Caption and Tag are the menu's own, and its
        // ProcName carries the number of items as text. With "3" there, records 1 to 3 are read
        // next.
        TMenuRec top{};
        loadMenu(0, &top);
        bool isNumber = false;
        const int count = shortString(top.ProcName, top.ProcNameLen, sizeof top.ProcName).trimmed().toInt(&isNumber);
        if (!isNumber || count < 0 || count > kMaxMenuItems) {
            fail(initError);
            return false;
        }
        std::vector<PlugInMenuItem> items;
        for (int n = 1; n <= count; ++n) {
            // The record number is kept with the item because hidden items leave gaps: if item 2
            // of 3 is withheld, the list holds numbers 1 and 3.
            TMenuRec r{};
            loadMenu(n, &r);
            // Items for higher levels only are never shown to this user.
            if (user.Level <= r.Level)
                items.push_back({n, r.Level, r.Tag, shortString(r.Caption, r.CaptionLen, sizeof r.Caption),
                                 shortString(r.ProcName, r.ProcNameLen, sizeof r.ProcName)});
        }
        m_menuCaption = shortString(top.Caption, top.CaptionLen, sizeof top.Caption);
        m_menuTag = top.Tag;
        m_items = std::move(items);
        m_hasMenu = true;
        return true;
    } catch (...) {
        fail(initError);
        return false;
    }
}

// The order matters: CloseDLL runs while the code is still mapped and the read connection still
// open, then the library goes, then the connection. A second call finds nothing loaded and merely
// clears the fields again.
void TPlugIn::Unload() {
    if (m_lib.isLoaded()) {
        if (m_started) {
            if (const auto close = reinterpret_cast<LvProc>(m_lib.resolve("CloseDLL"))) {
                try {
                    close();
                } catch (...) {
                    ShowError(QStringLiteral("Ошибка в модуле: ") + m_fileName);
                }
            } else {
                ShowError(QStringLiteral("Не найдена процедура \"CloseDLL\" в модуле: ") + m_fileName);
            }
        }
        m_lib.unload();
    }
    m_readConnection.reset();
    forget();
}

void TPlugIn::forget() {
    m_started = false;
    m_moduleName.clear();
    m_notes.clear();
    // These pointers lead into the unloaded library, so they must not survive it. ShowAbout and
    // ShowParams test them for null.
    m_about = nullptr;
    m_params = nullptr;
    m_hasMenu = false;
    m_menuCaption.clear();
    m_menuTag = 0;
    m_items.clear();
}

void TPlugIn::fail(const QString& message) {
    ShowError(message);
    // Unloading comes before the callback, so the owner already finds hasMenu() false when it is
    // told.
    Unload();
    if (onUnloaded)
        onUnloaded();
}

void TPlugIn::callProc(LvProc proc) {
    try {
        proc();
    } catch (...) {
        fail(QStringLiteral("Ошибка загрузки процедуры!"));
    }
}

void TPlugIn::ShowAbout() {
    if (m_about)
        callProc(m_about);
    else
        ShowError(QStringLiteral("Не обнаружена процедура!"));
}

void TPlugIn::ShowParams() {
    if (m_params)
        callProc(m_params);
    else
        ShowError(QStringLiteral("Не обнаружена процедура!"));
}

void TPlugIn::MenuClick(int tag) {
    // The loop works on a copy because a failing procedure makes callProc unload the module, which
    // clears m_items.
    const std::vector<PlugInMenuItem> items = m_items;
    for (const PlugInMenuItem& item : items) {
        if (item.Tag != tag)
            continue;
        const auto proc = reinterpret_cast<LvProc>(m_lib.resolve(item.ProcName.toUtf8().constData()));
        // A missing procedure is reported and the search goes on, so a later item with the same
        // tag may still run. After the first procedure called, the method returns.
        if (!proc) {
            ShowError(QStringLiteral("Не обнаружена процедура!"));
            continue;
        }
        callProc(proc);
        return;
    }
}

QString TPlugIn::description() const {
    const QString line = QStringLiteral("---------------------");
    QString s = m_moduleName + QLatin1Char('\r') + line + QLatin1Char('\r') + QStringLiteral("Имя файла: ") +
                m_fileName + QLatin1Char('\r') + line + QLatin1Char('\r');
    return s + m_notes.join(QLatin1Char('\r'));
}

bool samePlugInFile(const QString& a, const QString& b, const QString& pathApl) {
    const QFileInfo fa(modulePath(a, pathApl));
    const QFileInfo fb(modulePath(b, pathApl));
    // Canonical paths resolve symbolic links, so a link and its target count as one file. For a
    // missing file the canonical path is empty and two different names would look equal, hence the
    // comparison of cleaned absolute paths below.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QStringList readPlugInList(const IniFile& ini, const QString& pathApl) {
    QStringList out;
    for (int n = 1; n <= kMaxPlugIns; ++n) {
        const QString name = ini.readString(kSection, kKeyPrefix + QString::number(n), QString());
        // Gaps in the numbering are allowed: with only "PlugIn_1" and "PlugIn_3" set, the list has
        // two names, and writePlugInList stores them as 1 and 2.
        if (name.isEmpty())
            continue;
        if (!QFileInfo(modulePath(name, pathApl)).isFile()) {
            // The entry is dropped (and leaves the settings file when the
            // program closes): the user hears of it, as of a file that is
            // no module.
            ShowError(QStringLiteral("Ошибка при загрузки модуля:\r") + name +
                      QStringLiteral("\rФайл модуля не найден!"));
            continue;
        }
        // Names are compared as files, not as text, and the first entry keeps its place. The
        // repeated one is dropped without a message.
        if (std::any_of(out.begin(), out.end(), [&](const QString& o) { return samePlugInFile(o, name, pathApl); }))
            continue;
        out << name;
    }
    return out;
}

void writePlugInList(IniFile& ini, const QStringList& fileNames) {
    // The old keys go before the new ones are written; in the reverse order the fresh entries
    // would be deleted too. Other keys of the section stay.
    for (const QString& key : ini.keys(kSection))
        if (key.startsWith(kKeyPrefix, Qt::CaseInsensitive))
            ini.deleteKey(kSection, key);
    for (int i = 0; i < fileNames.size(); ++i)
        ini.writeString(kSection, kKeyPrefix + QString::number(i + 1), fileNames.at(i));
}

} // namespace lv
