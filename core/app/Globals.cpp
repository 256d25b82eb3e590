/*
 * Defines the program-wide values that windows and worker threads share, and puts them back to
 * their start values. Libraries above core hand in their own reset routines, which resetGlobals
 * runs last, in the order they were registered.
 */
#include "core/app/Globals.h"

#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/lang/LangIni.h"
#include "core/params/ParApl.h"
#include "core/serial/ScanPort.h"
#include "core/services/Currency.h"
#include "core/work/WorkJob.h"

#include <vector>

namespace lv {

TUser gUser;
QString PathApl;
bool gMonopol = false;
bool gLoginOK = false;
bool gIsKassa = false;
std::atomic<bool> gCancelWork{false};
std::atomic<int> gWorkErrors{0};
std::atomic<bool> gGroupPosting{false};

namespace {
QMutex g_lastErrorMutex;
QString g_lastError;

// A function-local static, built at the first call: registrations run while other files' globals
// are being initialised, in no fixed order between files, so a vector at namespace scope might not
// be built yet.
std::vector<void (*)()>& resetRoutines() {
    static std::vector<void (*)()> routines;
    return routines;
}
} // namespace

bool registerGlobalsReset(void (*reset)()) {
    resetRoutines().push_back(reset);
    return true;
}

// Returns a copy made under the lock, so the caller's text stays whole while another thread sets a
// new one.
QString lastError() {
    QMutexLocker l(&g_lastErrorMutex);
    return g_lastError;
}

void setLastError(const QString& text) {
    QMutexLocker l(&g_lastErrorMutex);
    g_lastError = text;
}

void resetGlobals() {
    gUser = TUser{};
    gMonopol = false;
    gLoginOK = false;
    gIsKassa = false;
    gCancelWork = false;
    gWorkErrors = 0;
    gGroupPosting = false;
    gParAplMissing = 0;
    gValuta = TValuta{};
    setLastError(QString());
    CloseScanPort();
    gScanText.clear();
    gLangIni.reset();
    resetAplConf();
    resetAplConfK();
    resetRights();
    resetStartValues();
    setJobRunner({});
    for (void (*reset)() : resetRoutines())
        reset();
}

} // namespace lv
