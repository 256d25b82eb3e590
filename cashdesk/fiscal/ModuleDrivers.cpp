/*
 * Loads a register driver from a shared object and runs both register surfaces through its C entry
 * points. Each surface object opens one device when built, packs its arguments into a zeroed
 * LvFiscalArgs, sends it with an operation code through FiscalModule::call(), and closes the
 * device when destroyed. The surfaces differ in how they fail: ModuleMercury::run() turns a
 * non-zero code into a FiscalError, ModuleAtol hands the code back to its caller.
 */
#include "cashdesk/fiscal/ModuleDrivers.h"

#include <cstring>

namespace lv::fiscal {

namespace {

// Zeroing leaves null texts and 0 in the slots an operation does not fill, so the module gets no
// stray values.
LvFiscalArgs blankArgs() {
    LvFiscalArgs a;
    std::memset(&a, 0, sizeof a);
    a.size = sizeof a;
    return a;
}

// strnlen stops at the end of the buffer, so a text that fills it without a terminating zero is
// still read within bounds.
QString resultText(const LvFiscalResult& r) {
    return QString::fromUtf8(r.text, int(strnlen(r.text, sizeof r.text)));
}

} // namespace

FiscalModule::FiscalModule(const QString& path) : m_path(path), m_lib(path) {
    const QString refused = QStringLiteral("Модуль драйвера ФР не загружен:\r") + path;
    if (!m_lib.load())
        throw FiscalError(refused + QLatin1Char('\r') + m_lib.errorString());
    const auto version = reinterpret_cast<LvFiscalApiVersionProc>(m_lib.resolve("LvFiscalApiVersion"));
    m_open = reinterpret_cast<LvFiscalOpenProc>(m_lib.resolve("LvFiscalOpen"));
    m_call = reinterpret_cast<LvFiscalCallProc>(m_lib.resolve("LvFiscalCall"));
    m_close = reinterpret_cast<LvFiscalCloseProc>(m_lib.resolve("LvFiscalClose"));
    m_errorText = reinterpret_cast<LvFiscalErrorTextProc>(m_lib.resolve("LvFiscalErrorText"));
    // LvFiscalErrorText is not required: without it errorText() makes a message from the code.
    if (!version || !m_open || !m_call || !m_close) {
        // Unloaded by hand here and below, because the destructor does not run for an object whose
        // constructor throws.
        m_lib.unload();
        throw FiscalError(refused + QStringLiteral("\rЭто не модуль драйвера ФР."));
    }
    m_version = version();
    // Both ends of the range are accepted; operations added after the first version are checked
    // against version() where they are used.
    if (m_version < LV_FISCAL_API_VERSION_MIN || m_version > LV_FISCAL_API_VERSION) {
        m_lib.unload();
        throw FiscalError(refused + QStringLiteral("\rМодуль другой версии."));
    }
}

FiscalModule::~FiscalModule() {
    m_lib.unload();
}

void* FiscalModule::open(LvFiscalSurface surface) {
    void* device = m_open(surface);
    if (!device)
        throw FiscalError(QStringLiteral("Модуль драйвера ФР не поддерживает выбранный драйвер:\r") + m_path);
    return device;
}

void FiscalModule::close(void* device) {
    if (device)
        m_close(device);
}

int FiscalModule::call(void* device, int op, const LvFiscalArgs& args, LvFiscalResult& result) {
    // Cleared here, so callers may pass an uninitialised result, and fields the module does not
    // write read as 0.
    std::memset(&result, 0, sizeof result);
    return m_call(device, op, &args, &result);
}

QString FiscalModule::errorText(void* device, int code) const {
    // The module's own text wins; a null or empty one falls back to the number of the error.
    const char* text = m_errorText ? m_errorText(device) : nullptr;
    if (text && *text)
        return QString::fromUtf8(text);
    return QStringLiteral("Ошибка ФР, код %1").arg(code);
}

// ---- the throwing surface ----

ModuleMercury::ModuleMercury(std::shared_ptr<FiscalModule> module)
    : m_module(std::move(module)), m_device(m_module->open(LV_SURFACE_THROWING)) {}

ModuleMercury::~ModuleMercury() {
    // Runs before the m_module member is released, so the library is still loaded while its close
    // entry is called.
    m_module->close(m_device);
}

// Copies `given`, or starts from blank arguments, then puts `ints` into a.i from slot 0 on:
// beginReceipt(1) sends i[0] = 1. The list must not be longer than a.i, as its length is not
// checked.
LvFiscalResult ModuleMercury::run(int op, std::initializer_list<int> ints, const LvFiscalArgs* given) {
    LvFiscalArgs a = given ? *given : blankArgs();
    int k = 0;
    for (int v : ints)
        a.i[k++] = v;
    LvFiscalResult r;
    if (const int code = m_module->call(m_device, op, a, r))
        throw FiscalError(m_module->errorText(m_device, code));
    return r;
}

// A failed read gives 0 instead of throwing. FiscalPrintHeader() then sees protocol 0 and takes
// the four-line header.
int ModuleMercury::readValue(int op) const {
    LvFiscalResult r;
    return m_module->call(m_device, op, blankArgs(), r) == 0 ? r.value : 0;
}

bool ModuleMercury::active() const {
    return readValue(LV_FM_GET_ACTIVE) != 0;
}

QString ModuleMercury::serialNumber() const {
    LvFiscalResult r;
    return m_module->call(m_device, LV_FM_GET_SERIAL, blankArgs(), r) == 0 ? resultText(r) : QString();
}

void ModuleMercury::connectDevice() {
    run(LV_FM_CONNECT);
    // Reached only when run() did not throw, so a refused operation announces no change of status.
    statusChanged();
}
void ModuleMercury::disconnectDevice() {
    run(LV_FM_DISCONNECT);
    statusChanged();
}
void ModuleMercury::beginReceipt(int kind) {
    run(LV_FM_BEGIN_RECEIPT, {kind});
    statusChanged();
}
void ModuleMercury::endReceipt() {
    run(LV_FM_END_RECEIPT);
    statusChanged();
}

void ModuleMercury::textLine(const QString& text, int flags, int column, int line) {
    // The module gets a bare pointer into this array, which therefore has to live until run()
    // returns.
    const QByteArray t = text.toUtf8();
    LvFiscalArgs a = blankArgs();
    a.text = t.constData();
    run(LV_FM_TEXT_LINE, {flags, column, line}, &a);
}

void ModuleMercury::item(const MercuryItem& it) {
    const QByteArray code = it.goodsCode.toUtf8();
    const QByteArray unit = it.unitName.toUtf8();
    LvFiscalArgs a = blankArgs();
    a.amount = it.amount;
    a.quantity = it.quantity;
    a.text = code.constData();
    a.text2 = unit.constData();
    // The order of this list is the slot order the module reads: kind, department, decimals, tax
    // group, print line.
    run(LV_FM_ITEM, {it.kind, it.department, it.decimals, it.taxGroup, it.line}, &a);
}

void ModuleMercury::payment(double amount, int line) {
    LvFiscalArgs a = blankArgs();
    a.amount = amount;
    run(LV_FM_PAYMENT, {line}, &a);
}

void ModuleMercury::registerCashier(int code, const QString& name, int mode) {
    const QByteArray n = name.toUtf8();
    LvFiscalArgs a = blankArgs();
    a.text = n.constData();
    run(LV_FM_REGISTER_CASHIER, {code, mode}, &a);
    statusChanged();
}

ClosedReceipt ModuleMercury::lastReceipt() {
    // A module of the first version has no such operation: its register cannot tell.
    if (m_module->version() < 2)
        throw FiscalError(QStringLiteral("Модуль драйвера ФР не сообщает последний чек."));
    const LvFiscalResult r = run(LV_FM_LAST_RECEIPT);
    return {r.value, r.amount};
}

int ModuleMercury::zReport() {
    // The value is taken before statusChanged(), so whatever that sets off cannot alter what is
    // returned.
    const int v = run(LV_FM_Z_REPORT).value;
    statusChanged();
    return v;
}

// ---- the property surface ----

ModuleAtol::ModuleAtol(std::shared_ptr<FiscalModule> module)
    : m_module(std::move(module)), m_device(m_module->open(LV_SURFACE_PROPERTY)) {}

ModuleAtol::~ModuleAtol() {
    m_module->close(m_device);
}

// Sends the whole property set with each operation, getters included. A property keeps its value
// until it is set again, so an operation may carry values meant for an earlier one, such as the
// last line's price when the receipt is closed.
int ModuleAtol::exec(int code, LvFiscalResult& r) const {
    // The texts live until the call returns.
    const QByteArray password = m_props.password.toUtf8();
    const QByteArray name = m_props.name.toUtf8();
    LvFiscalArgs a = blankArgs();
    LvFiscalProperties& p = a.props;
    p.deviceEnabled = m_props.deviceEnabled ? 1 : 0;
    p.password = password.constData();
    p.mode = m_props.mode;
    p.checkType = m_props.checkType;
    p.name = name.constData();
    p.price = m_props.price;
    p.quantity = m_props.quantity;
    p.department = m_props.department;
    p.advancedRegistration = m_props.advancedRegistration ? 1 : 0;
    p.summ = m_props.summ;
    p.destination = m_props.destination;
    p.typeClose = m_props.typeClose;
    p.reportType = m_props.reportType;
    return m_module->call(m_device, code, a, r);
}

LvFiscalResult ModuleAtol::read(int code) const {
    LvFiscalResult r;
    // Clears what a failing module may have written, so a failed getter reads as 0 or as an empty
    // text.
    if (exec(code, r) != 0)
        std::memset(&r, 0, sizeof r);
    return r;
}

int ModuleAtol::op(int code) const {
    LvFiscalResult r;
    return exec(code, r);
}

int ModuleAtol::readLastReceipt() {
    // A module of the first version is not asked at all; -1 tells the caller that nothing was
    // read.
    if (m_module->version() < 2)
        return -1;
    LvFiscalResult r;
    if (const int code = exec(LV_FA_READ_LAST_RECEIPT, r))
        return code;
    // Replaced only on success: after a failed read lastReceiptNumber() and lastReceiptSumm()
    // still give the earlier receipt.
    m_last = {r.value, r.amount};
    return 0;
}

QString ModuleAtol::serialNumber() const {
    return resultText(read(LV_FA_GET_SERIAL));
}

} // namespace lv::fiscal
