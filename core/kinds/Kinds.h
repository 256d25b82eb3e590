#pragma once

// The kinds the data is sorted by: document kinds (kod_vid_doc), the form
// kinds the main window opens windows by, the reference-book kinds of the
// lists, pickers, record locks and code numbering, the kinds of the list
// picker, and the action codes of the event log. Every number of that sort
// the program uses is named here, and only here.

namespace lv {

// ---------------------------------------------------------------------------
// Document kinds (kod_vid_doc, tVidDoc.kod).
namespace kind {
enum DocKind : int {
    Prichod = 1,   // goods receipt
    Perem = 2,     // transfer
    Spisan = 3,    // write-off
    Raschod = 4,   // sale
    Reserv = 5,    // reserve
    VipBank = 6,   // bank statement line
    KasOrder = 7,  // cash order
    VzrPost = 8,   // return to supplier
    PP = 9,        // payment order
    Vozwrat = 10,  // return from buyer
    Schet = 11,    // invoice for payment
    ZakPro = 12,   // production order
    SakPost = 13,  // purchase order
    DisasPRM = 14, // disassembly
};
// The first and the last document kind: documents are kinds First..Last.
inline constexpr int First = Prichod;
inline constexpr int Last = DisasPRM;
inline constexpr int Count = Last - First + 1;
// Register rows that period closing writes as opening balances belong to no
// document: their kind (and document ID) is 0.
inline constexpr int Opening = 0;

constexpr bool isDocKind(int k) {
    return k >= First && k <= Last;
}
} // namespace kind

// ---------------------------------------------------------------------------
// Form kinds of the main window's form dispatcher (gOpenDoc). Kinds 1 to 14
// are the document windows, one per document kind.
namespace form {
enum Kind : int {
    DocPostTMC = kind::Prichod,    // receipt TfrmDocPostTMC (rights gRightsPost)
    DocPeremTMC = kind::Perem,     // transfer TfrmDocPeremTMC
    DocSpisTMC = kind::Spisan,     // write-off TfrmDocSpisTMC
    DocRealTMC = kind::Raschod,    // sale TfrmDocRealTMC (rights gRightsReal; filled from a base document)
    DocReservTMC = kind::Reserv,   // reserve TfrmDocReservTMC
    DocVipBank = kind::VipBank,    // bank statement line TfrmDocVipBank
    DocKasOrd = kind::KasOrder,    // cash order TfrmDocKasOrd
    DocVzrPost = kind::VzrPost,    // return to supplier TfrmDocVzrPost
    DocPP = kind::PP,              // payment order TfrmDocPP
    DocVozwrat = kind::Vozwrat,    // return from buyer TfrmDocVozwrat
    DocSchet = kind::Schet,        // invoice TfrmDocSchet (filled from a base document)
    DOCZakPro = kind::ZakPro,      // production order TfrmDOCZakPro (rights gRightsSakaz)
    DocSakPost = kind::SakPost,    // purchase order TfrmDocSakPost
    DocDisassPRM = kind::DisasPRM, // product disassembly TfrmDocDisassPRM
    EditTov = 20,                  // goods card TfrmEditTov
    EditKA = 21,                   // counterparty TfrmEditKA
    EditSclad = 22,                // warehouse TfrmEditSclad (caller Tag)
    EditDiskont = 23,              // discount card TfrmEditDiskont (caller Tag; baseKind: 0 main, 1 shared database)
    EditBank = 24,                 // bank TfrmEditBank (caller Tag)
    EditKassa = 25,                // cash desk TfrmEditKassa (caller Tag)
    EditProd = 26,                 // product card TfrmEditProd (caption := text)
    EditSezon = 27,                // sale season TfrmEditSezon (caller Tag)
    Import = 30,                   // import wizard TfrmImport (one window)
    FQuery = 31,                   // query editor TfrmFQuery (one window)
    RepOst = 50,                   // stock report TfrmRepOst (one window)
    DefOptions = 51,               // user settings TfrmDefOptions (one window)
    RepSale = 52,                  // goods movement report TfrmRepSale (one window)
    Cennik = 53,                   // price-tag wizard TfrmCennik (one window)
    RepUSL = 54,                   // services report TfrmRepUSL (one window)
    RepSDC = 55,                   // discount report TfrmRepSDC (one window)
    RepDDS = 56,                   // settlements report TfrmRepDDS (one window)
    PriceList = 57,                // price list TfrmPriceList (one window)
    RepProd = 58,                  // production report TfrmRepProd (one window)
};

// The document windows: a form kind that is a document kind.
constexpr bool isDocument(int k) {
    return kind::isDocKind(k);
}
// Kinds of which only one window exists; asking again brings it forward.
constexpr bool isSingleInstanceKind(int k) {
    return k == Import || k == FQuery || (k >= RepOst && k <= RepProd);
}
// The discount-card editor's base kind: which database the card lives in.
namespace diskontBase {
enum : int { Main = 0, Shared = 1 };
}
} // namespace form

// ---------------------------------------------------------------------------
// Reference-book kinds of the list dispatcher (gOpenSpr). The same numbers
// name the element's record lock, its deletion in the event log (500 + kind)
// and the code numbering of a book.
namespace spr {
enum Kind : int {
    Sklad = 1,         // warehouses (TfrmSpr)
    OKEI = 2,          // units of measure
    Proect = 3,        // projects
    User = 4,          // users
    GurMes = 9,        // event log TfrmGurMes
    Tovar = 10,        // goods and services with groups (TfrmDblSpr)
    Kontra = 11,       // counterparties with groups (TfrmDblSpr)
    Diskont = 14,      // discount cards of the main database
    Gurnal = 15,       // general journal of documents TfrmGurnal
    BankRS = 16,       // bank accounts (record lock of the bank-account editor)
    Bank = 17,         // banks
    SVTovar = 18,      // values of the goods properties (no book of their own)
    Kassa = 19,        // cash desks
    PRMGroupA = 24,    // a group of simple production variables (record lock of its editor)
    PRMGroupB = 25,    // a group of choice production variables (record lock of its editor)
    Product = 26,      // made products from a date (read-only)
    DopGurnal = 30,    // additional journal of documents TfrmGurnal
    Sezon = 32,        // sale seasons
    MyMessage = 33,    // reminders
    ShareDiskont = 34, // discount cards of the shared discount database
};
} // namespace spr

// ---------------------------------------------------------------------------
// Kinds of the list picker (TfrmSelSpr): the small modal lists a window
// picks one row from.
namespace listkind {
enum Kind : int {
    Proect = 3,          // projects
    Receipts = 5,        // receipts of the last seven days, newest first
    TypeCena = 7,        // price types
    Reserves = 8,        // posted reserves before the date
    Transfers = 12,      // transfers of the last days, newest first
    BankAccounts = 16,   // bank accounts of a counterparty
    Banks = 17,          // banks
    PropertyValues = 18, // values of one goods property
    Kassa = 19,          // cash desks
    Invoices = 22,       // invoices no sale was made from yet
    ProdOrders = 27,     // production orders of the last fourteen days
    DocKinds = 28,       // document kinds
    ChoiceVars = 29,     // choice variables of production
    Sales = 31,          // sales before the date
};
} // namespace listkind

// ---------------------------------------------------------------------------
// Action codes of the event log (tListActionUsers.kod_action).
namespace action {
// Program start and end; the result of a batch re-posting.
inline constexpr int Program = 0;
// A group posting started or finished.
inline constexpr int GroupPosting = 50;
// A goods or product card saved (also goods created by the import).
inline constexpr int GoodsSaved = 610;
// A discount card saved.
inline constexpr int DiscountCardSaved = 614;

// A document of the kind posted (not logged during a group posting).
constexpr int posted(int docKind) {
    return docKind;
}
// A document window opened, closed, a document saved, deleted from the journal.
constexpr int opened(int docKind) {
    return 100 + docKind;
}
constexpr int closed(int docKind) {
    return 200 + docKind;
}
constexpr int saved(int docKind) {
    return 300 + docKind;
}
constexpr int deleted(int docKind) {
    return 400 + docKind;
}
// An element of a reference book (its spr kind) deleted.
constexpr int elementDeleted(int sprKind) {
    return 500 + sprKind;
}
} // namespace action

} // namespace lv
