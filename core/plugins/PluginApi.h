/* The interface between the back office and its plug-in modules.
 *
 * A module is a shared object with the extension ".plu" in the program
 * folder, listed in "AplConf.ini" (section "PlugInList", keys "PlugIn_1" to
 * "PlugIn_5"). It exports these C functions, used in this order:
 *
 *   InitDLL    required  starts the module; returns non-zero when it started
 *   NameModul  required  the module's name
 *   NoteDll    required  notes shown in the parameters window, lines split by '\n'
 *   AboutBox   optional  "О модуле..." of the parameters window
 *   ParamProc  optional  "Параметры модуля" of the parameters window
 *   LoadMenu   optional  fills menu record n: record 0 is the module's own menu
 *                        (its caption and tag, and in ProcName the number of
 *                        items as decimal text), records 1..count its items
 *   CloseDLL   expected  called before the module is unloaded
 *   <ProcName> of each menu record: called when the item is clicked
 *
 * Texts the module returns are zero-terminated UTF-8 (Windows-1251 is also
 * read) and stay owned by the module. A module that lacks a required export,
 * or whose function throws, is reported and unloaded; the program goes on.
 * Plain C only: a module needs neither Qt nor the host's C++ classes.
 */
#ifndef LV_PLUGIN_API_H
#define LV_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LV_PLUGIN_API_VERSION 1

#pragma pack(push, 1)

/* The current user, 510 bytes. Strings are a length byte followed by up to
 * 250 single-byte characters (Windows-1251), not zero-terminated. */
typedef struct TUserRec {
    int32_t ID;
    uint8_t LoginLen;
    char Login[250];
    int32_t Level; /* 0 administrator, 1 experienced user, 2 user, 3 cashier */
    uint8_t FullNameLen;
    char FullName[250];
} TUserRec;

/* One menu record, 210 bytes, filled by LoadMenu. Strings are a length byte
 * followed by up to 100 characters (UTF-8 or Windows-1251). */
typedef struct TMenuRec {
    int32_t Level; /* shown to users whose access level is at most this */
    int32_t Tag;   /* identifies the item; items with one tag call the first one's procedure */
    uint8_t CaptionLen;
    char Caption[100];
    uint8_t ProcNameLen;
    char ProcName[100]; /* exported procedure to call; record 0: the number of items */
} TMenuRec;

#pragma pack(pop)

/* The main connection: the database the host works on. A module on the
 * host's thread may open the host's own Qt connection by name; any other
 * code opens the file itself. */
typedef struct LvConnection {
    uint32_t size;                /* sizeof(LvConnection) */
    const char* databasePath;     /* UTF-8 */
    const char* qtConnectionName; /* QSqlDatabase connection name of the host */
    int32_t exclusive;            /* non-zero: opened exclusively */
} LvConnection;

/* What the host offers a module. */
typedef struct LvHostServices {
    uint32_t size; /* sizeof(LvHostServices) */
    uint32_t apiVersion;
    const char* programFolder; /* UTF-8, ending in '/' */
    /* The host's message boxes; texts in UTF-8, "\r" for a line break. */
    void (*showMessage)(const char* text);
    int32_t (*askYesNo)(const char* text); /* non-zero for Yes */
} LvHostServices;

/* `application` is the host's QCoreApplication instance, for modules built
 * against the same Qt; the pointers stay valid while the module is loaded. */
typedef int32_t (*LvInitDLLProc)(void* application, const LvHostServices* host, const LvConnection* connection,
                                 const TUserRec* user);
typedef const char* (*LvTextProc)(void);
typedef void (*LvLoadMenuProc)(int32_t n, TMenuRec* rec);
typedef void (*LvProc)(void);

#ifdef __cplusplus
} /* extern "C" */
static_assert(sizeof(TUserRec) == 510, "the user record is 510 bytes");
static_assert(sizeof(TMenuRec) == 210, "the menu record is 210 bytes");
#endif

#endif /* LV_PLUGIN_API_H */
