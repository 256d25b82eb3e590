/*
 * Builds the constant descriptions by which one document record runs all fourteen kinds. A builder
 * per kind starts from DocSpec's defaults, so a field it does not set keeps the value given in
 * DocSpec.h. The results sit in one table ordered by kind number, and docSpec returns references
 * into it that last until the program ends. Rights and permissions are pointers to globals, so a
 * later change to those is seen without rebuilding anything. The till's sale is a separate variant
 * derived from the sale.
 */
#include "core/documents/DocSpec.h"

#include "core/app/UserRights.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"

#include <array>
#include <stdexcept>

namespace lv {

namespace {

// Reference-book kinds of the header pickers.
constexpr int kSklad = spr::Sklad;
constexpr int kProect = spr::Proect;
constexpr int kKontra = spr::Kontra;
constexpr int kKassa = spr::Kassa;

// The save lists these columns on both sides of its UPDATE and INSERT between the working copy and
// the line table, pairing them by position, so each name must exist in both tables. Listing
// ndsSumma also makes the save total it into ndsSummaDoc.
const QStringList kPricedLine{QStringLiteral("id_tovar"), QStringLiteral("kolvo"),     QStringLiteral("cena"),
                              QStringLiteral("summa"),    QStringLiteral("ndsStavka"), QStringLiteral("ndsSumma")};
const QStringList kQuantityLine{QStringLiteral("id_tovar"), QStringLiteral("kolvo")};

QStringList plus(QStringList a, std::initializer_list<const char*> more) {
    for (const char* m : more)
        a << QString::fromLatin1(m);
    return a;
}

// The closing true makes the field required: checkSave refuses a document whose id here is below
// 1. A defaultCode of 0 only means that a new document starts without a value.
RefField kontra(int defaultCode, const QString& caption = QStringLiteral("Контрагент:")) {
    return {QStringLiteral("id_kontra"), QStringLiteral("leKA"), caption, kKontra, defaultCode, true};
}
RefField sklad(int defaultCode, const QString& caption = QStringLiteral("Склад:")) {
    return {QStringLiteral("id_sklad"), QStringLiteral("leSklad"), caption, kSklad, defaultCode, true};
}
RefField proect(int defaultCode) {
    return {
        QStringLiteral("id_proect"), QStringLiteral("leProect"), QStringLiteral("Проект:"), kProect, defaultCode, true};
}

// The texts of a kind whose log lines all read "Документ <name> №".
void texts(DocSpec& s, const QString& logName) {
    // Writes all three texts, so a builder that needs a different one must assign it after this
    // call, as paymentOrder does.
    s.logOpenText = s.logSaveText = s.logCloseText = QStringLiteral("Документ ") + logName + QStringLiteral(" №");
}

DocSpec receipt() {
    DocSpec s;
    s.kind = kind::Prichod;
    s.name = QStringLiteral("Поступление ТМЦ");
    s.workTable = QStringLiteral("tTabPrichodTMP");
    s.lineColumns = kPricedLine;
    s.refs = {kontra(defopt::KontraPrichod), sklad(defopt::SkladPrichod), proect(defopt::ProectPrichod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaPrichod;
    texts(s, s.name);
    s.rights = &gRightsPost;
    s.printGate = PrintGate::PostedOrAllowed;
    s.iniSection = QStringLiteral("ParamPostDOC");
    return s;
}

DocSpec transfer() {
    DocSpec s;
    s.kind = kind::Perem;
    s.name = QStringLiteral("Перемещение ТМЦ");
    s.workTable = QStringLiteral("tTabPeremTMP");
    s.lineColumns = kQuantityLine;
    // The source warehouse starts from the default that sales and write-offs use, the destination
    // from the one receipts use.
    s.refs = {{QStringLiteral("id_sklad_Out"), QStringLiteral("leScladOut"), QStringLiteral("Склад источник:"), kSklad,
               defopt::SkladRaschod, true},
              {QStringLiteral("id_sklad_In"), QStringLiteral("leSklad"), QStringLiteral("Склад:"), kSklad,
               defopt::SkladPrichod, true},
              proect(defopt::ProectRaschod)};
    texts(s, s.name);
    s.editPermission = &gEnPerem;
    s.movementRule = false;
    s.unsavedPosting = UnsavedPosting::Refuse;
    s.printGate = PrintGate::PostedOnly;
    s.iniSection = QStringLiteral("ParamPeremDOC");
    return s;
}

DocSpec writeOff() {
    DocSpec s;
    s.kind = kind::Spisan;
    s.name = QStringLiteral("Списание ТМЦ");
    s.workTable = QStringLiteral("tTabSpisanieTMP");
    // With priced left false, the save computes no totals, and startNew sets neither a price type
    // nor a VAT flag.
    s.lineColumns = kQuantityLine;
    s.refs = {sklad(defopt::SkladRaschod), proect(defopt::ProectRaschod)};
    texts(s, s.name);
    s.editPermission = &gEnSpisan;
    s.movementRule = false;
    s.printGate = PrintGate::PostedOrAllowed;
    s.iniSection = QStringLiteral("ParamSpisDOC");
    return s;
}

DocSpec sale() {
    DocSpec s;
    s.kind = kind::Raschod;
    s.name = QStringLiteral("Реализация ТМЦ");
    s.workTable = QStringLiteral("tTabRaschodTMP");
    s.lineColumns = plus(kPricedLine, {"vid_tov", "sum_skd"});
    s.refs = {kontra(defopt::KontraRaschod),
              sklad(defopt::SkladRaschod),
              {QStringLiteral("id_sklad_gp"), QStringLiteral("leSkladGP"), QStringLiteral("Скл. ГП:"), kSklad,
               defopt::SkladPrichod, false},
              proect(defopt::ProectRaschod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaRaschod;
    // Applies when a new sale is dated other than today. A sale dated yesterday gets 23:59:00,
    // while a receipt for the same day gets the default 00:00:05 and a return to a supplier
    // 23:55:00, so goods come in before they go out.
    s.backDatedTime = QTime(23, 59, 0);
    texts(s, s.name);
    s.rights = &gRightsReal;
    s.saverBecomesUser = true;
    s.printGate = PrintGate::PostedOrAllowed;
    s.iniSection = QStringLiteral("ParamRealDOC");
    return s;
}

DocSpec reserve() {
    DocSpec s;
    s.kind = kind::Reserv;
    s.name = QStringLiteral("Резерв ТМЦ");
    s.workTable = QStringLiteral("tTabReservTMP");
    s.lineColumns = kPricedLine;
    s.refs = {kontra(defopt::KontraRaschod), sklad(defopt::SkladRaschod), proect(defopt::ProectRaschod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaRaschod;
    texts(s, s.name);
    s.editPermission = &gEnReserv;
    s.iniSection = QStringLiteral("ParamReservDOC");
    return s;
}

DocSpec bankLine() {
    DocSpec s;
    s.kind = kind::VipBank;
    s.name = QStringLiteral("Выписка банка");
    // With no lines there is no working copy: a new document takes the ID -1, and saving skips
    // both the line check and the moving of lines.
    s.lines = LineStore::None;
    s.refs = {kontra(defopt::KontraPrichod), proect(defopt::ProectPrichod)};
    texts(s, s.name);
    s.editPermission = &gEnVipBank;
    return s;
}

DocSpec cashOrder() {
    DocSpec s;
    s.kind = kind::KasOrder;
    s.name = QStringLiteral("Кассовый ордер");
    s.lines = LineStore::None;
    // The cash desk of a new order is the workstation's, not a user default.
    s.refs = {kontra(defopt::KontraPrichod),
              proect(defopt::ProectPrichod),
              {QStringLiteral("id_kassa"), QStringLiteral("leKassa"), QStringLiteral("Касса:"), kKassa, 0, false}};
    texts(s, QStringLiteral("КО"));
    s.editPermission = &gEnKasOrder;
    s.printGate = PrintGate::SavedOnly;
    return s;
}

DocSpec returnToSupplier() {
    DocSpec s;
    s.kind = kind::VzrPost;
    s.name = QStringLiteral("Возврат поставщику");
    s.workTable = QStringLiteral("tTabVzrPostTMP");
    s.lineColumns = kPricedLine;
    // The counterparty default is the receipt's but the warehouse default is the sale's, since the
    // goods go back to a supplier out of stock.
    s.refs = {kontra(defopt::KontraPrichod, QStringLiteral("Поставщик:")), sklad(defopt::SkladRaschod),
              proect(defopt::ProectRaschod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaPrichod;
    s.backDatedTime = QTime(23, 55, 0);
    texts(s, s.name);
    s.editPermission = &gEnVzrPost;
    s.saverBecomesUser = true;
    // The waybill goes with the goods, posted or not.
    s.printGate = PrintGate::Always;
    s.iniSection = QStringLiteral("ParamVozvPostDOC");
    return s;
}

DocSpec paymentOrder() {
    DocSpec s;
    s.kind = kind::PP;
    s.name = QStringLiteral("Платежное поручение");
    s.lines = LineStore::None;
    // The payee is chosen for each order; the project is the receipt's default.
    s.refs = {kontra(0, QStringLiteral("Получатель:")), proect(defopt::ProectPrichod)};
    texts(s, s.name);
    s.logOpenText = QStringLiteral("Документ ПП №");
    s.movementRule = true;
    // Kind 9 is not a posting kind, so posting() alone already keeps a save from unposting it.
    s.unpostBeforeSave = false;
    s.printGate = PrintGate::SavedOnly;
    return s;
}

DocSpec returnFromBuyer() {
    DocSpec s;
    s.kind = kind::Vozwrat;
    s.name = QStringLiteral("Возврат от покупателя");
    s.workTable = QStringLiteral("tTabVozwratTMP");
    s.lineColumns = plus(kPricedLine, {"vid_tov"});
    s.refs = {kontra(defopt::KontraRaschod), sklad(defopt::SkladRaschod), proect(defopt::ProectPrichod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaRaschod;
    texts(s, s.name);
    s.rights = &gRightsVozwrat;
    s.printGate = PrintGate::PostedOrAllowed;
    s.iniSection = QStringLiteral("ParamVozwratDOC");
    return s;
}

DocSpec invoice() {
    DocSpec s;
    s.kind = kind::Schet;
    s.name = QStringLiteral("Счет");
    s.workTable = QStringLiteral("tTabSchetTMP");
    s.lineColumns = plus(kPricedLine, {"vid_tov"});
    s.refs = {kontra(defopt::KontraRaschod), sklad(defopt::SkladRaschod), proect(defopt::ProectRaschod)};
    s.priced = true;
    s.priceTypeDefault = defopt::TypeCenaRaschod;
    s.logOpenText = QStringLiteral("Документ СЧЕТ №");
    s.logSaveText = QStringLiteral("Документ Счет №");
    s.logCloseText = QStringLiteral("Счет №");
    s.unpostBeforeSave = false;
    s.iniSection = QStringLiteral("ParamSchetDOC");
    return s;
}

DocSpec productionOrder() {
    DocSpec s;
    s.kind = kind::ZakPro;
    s.name = QStringLiteral("Заказ на производство");
    // The save moves no lines for this kind: they are already in the line table when it runs, so
    // no workTable is named.
    s.lines = LineStore::Direct;
    // The last reference, id_ka, has no default and is not required, so a new order starts without
    // it and can be saved that way.
    s.refs = {{QStringLiteral("id_sklad"), QStringLiteral("stSklad"), QStringLiteral("Склад материалов:"), kSklad,
               defopt::SkladRaschod, true},
              {QStringLiteral("id_sklad_gp"), QStringLiteral("stSkladGP"), QStringLiteral("Склад готовой продукции:"),
               kSklad, defopt::SkladPrichod, true},
              {QStringLiteral("id_proect"), QStringLiteral("stProect"), QStringLiteral("Проект:"), kProect,
               defopt::ProectRaschod, true},
              {QStringLiteral("id_ka"), QStringLiteral("stKA"), QStringLiteral("КА*:"), kKontra, 0, false}};
    s.logSaveText = QStringLiteral("Заказ на производство №");
    // With this off, load and close write no log line, so the open and close texts can stay empty.
    s.logOpenClose = false;
    s.rights = &gRightsSakaz;
    s.movementRule = false;
    s.saverBecomesUser = true;
    s.newMark = false;
    s.iniSection = QStringLiteral("ParamSakazDOC");
    return s;
}

DocSpec purchaseOrder() {
    DocSpec s;
    s.kind = kind::SakPost;
    s.name = QStringLiteral("Заказ на поставку");
    s.lines = LineStore::Direct;
    s.lineColumns = {QStringLiteral("id_tovar"), QStringLiteral("id_okei"), QStringLiteral("kolvo")};
    s.refs = {kontra(defopt::KontraPrichod), proect(defopt::ProectPrichod)};
    s.logOpenText = QStringLiteral("Документ ЗАКАЗ НА ПОСТАВКУ №");
    s.logSaveText = QStringLiteral("Документ Заказ на поставку №");
    s.logCloseText = QStringLiteral("Заказ на поставку №");
    s.unpostBeforeSave = false;
    s.iniSection = QStringLiteral("ParamSakPDOC");
    return s;
}

DocSpec disassembly() {
    DocSpec s;
    s.kind = kind::DisasPRM;
    s.name = QStringLiteral("Разборка изделия");
    s.lines = LineStore::Direct;
    s.lineColumns = {QStringLiteral("id_prod"), QStringLiteral("kolvo")};
    s.madeProductLines = true;
    s.refs = {{QStringLiteral("id_proect"), QStringLiteral("stProect"), QStringLiteral("Проект:"), kProect,
               defopt::ProectRaschod, true}};
    s.logOpenText = QStringLiteral("Документ РАЗБОРКА ИЗДЕЛИЯ №");
    s.logSaveText = QStringLiteral("Документ Разборка изделия №");
    s.logCloseText = QStringLiteral("Разборка изделия №");
    // Its lines change in the line table at once: a posted disassembly that
    // is saved is posted again with them, without a question.
    s.repostAfterSave = RepostAfterSave::Always;
    s.saverBecomesUser = true;
    return s;
}

// docSpec reads position kind - kind::First, so the builders must stand in the order of the kind
// numbers: kind 9 is read from index 8, which has to be paymentOrder. The table is built once, on
// the first call. That call must come after start-up initialisation, because the builders copy the
// lists kPricedLine and kQuantityLine.
const std::array<DocSpec, 14>& table() {
    static const std::array<DocSpec, 14> t{receipt(),       transfer(),        writeOff(),  sale(),
                                           reserve(),       bankLine(),        cashOrder(), returnToSupplier(),
                                           paymentOrder(),  returnFromBuyer(), invoice(),   productionOrder(),
                                           purchaseOrder(), disassembly()};
    return t;
}

} // namespace

// Case is ignored because a table may spell a column differently from the entry. The pointer
// reaches into refs, so it holds only while this DocSpec and its list stay unchanged; a column
// that is no reference gives null, which callers must test.
const RefField* DocSpec::ref(const QString& column) const {
    for (const RefField& r : refs)
        if (r.column.compare(column, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const DocSpec& docSpec(int kind) {
    // The array's [] does not check its index, so this test has to come first: kinds 0 and 15
    // throw here instead of reading outside the table.
    if (!kind::isDocKind(kind))
        throw std::out_of_range("document kind");
    return table()[static_cast<size_t>(kind - kind::First)];
}

const DocSpec& tillSaleSpec() {
    // Works on its own copy of the sale, which leaves the back office's entry untouched. The kind
    // stays kind::Raschod, so the tables and log codes are still the sale's.
    static const DocSpec s = [] {
        DocSpec t = sale();
        // ndsStavka and ndsSumma are left out, so the save moves neither and does not set
        // ndsSummaDoc; summadoc is still summed because priced stays true.
        t.lineColumns = {QStringLiteral("id_tovar"), QStringLiteral("kolvo"),   QStringLiteral("cena"),
                         QStringLiteral("summa"),    QStringLiteral("vid_tov"), QStringLiteral("sum_skd")};
        // The till keeps the moment of the sale, asks nothing and checks no
        // rights; a sale is locked only while it is being saved.
        t.backDatedTime = QTime();
        t.logOpenClose = false;
        t.rights = nullptr;
        t.movementRule = false;
        t.unpostBeforeSave = false;
        t.saverBecomesUser = true;
        t.lockWhileOpen = false;
        // As the lock is not held while a sale is open, saving a stored one takes it, reads
        // fl_proved again and refuses if another program has posted the sale meanwhile.
        t.postedReadOnly = true;
        t.iniSection.clear();
        return t;
    }();
    return s;
}

// An empty result makes loadSql leave out the name lookup for that reference. Price types are not
// covered here: loadSql names their table itself.
QString refTable(int refKind) {
    switch (refKind) {
    case kSklad:
        return QStringLiteral("tSklad");
    case kProect:
        return QStringLiteral("tProect");
    case kKontra:
        return QStringLiteral("tKontra");
    case kKassa:
        return QStringLiteral("tKassa");
    default:
        return {};
    }
}

} // namespace lv
