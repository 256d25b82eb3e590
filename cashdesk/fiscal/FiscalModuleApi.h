/* The interface between the till and a fiscal-register driver module.
 *
 * A shop whose register is not served by the program's own drivers installs
 * a module for it: a shared object (for example "MyRegister.so") in the
 * program folder, named in "AplConfK.ini", section "ParamKassa", key
 * "DrvModuleFR". The till then talks to the register through the module on
 * the surface chosen by gTypeDrvFR. The module exports these C functions:
 *
 *   LvFiscalApiVersion  required  returns LV_FISCAL_API_VERSION (a module of
 *                                 version 1, without the last-receipt
 *                                 operations, is still taken)
 *   LvFiscalOpen        required  opens a device on a surface (0 throwing, 1
 *                                 property); returns its handle, or NULL when
 *                                 the module does not offer that surface
 *   LvFiscalCall        required  runs one operation (LV_FM_..., LV_FA_...,
 *                                 LV_FP_...) with its arguments; returns 0 on
 *                                 success, else the device's error code;
 *                                 values read go into the result
 *   LvFiscalErrorText   optional  the text of the device's last error (UTF-8)
 *   LvFiscalClose       required  closes the device
 *
 * Texts are zero-terminated UTF-8 and stay owned by their side. Plain C
 * only: a module needs neither Qt nor the program's C++ classes. One device
 * is used from the user-interface thread only.
 */
#ifndef LV_FISCAL_MODULE_API_H
#define LV_FISCAL_MODULE_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LV_FISCAL_API_VERSION 2
/* The oldest version the program still loads. */
#define LV_FISCAL_API_VERSION_MIN 1

enum LvFiscalSurface { LV_SURFACE_THROWING = 0, LV_SURFACE_PROPERTY = 1 };

/* Operations of the throwing surface. The arguments named are in i[] in
 * the order given; `line` is the receipt line the caller counts. */
enum LvFiscalThrowingOp {
    LV_FM_SET_PORT = 1,         /* i0 port number */
    LV_FM_SET_BAUD = 2,         /* i0 baud rate */
    LV_FM_GET_ACTIVE = 3,       /* -> value: non-zero while connected */
    LV_FM_GET_PROTOCOL = 4,     /* -> value */
    LV_FM_GET_FIRMWARE = 5,     /* -> value */
    LV_FM_GET_SERIAL = 6,       /* -> text: the register's identification */
    LV_FM_GET_CASHIER_MODE = 7, /* -> value */
    LV_FM_CONNECT = 8,
    LV_FM_DISCONNECT = 9,
    LV_FM_BEGIN_RECEIPT = 10, /* i0 kind */
    LV_FM_ABORT_RECEIPT = 11,
    LV_FM_END_RECEIPT = 12,
    LV_FM_RECEIPT_NUMBER_FIELD = 13, /* i0 flags, i1 column, i2 line */
    LV_FM_DATE_TIME_FIELD = 14,      /* i0 flags, i1 column, i2 line */
    LV_FM_CASHIER_FIELD = 15,        /* i0 flags, i1 column, i2 line */
    LV_FM_SERIAL_FIELD = 16,         /* i0 flags, i1 column, i2 line */
    LV_FM_TAXPAYER_FIELD = 17,       /* i0 flags, i1 column, i2 line */
    LV_FM_OPERATION_FIELD = 18,      /* i0 operation, i1 flags, i2 column, i3 line */
    LV_FM_STORED_HEADER_LINE = 19,   /* i0 number 1-4, i1 flags, i2 column, i3 line */
    LV_FM_PRINT_STORED_HEADER = 20,
    LV_FM_STORED_SETTING = 21, /* i0 number -> value */
    LV_FM_TEXT_LINE = 22,      /* text, i0 flags, i1 column, i2 line */
    LV_FM_ITEM = 23,           /* i0 kind (0 sale, 2 discount), i1 department, i2 decimals, i3 tax group,
                                  i4 line; amount; quantity (times 10^decimals); text goods code;
                                  text2 unit name */
    LV_FM_SUBTOTAL = 24,       /* i0 line */
    LV_FM_PAYMENT = 25,        /* amount, i0 line */
    LV_FM_CHANGE = 26,         /* i0 line */
    LV_FM_TAX_TOTAL = 27,      /* i0 group 1-4, i1 line */
    LV_FM_OPEN_DRAWER = 28,
    LV_FM_REGISTER_CASHIER = 29, /* i0 code, text name, i1 cashier mode */
    LV_FM_Z_REPORT = 30,
    LV_FM_X_REPORT = 31,
    LV_FM_TAX_GROUP_VALUE = 32, /* i0 group 0-4 -> value: rate in percent */
    LV_FM_SHIFT_STATE = 33,     /* -> value: above 0 open, below 0 closed */
    LV_FM_ABOUT = 34,           /* the module shows its own about box */
    LV_FM_LAST_RECEIPT = 35     /* version 2: -> value: the number of the last receipt the register closed
                                   (0 none yet); amount: its total. Not 0 when the register cannot tell */
};

/* Operations of the property surface: every call carries all properties as
 * they were last set (LvFiscalArgs.props). */
enum LvFiscalPropertyOp {
    LV_FA_DEVICE_ENABLED = 101,      /* props.deviceEnabled changed */
    LV_FA_GET_SERIAL = 102,          /* -> text */
    LV_FA_GET_PORT_ERROR = 103,      /* -> value: not 0 when the port could not be taken */
    LV_FA_GET_RECEIPT_OPEN = 104,    /* -> value: not 0 while a receipt is open */
    LV_FA_GET_REPORTS_ALLOWED = 105, /* -> value: not 0 when X and Z reports may run */
    LV_FA_SHOW_SETTINGS = 106,
    LV_FA_ENTER_MODE = 107,
    LV_FA_READ_DEVICE_STATE = 108,
    LV_FA_REGISTER_SALE = 109,
    LV_FA_CLOSE_RECEIPT = 110,
    LV_FA_CLOSE_RECEIPT_WITH_CHANGE = 111,
    LV_FA_CANCEL_RECEIPT = 112,
    LV_FA_PRINT_REPORT = 113,
    LV_FA_LINE_DISCOUNT = 114,
    LV_FA_OPEN_DRAWER = 115,
    LV_FA_CHECK_AFTER_RECEIPT = 116,
    LV_FA_OPEN_RECEIPT = 117,
    LV_FA_OPEN_SHIFT = 118,
    LV_FA_EXACT_PAYMENT = 119,
    LV_FA_READ_LAST_RECEIPT = 120 /* version 2: as LV_FM_LAST_RECEIPT */
};

typedef struct LvFiscalProperties {
    int32_t deviceEnabled;
    const char* password; /* UTF-8 */
    int32_t mode;         /* 1 registration, 2 X reports, 3 Z reports */
    int32_t checkType;    /* 1 sale */
    const char* name;     /* UTF-8 */
    double price;
    double quantity;
    int32_t department;
    int32_t advancedRegistration;
    double summ;
    int32_t destination; /* 1 the last line */
    int32_t typeClose;   /* 0 cash */
    int32_t reportType;  /* 1 Z, 2 X */
} LvFiscalProperties;

typedef struct LvFiscalArgs {
    uint32_t size; /* sizeof(LvFiscalArgs) */
    int32_t i[5];
    double amount;
    int64_t quantity;
    const char* text;  /* UTF-8 or NULL */
    const char* text2; /* UTF-8 or NULL */
    LvFiscalProperties props;
} LvFiscalArgs;

typedef struct LvFiscalResult {
    int32_t value;
    char text[256]; /* UTF-8, zero-terminated */
    double amount;  /* version 2: an amount read */
} LvFiscalResult;

typedef int32_t (*LvFiscalApiVersionProc)(void);
typedef void* (*LvFiscalOpenProc)(int32_t surface);
typedef int32_t (*LvFiscalCallProc)(void* device, int32_t op, const LvFiscalArgs* args, LvFiscalResult* result);
typedef const char* (*LvFiscalErrorTextProc)(void* device);
typedef void (*LvFiscalCloseProc)(void* device);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LV_FISCAL_MODULE_API_H */
