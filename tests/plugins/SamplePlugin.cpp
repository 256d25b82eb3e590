// A sample plug-in module for the plug-in tests. One source, built as several
// modules: SAMPLE_NO_* leave out an export, SAMPLE_INIT_DECLINES makes InitDLL
// say no, SAMPLE_MENU_THROWS makes LoadMenu fail half-way.
#include "core/plugins/PluginApi.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const LvHostServices* g_host = nullptr;
std::string g_initInfo;

void tell(const char* text) {
    if (g_host && g_host->showMessage)
        g_host->showMessage(text);
}

std::string shortString(const char* data, uint8_t length) {
    return std::string(data, length);
}

void putShortString(char* data, uint8_t& length, const char* text) {
    length = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(data, text, length);
}

struct Item {
    int32_t level;
    int32_t tag;
    const char* caption;
    const char* proc;
};

// Record 0 is the module's own menu; its ProcName holds the item count.
const Item kMenu[] = {
    {0, 100, "Пример", "6"},
    {0, 1, "Только администратору", "ProcAdmin"},
    {1, 2, "Опытному пользователю", "ProcExpert"},
    {3, 3, "Всем", "ProcAll"},
    {3, 3, "Всем, тот же тег", "ProcAllSecond"},
    {3, 5, "Без процедуры", "ProcMissing"},
    {3, 6, "Сбой", "ProcThrows"},
};

} // namespace

extern "C" {

#ifndef SAMPLE_NO_INIT
int32_t InitDLL(void* application, const LvHostServices* host, const LvConnection* connection, const TUserRec* user) {
    g_host = host;
    g_initInfo = std::to_string(user->ID) + "|" + shortString(user->Login, user->LoginLen) + "|" +
                 std::to_string(user->Level) + "|" + std::to_string(user->FullNameLen) + "|" +
                 (application ? "app" : "no app") + "|" + connection->databasePath + "|" + host->programFolder;
    // From version 2: where the database is, and the Qt connection (last).
    if (connection->size >= sizeof(LvConnection))
        g_initInfo += std::string("|") + connection->location + "|" +
                      (connection->qtConnectionName[0] ? connection->qtConnectionName : "no qt connection");
#ifdef SAMPLE_INIT_DECLINES
    return 0;
#else
    return 1;
#endif
}
#endif

// What InitDLL received, for the tests to check.
const char* SampleInitInfo() {
    return g_initInfo.c_str();
}

const char* NameModul() {
    return "Пример модуля";
}

#ifndef SAMPLE_NO_NOTES
const char* NoteDll() {
    return "Первая строка\r\nВторая строка";
}
#endif

#ifndef SAMPLE_NO_MENU
void LoadMenu(int32_t n, TMenuRec* rec) {
#ifdef SAMPLE_MENU_THROWS
    if (n == 2)
        throw std::runtime_error("menu record 2");
#endif
    const Item& item = kMenu[n];
    rec->Level = item.level;
    rec->Tag = item.tag;
    putShortString(rec->Caption, rec->CaptionLen, item.caption);
    putShortString(rec->ProcName, rec->ProcNameLen, item.proc);
}

void AboutBox() {
    tell("AboutBox");
}
void ParamProc() {
    tell("ParamProc");
}
#endif

void ProcAdmin() {
    tell("ProcAdmin");
}
void ProcExpert() {
    tell("ProcExpert");
}
void ProcAll() {
    tell("ProcAll");
}
void ProcAllSecond() {
    tell("ProcAllSecond");
}
void ProcThrows() {
    throw std::runtime_error("procedure failed");
}

// The host's statements: a warehouse written, the warehouses read back, each
// told as "name|koment" (koment NULL as "-"), and a failing statement's text.
int32_t tellRow(void*, int32_t count, const char* const* names, const char* const* values) {
    std::string line;
    for (int32_t i = 0; i < count; ++i)
        line += std::string(i ? "|" : "") + names[i] + "=" + (values[i] ? values[i] : "-");
    tell(line.c_str());
    return 0;
}

void ProcWriteAndRead() {
    if (!g_host || g_host->size < sizeof(LvHostServices) || !g_host->execSql) {
        tell("no execSql");
        return;
    }
    const char* error = nullptr;
    const char* names[] = {":pName", "pKoment"};
    const char* values[] = {"Склад модуля", nullptr};
    if (g_host->execSql("INSERT INTO tSklad (name, koment) VALUES (:pName, :pKoment)", 2, names, values, nullptr,
                        nullptr, &error) != 0)
        tell(error);
    g_host->execSql("SELECT name, koment FROM tSklad WHERE name = :pName", 1, names, values, &tellRow, nullptr, &error);
    if (g_host->execSql("SELECT nothing FROM tNoSuchTable", 0, nullptr, nullptr, nullptr, nullptr, &error) != 0)
        tell((std::string("failed: ") + (error ? "text" : "no text")).c_str());
}

#ifndef SAMPLE_NO_CLOSE
void CloseDLL() {
    tell("CloseDLL");
}
#endif

} // extern "C"
