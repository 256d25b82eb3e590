// A driver module for the loader's tests: a register that remembers every
// call in a log the test reads, answers a few reads and refuses a few
// operations the way a device would.
#include "cashdesk/fiscal/FiscalModuleApi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// State behind the opaque pointer: LvFiscalOpen() allocates it, and the caller owns it until
// LvFiscalClose().
struct Device {
    int surface = 0;
    bool connected = false;
    // Text of the latest refusal; a later success does not clear it.
    std::string error;
};

// Shared by the devices opened from this module, so a test that wants its own calls alone resets
// it first.
std::string g_log;

void logCall(const char* what) {
    g_log += what;
    g_log += '\n';
}

void putText(LvFiscalResult* r, const char* text) {
    // Longer text is cut to the size of the result's buffer and still ends in a zero.
    std::snprintf(r->text, sizeof r->text, "%s", text);
}

// Hands the code back so that an operation can store its text and return in one statement.
int fail(Device* d, int code, const char* text) {
    d->error = text;
    return code;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t LvFiscalApiVersion(void) {
#ifdef TEST_API_V1
    // This build reports version 1 whatever the header says, giving the loader's tests a module
    // with a fixed old answer.
    return 1;
#else
    return LV_FISCAL_API_VERSION;
#endif
}

__attribute__((visibility("default"))) void* LvFiscalOpen(int32_t surface) {
    Device* d = new Device;
    d->surface = surface;
    return d;
}

#ifndef TEST_NO_CALL
__attribute__((visibility("default"))) int32_t LvFiscalCall(void* device, int32_t op, const LvFiscalArgs* a,
                                                            LvFiscalResult* r) {
    Device* d = static_cast<Device*>(device);
    char line[512];
    // Two operations have a log format of their own because their arguments lie in other fields;
    // the rest log four integers, with the text added when there is one.
    if (op == LV_FA_REGISTER_SALE)
        std::snprintf(line, sizeof line, "%d %s %.2f x %.3f dep %d", op, a->props.name, a->props.price,
                      a->props.quantity, a->props.department);
    else if (op == LV_FM_ITEM)
        std::snprintf(line, sizeof line, "%d kind %d %.2f dep %d code %s qty %lld/%d group %d unit %s line %d", op,
                      a->i[0], a->amount, a->i[1], a->text, static_cast<long long>(a->quantity), a->i[2], a->i[3],
                      a->text2, a->i[4]);
    else
        std::snprintf(line, sizeof line, "%d %d %d %d %d%s%s", op, a->i[0], a->i[1], a->i[2], a->i[3],
                      a->text ? " " : "", a->text ? a->text : "");
    // Logged before the operation is carried out, so refused calls are in the log too.
    logCall(line);
    switch (op) {
    case LV_FM_CONNECT:
        d->connected = true;
        return 0;
    case LV_FM_DISCONNECT:
        d->connected = false;
        return 0;
    case LV_FM_GET_ACTIVE:
        r->value = d->connected ? 1 : 0;
        return 0;
    case LV_FM_GET_SERIAL:
    case LV_FA_GET_SERIAL:
        // The serial number is empty until the device is connected.
        putText(r, d->connected ? "MODULE-42" : "");
        return 0;
    case LV_FM_SHIFT_STATE:
        r->value = 1;
        return 0;
    case LV_FM_TAX_TOTAL:
        return fail(d, 7, "Нет бумаги");
    case LV_FA_DEVICE_ENABLED:
        // Sets the same flag as connect and disconnect, so both surfaces answer by it.
        d->connected = a->props.deviceEnabled != 0;
        return 0;
    case LV_FA_REGISTER_SALE:
        return a->props.price > 0 ? 0 : fail(d, 3, "Неверная цена");
    case LV_FA_GET_REPORTS_ALLOWED:
        r->value = 1;
        return 0;
    case LV_FM_LAST_RECEIPT:
    case LV_FA_READ_LAST_RECEIPT:
        if (!d->connected)
            return fail(d, 1, "Нет связи");
        r->value = 17;
        r->amount = 250.5;
        return 0;
    default:
        // Operations without a case succeed and leave the result untouched.
        return 0;
    }
}
#endif

__attribute__((visibility("default"))) const char* LvFiscalErrorText(void* device) {
    // The pointer goes into the device's own string: it is good until the next refusal changes it
    // or the device is closed.
    return static_cast<Device*>(device)->error.c_str();
}

__attribute__((visibility("default"))) void LvFiscalClose(void* device) {
    delete static_cast<Device*>(device);
}

// For the tests only: what the module was asked, one call a line.
__attribute__((visibility("default"))) const char* TestFiscalLog(void) {
    return g_log.c_str();
}
__attribute__((visibility("default"))) void TestFiscalResetLog(void) {
    g_log.clear();
}
}
