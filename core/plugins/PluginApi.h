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

#define LV_PLUGIN_API_VERSION 2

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

/* The database the host works on: an SQLite file or a database on a
 * PostgreSQL server. A module reads and writes it through the host's
 * execSql (LvHostServices), which works the same on both: the host's
 * placeholders, the column names as the tables spell them, one writer at a
 * time. On the file a module built with Qt may also read through a Qt
 * connection of its own by name (qtConnectionName, on the host's thread): it
 * is opened read-only, and a write through it is refused. On a server there
 * is none (an empty name). */
typedef struct LvConnection {
    uint32_t size;                /* sizeof(LvConnection) */
    const char* databasePath;     /* UTF-8; the file, empty on a server */
    const char* qtConnectionName; /* read-only QSqlDatabase connection name; empty on a server */
    int32_t exclusive;            /* non-zero: opened exclusively */
    /* From version 2 (check size): the database as one line of UTF-8, the
     * file's path or "postgresql|host|port|name|user" (no password). */
    const char* location;
} LvConnection;

/* A row of execSql's result: `count` columns, their names and values as
 * UTF-8 texts (a NULL value as a null pointer); valid during the call.
 * Return non-zero to stop reading. */
typedef int32_t (*LvRowProc)(void* context, int32_t count, const char* const* names, const char* const* values);

/* What the host offers a module. */
typedef struct LvHostServices {
    uint32_t size; /* sizeof(LvHostServices) */
    uint32_t apiVersion;
    const char* programFolder; /* UTF-8, ending in '/' */
    /* The host's message boxes; texts in UTF-8, "\r" for a line break. */
    void (*showMessage)(const char* text);
    int32_t (*askYesNo)(const char* text); /* non-zero for Yes */
    /* From version 2 (check size): runs one statement on the host's database,
     * on the host's thread. ":name" placeholders take the values whose names
     * (with or without the colon) stand at the same place in `names`; every
     * value is a UTF-8 text, a null pointer for NULL. Each row goes to onRow
     * (may be null). A statement that writes runs in a transaction of its
     * own under the host's write lock. Returns 0 when it ran; else non-zero,
     * with the error's text in *error (when error is not null), valid until
     * the next call. */
    int32_t (*execSql)(const char* sql, int32_t count, const char* const* names, const char* const* values,
                       LvRowProc onRow, void* context, const char** error);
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
