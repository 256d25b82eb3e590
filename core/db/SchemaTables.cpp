// The tables and indexes of the programs' database, each as it stood at
// every structure version: the declarations the schema's code reads.
#include "core/db/Schema.h"

#include "core/db/KeptBalances.h"

#include "core/kinds/Kinds.h"

namespace lv::db::schema {

namespace {

// Column builders, so that each table below reads like its declaration.
Column id() {
    return {QStringLiteral("ID"), Type::AutoInc};
}
Column integer(const char* n) {
    return {QString::fromLatin1(n), Type::Int};
}
Column integer0(const char* n) {
    return integer(n).def(QStringLiteral("0"));
}
Column flt(const char* n) {
    return {QString::fromLatin1(n), Type::Float};
}
Column flt0(const char* n) {
    return flt(n).def(QStringLiteral("0"));
}
Column dt(const char* n) {
    return {QString::fromLatin1(n), Type::DateTime};
}
Column byte(const char* n) {
    return {QString::fromLatin1(n), Type::Byte};
}
// Yes/No columns are never NULL: a new row reads as No.
Column logical(const char* n) {
    return Column{QString::fromLatin1(n), Type::Logical}.def(QStringLiteral("0"));
}
Column text(const char* n, int width) {
    return {QString::fromLatin1(n), Type::Text, width};
}
Column memo(const char* n) {
    return {QString::fromLatin1(n), Type::Memo};
}

using Cols = std::vector<Column>;

Cols operator+(Cols a, const Cols& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Columns every document header has.
Cols headerCols() {
    return {id(),
            integer("numdoc"),
            dt("dt_doc"),
            integer("kod_vid_doc"),
            integer("id_proect"),
            text("koment", 250),
            integer("id_user_creater"),
            integer("id_user"),
            logical("fl_proved"),
            logical("fl_actual")};
}
// Columns of priced goods documents.
Cols pricedCols() {
    return {flt("summadoc"), flt("ndsSummaDoc"), integer("id_typeCena"), byte("ndsInSumma")};
}
// Columns of a priced document line after id_doc.
Cols pricedLineCols() {
    return {integer("id_tovar"), flt("kolvo"), flt("cena"), flt("summa"), flt("ndsStavka"), flt("ndsSumma")};
}
// The goods-movement register and its balance twin.
Cols goodsMoveCols() {
    return {id(),
            dt("dt_record"),
            integer("num_part"),
            integer("id_sklad"),
            integer("id_tovar"),
            integer("kod_vid_doc"),
            integer("id_doc"),
            flt("kolvo"),
            flt("cena"),
            flt("summa"),
            flt("NDS_summa"),
            byte("NDSinSumma")};
}
Cols prodMoveCols() {
    return {id(),
            dt("dt_record"),
            integer0("id_sklad"),
            integer0("id_produkt"),
            integer0("kod_vid_doc"),
            integer0("id_doc"),
            flt("kolvo"),
            flt("cena"),
            flt("summa"),
            flt("NDS_summa"),
            byte("NDSinSumma")};
}
Cols groupTreeCols() {
    return {id(),
            integer("typefields"),
            integer("Parent1"),
            integer("Parent2"),
            integer("Parent3"),
            integer("Parent4"),
            integer("kod"),
            text("name", 250),
            text("koment", 250)};
}

std::vector<Table> buildTables() {
    std::vector<Table> t;

    // ---- system tables ----
    t.push_back(
        {"tParApl", 0, 0, {id(), integer("ParKod"), integer("snachInt"), dt("snachDT"), text("snachStr", 150)}});
    t.push_back({"tDefOptions", 0, 0, {id(), integer("Id_user"), integer("Kod_Element"), integer("Id_def_Element")}});
    t.push_back(
        {"tBlockingSprDoc", 0, 0, {id(), integer("kodTypeElementa"), integer("kodTypeSprDoc"), integer("id_sprdoc")}});
    t.push_back({"tListActionUsers",
                 0,
                 0,
                 {id(), dt("dt_action"), integer("id_user"), integer("kod_action"), text("ActionStr", 250),
                  integer("kod_INT"), text("kod_STR", 250)}});
    t.push_back({"tWorkUser",
                 0,
                 0,
                 {id(), integer("id_user"), text("info", 250).dropped(14), text("HostName", 50).added(14),
                  text("DeviceNUM", 50).added(14), dt("date_start").added(14)}});
    t.push_back({"tVidDoc", 0, 0, {id(), integer("kod"), text("name", 100)}});
    // passw holds a password hash, never the password itself.
    t.push_back({"tUser", 0, 0, {id(), text("name", 50), text("passw", 255), integer("uroven"), text("koment", 250)}});
    t.push_back({"tOstTMP",
                 0,
                 0,
                 {id(), integer("kod"), integer("num_part"), integer("id_sklad"), integer("id_tovar"), flt("kolvo"),
                  flt("cena"), flt("summa"), flt("NDS_summa"), byte("NDSinSumma")}});
    t.push_back({"tOstBABTMP", 0, 0, {id(), integer("kod"), integer("id_ka"), integer("type_mhd"), flt("summa")}});
    // The stock and balance snapshots: a report fills one and reads it at once.
    t[t.size() - 2].scratch = true;
    t.back().scratch = true;

    // ---- reference books ----
    t.push_back({"tGroupTovar", 0, 0, groupTreeCols()});
    t.push_back({"tGroupKontra", 0, 0, groupTreeCols()});
    t.push_back({"tTovar",
                 0,
                 0,
                 {id(),
                  integer("typefields"),
                  integer("ParentID"),
                  integer("kod"),
                  text("artikul", 50),
                  text("shtrich", 50),
                  text("name", 250),
                  integer("vid_nom"),
                  integer("id_bas_ei"),
                  integer("id_osn_ei"),
                  flt("koef_ei"),
                  flt("ndsStavka"),
                  text("koment", 250),
                  text("prorisv", 250),
                  memo("note_work"),
                  text("psNum", 100),
                  text("sklMesto", 100),
                  integer("kasOtdel"),
                  integer("id_sv1"),
                  integer("id_sv2"),
                  integer("id_sv3"),
                  text("name_sv1", 250),
                  text("name_sv2", 250),
                  text("name_sv3", 250),
                  integer("FlagSklad"),
                  text("fCena", 250).added(10),
                  integer0("roundCena").added(10),
                  integer0("groupIDpA").added(10),
                  integer0("groupIDpB").added(10),
                  text("CenaDopUSL", 250).added(10),
                  integer0("CalcIDTC").added(13),
                  flt("Sebestoimost").added(13),
                  text("Param_1", 100).added(15),
                  text("Param_2", 100).added(15),
                  text("Param_3", 100).added(15),
                  integer0("en_price").added(15),
                  integer0("no_skidka").added(18),
                  flt("min_ost").added(20),
                  integer0("id_sezon").added(20),
                  integer0("no_auto_sakaz").added(20)}});
    t.push_back({"tSVTovar", 0, 0, {id(), integer("num_sv"), text("name", 250)}});
    t.push_back({"tOKEI", 0, 0, {id(), integer("kod"), text("name", 50), text("fulname", 250)}});
    t.push_back(
        {"tSklad",
         0,
         0,
         {id(), integer("kod"), text("name", 250), text("zavsklad", 250), integer("ModeNalog"), text("koment", 250)}});
    t.push_back({"tProect", 0, 0, {id(), text("name", 250), text("koment", 250)}});
    t.push_back({"tKontra",
                 0,
                 0,
                 {id(), integer("typefields"), integer("ParentID"), integer("kod"), text("name", 250),
                  text("fulName", 250), integer("id_rs"), text("INN", 50), text("KPP", 50), text("adres", 250),
                  text("koment", 250), text("phone", 50).added(5), text("RealADR", 250).added(12)}});
    t.push_back({"tTypeCena", 0, 0, {id(), text("name", 250), integer("ndsVSumme")}});
    t.push_back({"tCena", 0, 0, {id(), integer("Id_Tovar"), integer("Id_TypeCen"), dt("DateSet"), flt("Cena")}});
    t.push_back({"tBank", 0, 0, {id(), text("name", 250), text("adres", 250), text("bik", 50), text("kor_scet", 50)}});
    t.push_back({"tBankRS",
                 0,
                 0,
                 {id(), text("name", 250), text("scet", 50), integer("id_bank"), integer("id_bank_kor"),
                  text("rekv_plat", 250), integer("id_ka")}});
    t.push_back({"tKassa", 0, 0, {id(), text("numkassa", 50), text("name", 250), text("koment", 250)}});
    t.push_back({"tDiskont",
                 0,
                 0,
                 {id(), text("NumCard", 50), integer("idKA"), flt("Procent"), text("Koment", 250), dt("dt_card"),
                  flt("sum_start"), logical("napominanie")}});
    t.push_back({"tDiskontParam", 0, 0, {id(), flt("summa"), flt("skidka")}});

    // ---- documents shipped with the database ----
    t.push_back({"tDocPrichod", 0, 0,
                 headerCols() + pricedCols() +
                     Cols{integer("id_kontra"), integer("id_sklad"), text("nomvhoddoc", 50), text("datavhoddoc", 50),
                          flt("SumOplata"), integer("NumPart"), integer("id_kassa")}});
    t.push_back({"tDocPerem", 0, 0,
                 headerCols() +
                     Cols{integer("id_sklad_Out"), integer("id_sklad_In"), flt("summa_nul"), text("kontra_nul", 250)}});
    t.push_back(
        {"tDocSpisan", 0, 0, headerCols() + Cols{integer("id_sklad"), flt("summa_nul"), text("kontra_nul", 250)}});
    t.push_back({"tDocRaschod", 0, 0,
                 headerCols() + pricedCols() +
                     Cols{integer("id_kontra"), integer("id_sklad"), integer("id_DocOsn"), text("NumDiskCard", 50),
                          flt("ProcentSk"), flt("SummSk"), flt("SumOplata"), integer("id_kassa"),
                          text("KA_DiskCard", 50).added(9), integer0("typeDocOsn").added(9),
                          integer0("id_sklad_gp").added(10), text("NumDocSF", 30).added(11), dt("DateDocSF").added(11),
                          text("OsnovREAL", 50).added(11), integer0("ModeSF").added(11), text("PrDOC", 30).added(11)}});
    t.push_back({"tDocReserv", 0, 0,
                 headerCols() + pricedCols() +
                     Cols{integer("id_kontra"), integer("id_sklad"), integer("id_DocReal"), dt("dt_Rascheta")}});
    t.push_back({"tDocVipBank", 0, 0, headerCols() + Cols{flt("summadoc"), integer("typeDoc"), integer("id_kontra")}});
    t.push_back(
        {"tDocKasOrder", 0, 0,
         headerCols() + Cols{flt("summadoc"), integer("typeDoc"), integer("id_kontra"), integer("id_kassa"),
                             text("istpol", 250), text("osnov", 250), text("prilog", 250), text("document", 250)}});
    t.push_back({"tDocVzrPost", 0, 0,
                 headerCols() + pricedCols() +
                     Cols{integer("id_kontra"), integer("id_sklad"), integer("id_DocOsn"), flt("SumOplata"),
                          integer("id_kassa")}});
    t.push_back(
        {"tDocPP", 0, 0, headerCols() + Cols{flt("summadoc"),          text("sumPropis", 250), integer("id_kontra"),
                                             integer("id_rs_firma"),   integer("id_rs_ka"),    integer("vid_plat"),
                                             memo("naznachenie"),      text("kod_8", 50),      text("kod_10", 50),
                                             text("kod_13", 50),       text("kod_16", 50),     text("kod_18", 50),
                                             text("kod_19", 50),       text("kod_20", 50),     text("kod_21", 50),
                                             text("kod_22", 50),       text("kod_23", 50),     text("kod_101", 50),
                                             text("kod_104", 50),      text("kod_105", 50),    text("kod_106", 50),
                                             text("kod_107", 50),      text("kod_108", 50),    text("kod_109", 50),
                                             text("kod_110", 50),      logical("NoDuoPopis"),  text("dt_post_bank", 50),
                                             text("dt_spis_bank", 50), text("nds_procent", 50)}});

    // ---- document lines shipped with the database ----
    t.push_back({"tTabPrichod", 0, 0, Cols{id(), integer("id_doc")} + pricedLineCols()});
    t.push_back({"tTabPerem", 0, 0, {id(), integer("id_doc"), integer("id_tovar"), flt("kolvo")}});
    t.push_back({"tTabSpisanie", 0, 0, {id(), integer("id_doc"), integer("id_tovar"), flt("kolvo")}});
    t.push_back({"tTabRaschod", 0, 0,
                 Cols{id(), integer("id_doc")} + pricedLineCols() +
                     Cols{integer0("vid_tov").added(10), flt("sum_skd").def(QStringLiteral("0")).added(21)}});
    t.push_back({"tTabReserv", 0, 0, Cols{id(), integer("id_doc")} + pricedLineCols()});
    t.push_back({"tTabVzrPost", 0, 0, Cols{id(), integer("id_doc")} + pricedLineCols()});

    // Working copies: the line's own columns between ID_Str_tab and Modific.
    const Cols tmpHead{id(), integer0("ID_Str_tab"), integer0("id_doc")};
    const Cols modific{byte("Modific").def(QStringLiteral("0"))};
    t.push_back({"tTabPrichodTMP", 0, 0, tmpHead + pricedLineCols() + modific + Cols{flt("cenaR")}});
    t.push_back({"tTabPeremTMP", 0, 0, tmpHead + Cols{integer("id_tovar"), flt("kolvo")} + modific});
    t.push_back({"tTabSpisanieTMP", 0, 0, tmpHead + Cols{integer("id_tovar"), flt("kolvo")} + modific});
    t.push_back({"tTabRaschodTMP", 0, 0,
                 tmpHead + pricedLineCols() + modific +
                     Cols{integer0("vid_tov").added(10), flt("sum_skd").def(QStringLiteral("0")).added(21)}});
    t.push_back({"tTabReservTMP", 0, 0, tmpHead + pricedLineCols() + modific});
    t.push_back({"tTabVzrPostTMP", 0, 0, tmpHead + pricedLineCols() + modific});

    t.push_back({"tPart", 0, 0, {id(), integer("NumPart"), dt("DatePart"), integer("id_ka")}});

    // ---- registers shipped with the database ----
    t.push_back({"tRegDvigTMC", 0, 0, goodsMoveCols()});
    t.push_back({"tRegRealTov",
                 0,
                 0,
                 {id(), dt("dt_record"), integer("id_doc"), integer("id_KA"), integer("num_part"), integer("id_sklad"),
                  integer("id_tovar"), flt("kolvo"), flt("cena_P"), flt("NDS_summa_P"), byte("NDSinSumma_P"),
                  flt("cena_R"), flt("NDS_summa_R"), byte("NDSinSumma_R"), integer0("kod_vid_doc").added(18)}});
    t.push_back({"tRegReservTov",
                 0,
                 0,
                 {id(), dt("dt_record"), integer("id_doc"), integer("id_KA"), integer("num_part").dropped(7),
                  integer("id_sklad"), integer("id_tovar"), flt("kolvo"), flt("cena_P").dropped(7),
                  flt("NDS_summa_P").dropped(7), byte("NDSinSumma_P").dropped(7), flt("cena_R"), flt("NDS_summa_R"),
                  byte("NDSinSumma_R")}});
    t.push_back(
        {"tRegUslug",
         0,
         0,
         {id(), dt("dt_record"), integer("kod_vid_doc"), integer("id_doc"), integer("id_KA"), integer("id_tovar"),
          flt("kolvo"), flt("cena"), flt("NDS_summa"), byte("NDSinSumma"), integer0("id_Proect").added(10)}});
    t.push_back({"tRegDvigBabos",
                 0,
                 0,
                 {id(), dt("dt_record"), integer("type_mhd"), integer("id_ka"), integer("kod_vid_doc"),
                  integer("id_doc"), flt("summa"), integer("id_user_doc"), integer("id_proj_doc").added(1)}});

    // Step tables of the formula language (read only).
    t.push_back({"t_PIn1DUTabZnach", 0, 0, {id(), integer("id_tab"), flt("znach_right"), flt("rezult")}});

    // ---- tables of older structures that the upgrade removes ----
    t.push_back({"tRegOstSkl",
                 0,
                 7,
                 {id(), dt("dt_record"), integer("num_part"), integer("id_sklad"), integer("id_tovar"), flt("kolvo")}});
    t.push_back({"tRegOstBabos", 0, 7, {id(), dt("dt_record"), integer("id_ka"), flt("summa")}});
    t.push_back({"tMessageSys", 0, 20, {id(), dt("dt_create"), text("txt", 250)}});

    // ---- created by the upgrade, in step order ----
    t.push_back({"tValuta",
                 6,
                 0,
                 {id(), integer0("Kod"), text("wNameKurc", 20), text("wSokrKopName", 20), integer0("wRod"),
                  text("wIP", 20), text("wRP", 20), text("wMC", 20), text("wKopIP", 20), text("wKopRP", 20),
                  text("wKopMC", 20), text("engName", 5)}});
    t.push_back({"tRegDvigToROL", 8, 0, goodsMoveCols()});
    t.push_back({"tDocSchet",
                 9,
                 0,
                 {id(), integer0("numdoc"), dt("dt_doc"), flt("summadoc"), flt("ndsSummaDoc"), integer0("kod_vid_doc"),
                  integer0("id_kontra"), integer0("id_sklad"), integer0("id_proect"), text("koment", 50),
                  integer0("id_user_creater"), integer0("id_user"), logical("fl_proved"), logical("fl_actual"),
                  integer0("id_typeCena"), byte("NDSinSumma"), integer0("id_DocReal").dropped(16),
                  integer0("typeDocOsn").added(16), integer0("id_DocOsn").added(16)}});
    t.push_back({"tTabSchet", 9, 0,
                 Cols{id(), integer0("id_doc"), integer0("id_tovar"), flt("kolvo"), flt("cena"), flt("summa"),
                      flt("ndsStavka"), flt("ndsSumma"), integer0("vid_tov").added(16)}});
    t.push_back({"tTabSchetTMP",
                 9,
                 0,
                 {id(), integer0("ID_Str_tab"), integer0("id_doc"), integer0("id_tovar"), flt("kolvo"), flt("cena"),
                  flt("summa"), flt("ndsStavka"), flt("ndsSumma"), byte("Modific").def(QStringLiteral("0")),
                  integer0("vid_tov").added(16)}});
    t.push_back({"tPRMProdTab",
                 10,
                 0,
                 {id(), integer0("id_product_bas"), integer0("numPP"), integer0("id_tovar"), text("bukva", 10),
                  text("kolvoSTR", 250), integer0("tochnost")}});
    t.push_back({"tPRMGroupA", 10, 0, {id(), text("name", 50)}});
    t.push_back({"tPRMperemA", 10, 0, {id(), integer0("id_group"), text("name", 50), text("bukva", 50)}});
    t.push_back({"tPRMGroupB", 10, 0, {id(), text("name", 50)}});
    t.push_back({"tPRMNameBB", 10, 0, {id(), integer0("id_group"), text("name", 50)}});
    t.push_back(
        {"tPRMperemBB", 10, 0, {id(), integer0("id_group"), integer0("id_Name"), text("name", 50), text("bukva", 50)}});
    t.push_back({"tPRMVarSelect", 10, 0, {id(), integer0("id_group"), integer0("id_Name"), text("name", 50)}});
    t.push_back({"tPRMVarZnachB",
                 10,
                 0,
                 {id(), integer0("id_group"), integer0("id_Name"), integer0("id_VarSel"), integer0("id_perem"),
                  text("znach_perem", 250)}});
    t.push_back(
        {"tPRMDocSakaz",
         10,
         0,
         {id(), integer0("numdoc"), dt("dt_doc"), flt("summadoc"), integer0("kod_vid_doc"), integer0("id_sklad"),
          integer0("id_sklad_gp"), integer0("id_proect"), text("koment", 100), integer0("id_user_creater"),
          integer0("id_user"), logical("fl_proved"), logical("fl_actual"), integer0("id_ka"), text("pometka", 150),
          flt("predoplata"), integer0("state").added(17), flt("skidka").added(19)}});
    t.push_back({"tPRMDocSakTab",
                 10,
                 0,
                 {id(), integer0("id_doc"), integer0("id_product_bas"), text("name_prod", 100), flt("kolvo"),
                  flt("cena"), flt("summa"), integer0("fl_auto"), text("str_dop_info", 100), integer0("id_type_cena"),
                  text("shtrich", 50)}});
    t.push_back({"tZnPerAADoc", 10, 0, {id(), integer0("id_produkt"), integer0("id_perem"), flt("znach")}});
    t.push_back(
        {"tZnPerBBDoc", 10, 0, {id(), integer0("id_produkt"), integer0("id_NameBB"), integer0("id_VarSelect")}});
    t.push_back({"tPRMDocSakMat",
                 10,
                 0,
                 {id(), integer0("id_doc"), integer0("id_product"), integer0("id_tovar"), flt("kolvo"),
                  integer0("type_calc")}});
    t.push_back({"tPRMDocSakTZ",
                 10,
                 0,
                 {id(), integer0("id_doc"), integer0("id_product"), integer0("id_mat_old"), integer0("id_mat_new")}});
    t.push_back({"tPRMRegDvigProd", 10, 0, prodMoveCols()});
    t.push_back({"tPRMRegDvigToROL", 10, 0, prodMoveCols()});
    t.push_back({"tPRMRegRealProd",
                 10,
                 0,
                 {id(), dt("dt_record"), integer0("id_doc"), integer0("id_KA"), integer0("id_sklad"),
                  integer0("id_produkt"), flt("kolvo"), flt("cena_sebest"), flt("cena_realiz"), flt("NDS_summa_R"),
                  byte("NDSinSumma_R"), integer0("kod_vid_doc").added(18)}});
    t.push_back(
        {"tListCeniks", 10, 0, {id(), integer0("id_tovar"), integer0("vid_tov"), integer0("kolvo"), flt("cena")}});
    t.push_back({"tPRMZnPerDocAA", 10, 13, {id(), integer0("id_doc"), integer0("id_perem"), flt("znach")}});
    t.push_back({"tTmpSELECT",
                 11,
                 0,
                 {id(), integer0("kod"), integer0("id_element"), flt("kolvo"), flt("cena"), flt("summa"),
                  flt("ndsStavka"), flt("ndsSumma"), integer0("vid_tov"), flt("DopFields")}});
    t.push_back({"tStrFQ", 11, 0, {id(), text("name", 50), memo("WorkStr")}});
    t.push_back(
        {"tParFQ",
         11,
         0,
         {id(), integer0("id_str"), text("name", 30), text("koment", 50), integer0("TypePar"), text("SnachPar", 150)}});
    t.push_back({"tDocVozwrat",
                 18,
                 0,
                 {id(),
                  integer0("numdoc"),
                  dt("dt_doc"),
                  flt("summadoc"),
                  flt("ndsSummaDoc"),
                  integer("kod_vid_doc").def(QString::number(kind::Vozwrat)),
                  integer0("id_kontra"),
                  integer0("id_sklad"),
                  integer0("id_proect"),
                  text("koment", 150),
                  integer0("id_user_creater"),
                  integer0("id_user"),
                  logical("fl_proved"),
                  logical("fl_actual"),
                  integer0("id_typeCena"),
                  byte("ndsInSumma"),
                  integer0("id_kassa"),
                  flt("SumOplata"),
                  integer0("id_doc_real"),
                  dt("dt_doc_real")}});
    t.push_back({"tTabVozwrat",
                 18,
                 0,
                 {id(), integer0("id_doc"), integer0("id_tovar"), flt("kolvo"), flt("cena"), flt("summa"),
                  flt("ndsStavka"), flt("ndsSumma"), integer0("vid_tov")}});
    t.push_back({"tTabVozwratTMP",
                 18,
                 0,
                 {id(), integer0("ID_Str_tab"), integer0("id_doc"), integer0("id_tovar"), flt("kolvo"), flt("cena"),
                  flt("summa"), flt("ndsStavka"), flt("ndsSumma"), byte("Modific").def(QStringLiteral("0")),
                  integer0("vid_tov")}});
    t.push_back({"tDocSakPost",
                 20,
                 0,
                 {id(), integer0("numdoc"), dt("dt_doc"), integer("kod_vid_doc").def(QString::number(kind::SakPost)),
                  integer0("id_kontra"), integer0("id_proect"), text("koment", 150), integer0("id_user_creater"),
                  integer0("id_user"), logical("fl_proved"), logical("fl_actual")}});
    t.push_back(
        {"tTabSakPost", 20, 0, {id(), integer0("id_doc"), integer0("id_tovar"), integer0("id_okei"), flt("kolvo")}});
    t.push_back({"tSezon", 20, 0, {id(), text("name", 50), text("koment", 100)}});
    t.push_back({"tSezonList", 20, 0, {id(), integer0("id_sezon"), integer0("num_mount")}});
    t.push_back({"tMyMessage",
                 20,
                 0,
                 {id(), dt("date_create"), integer0("user_create"), dt("date_work"), integer0("user_close"),
                  text("mini_txt", 50), text("data_txt", 250), integer("count_day").def(QStringLiteral("1")),
                  text("font_name", 50), integer("font_size").def(QStringLiteral("8")), integer0("font_color"),
                  logical("font_bold"), logical("font_ital"), logical("font_undr"), logical("font_sout")}});
    // Where each document an exchange import stored came from: the file by
    // its checksum and the document's table and ID in it. Made by this
    // structure's own step, and at an exclusive start for a database of this
    // structure that an earlier build made.
    t.push_back({"tImportDoc",
                 21,
                 0,
                 {id(), text("file_hash", 64), integer0("kod_vid_doc"), integer0("id_doc_file"), integer0("id_doc"),
                  dt("dt_import"), integer0("id_user")}});
    // The programs' own locks on a server: row 1 is taken by every writing
    // transaction (one writer at a time), row 2 by a program recording its
    // presence; each further row is a program that has the database open
    // (kind 1, or 2 exclusively), known by its presence connection's server
    // process and name. Only the programs' role has rights on it, so nothing
    // the query editor runs can hold writers or pass for a program. The file
    // keeps its own locks and only carries the table.
    t.push_back({"tBlockingApl", 22, 0, {id(), integer0("kind"), integer0("pid"), text("AppName", 64)}});
    t.push_back({"tDocDisasPRM",
                 20,
                 0,
                 {id(), integer0("numdoc"), dt("dt_doc"), integer("kod_vid_doc").def(QString::number(kind::DisasPRM)),
                  integer0("id_proect"), text("koment", 150), integer0("id_user_creater"), integer0("id_user"),
                  logical("fl_proved"), logical("fl_actual")}});
    t.push_back({"tTabDisasPRM", 20, 0, {id(), integer0("id_doc"), integer0("id_prod"), flt("kolvo")}});
    // What each batch of a goods item holds in a warehouse now: the sums of
    // its rows in the balance register (tRegDvigToROL), kept in step with
    // them by the engine in the statement that writes them, so that a
    // posting reads one row a batch whatever the shop's history. Derived
    // data: rebuilt from the register (rebuildKeptBalances), never edited.
    // A batch whose quantity and sums all come to nothing has no row.
    t.push_back({"tOstPart",
                 23,
                 0,
                 {id(), integer0("id_tovar"), integer0("id_sklad"), integer0("num_part"), flt0("cena"),
                  integer0("NDSinSumma"), flt0("kolvo"), flt0("summa"), flt0("NDS_summa")}});
    // Every posting changes a balance of each batch it moves: on a server
    // each change is a new version of the row, which stays on the row's
    // page (no new index entry, no page more to write under the write lock)
    // only where the page has room for it.
    t.back().fillFactor = 70;
    // Found by its batch's keys alone, by every posting and by the triggers
    // at every register row.
    t.back().key = kept::keyColumns();
    // How many times the kept balances changed (KeptBalances.h): derived
    // like them, never edited.
    t.push_back({"tOstPartVer", 24, 0, {id(), integer0("ver")}});
    // On a server, each program's connection marks every writing transaction
    // it commits here, in its own row: the number of the transaction in that
    // connection's life, with the server's time in seconds. A commit whose
    // answer a broken connection lost is told by this row alone: only that
    // connection writes it, and a transaction the server lost took its mark
    // with it. Rows older than a month belong to connections long gone.
    t.push_back({"tCommitMark", 26, 0, {id(), integer0("conn_key"), integer0("mark"), integer0("marked_at")}});
    // What each batch holds by the goods-movement register (tRegDvigTMC),
    // kept from its rows as tOstPart is from the balance register's: the
    // stock snapshot reads one row a batch whatever the shop's history and
    // gives the movements' answer, whatever the balance register holds.
    t.push_back({"tOstTMC",
                 27,
                 0,
                 {id(), integer0("id_tovar"), integer0("id_sklad"), integer0("num_part"), flt0("cena"),
                  integer0("NDSinSumma"), flt0("kolvo"), flt0("summa"), flt0("NDS_summa")}});
    t.back().key = kept::keyColumns();
    return t;
}

Index ix(const char* table, std::initializer_list<const char*> cols, bool unique = false) {
    Index i;
    i.table = QString::fromLatin1(table);
    for (const char* c : cols)
        i.columns << QString::fromLatin1(c);
    i.unique = unique;
    return i;
}

// The same with its last column ordered by case-folded text.
Index ixFolded(const char* table, std::initializer_list<const char*> cols) {
    Index i = ix(table, cols);
    i.folded << i.columns.last();
    return i;
}

std::vector<Index> buildIndexes() {
    std::vector<Index> v = {
        // Natural keys: one row per key, whatever two workstations do at once.
        ix("tParApl", {"ParKod"}, true),
        ix("tPart", {"NumPart"}, true),
        ix("tVidDoc", {"kod"}, true),
        ix("tBlockingSprDoc", {"kodTypeElementa", "kodTypeSprDoc", "id_sprdoc"}, true),
        ix("tDefOptions", {"Id_user", "Kod_Element"}, true),
        ix("tCena", {"Id_Tovar", "Id_TypeCen", "DateSet"}, true),

        // Registers: by writing document (unposting) and by goods, warehouse
        // and date (stock, batches, balances).
        ix("tRegDvigTMC", {"kod_vid_doc", "id_doc"}),
        ix("tRegDvigTMC", {"id_tovar", "id_sklad", "dt_record"}),
        // The day of the last movement, read before every guarded posting.
        ix("tRegDvigTMC", {"dt_record"}),
        ix("tRegDvigToROL", {"kod_vid_doc", "id_doc"}),
        // One row a batch of the kept balances; read by goods item and
        // warehouse, in batch order.
        ix("tOstPart", {"id_tovar", "id_sklad", "num_part", "cena", "NDSinSumma"}, true),
        ix("tOstTMC", {"id_tovar", "id_sklad", "num_part", "cena", "NDSinSumma"}, true),
        ix("tCommitMark", {"conn_key"}, true),
        // What moved of one goods item after a moment, in one warehouse or in
        // all: stock and batches at an earlier date are the kept balances
        // less these rows, and a later movement's check walks them back from
        // the balance. From this index alone, so that the cost follows how far
        // back a read looks, not the shop's age.
        ix("tRegDvigToROL",
           {"id_tovar", "dt_record", "id_sklad", "num_part", "cena", "NDSinSumma", "kolvo", "summa", "NDS_summa"}),
        // The sales register is read by its writing document (unposting) and
        // by the sales reports over a period, which read the table. An index
        // by goods would cost every sale line a page of its own at random in
        // the file, a quarter of what a posting writes, for the report of one
        // goods item alone.
        ix("tRegRealTov", {"kod_vid_doc", "id_doc"}),
        ix("tRegReservTov", {"id_doc"}),
        // Reserved, produced-item and settlement balances are sums of one
        // column over one element up to a moment: each index holds that
        // column, so the sum is read from the index alone.
        ix("tRegReservTov", {"id_tovar", "id_sklad", "dt_record", "kolvo"}),
        ix("tRegUslug", {"kod_vid_doc", "id_doc"}),
        ix("tRegUslug", {"id_tovar", "dt_record"}),
        ix("tRegDvigBabos", {"kod_vid_doc", "id_doc"}),
        ix("tRegDvigBabos", {"id_ka", "dt_record", "type_mhd", "summa"}),
        ix("tPRMRegDvigProd", {"kod_vid_doc", "id_doc"}),
        ix("tPRMRegDvigProd", {"id_produkt", "id_sklad", "dt_record"}),
        ix("tPRMRegDvigToROL", {"kod_vid_doc", "id_doc"}),
        ix("tPRMRegDvigToROL", {"id_produkt", "id_sklad", "dt_record", "kolvo"}),
        ix("tPRMRegRealProd", {"kod_vid_doc", "id_doc"}),
        ix("tPRMRegRealProd", {"id_produkt", "id_sklad", "dt_record"}),

        // Scratch tables, read by their request or selection code.
        ix("tOstTMP", {"kod"}),
        ix("tTmpSELECT", {"kod"}),

        // Reference books: group members, codes, lookups.
        // Lists of goods and counterparties come in name order, the whole book
        // or one group's members, straight from these indexes without a sort.
        ixFolded("tTovar", {"name"}),
        ixFolded("tTovar", {"ParentID", "name"}),
        ix("tTovar", {"kod"}),
        ix("tTovar", {"shtrich"}),
        ix("tTovar", {"artikul"}),
        ixFolded("tKontra", {"name"}),
        ixFolded("tKontra", {"ParentID", "name"}),
        ix("tKontra", {"kod"}),
        ix("tPRMDocSakTab", {"shtrich"}),
        ix("tPRMProdTab", {"id_product_bas"}),
        ix("tPRMDocSakMat", {"id_doc"}),
        ix("tPRMDocSakTZ", {"id_doc"}),
        ix("tZnPerAADoc", {"id_produkt"}),
        ix("tZnPerBBDoc", {"id_produkt"}),
        ix("tListActionUsers", {"dt_action"}),
        ix("tWorkUser", {"id_user"}),
        // A document of a file is stored once.
        ix("tImportDoc", {"file_hash", "kod_vid_doc", "id_doc_file"}, true),
    };
    // Document headers by date (journals) and number (numbering); lines and
    // working copies by their document.
    for (const char* h :
         {"tDocPrichod", "tDocPerem", "tDocSpisan", "tDocRaschod", "tDocReserv", "tDocVipBank", "tDocKasOrder",
          "tDocVzrPost", "tDocPP", "tDocVozwrat", "tDocSchet", "tPRMDocSakaz", "tDocSakPost", "tDocDisasPRM"}) {
        v.push_back(ix(h, {"dt_doc"}));
        v.push_back(ix(h, {"numdoc"}));
    }
    // Every posting first asks whether a posted document lies after its
    // moment, or one before it waits to be posted again: by these flags and
    // the date, from the index alone, so that the answer costs the same in a
    // shop's tenth year as in its first (by the date alone it walked every
    // document since the editing-ban day).
    for (const char* h : {"tDocPrichod", "tDocPerem", "tDocSpisan", "tDocRaschod", "tDocReserv", "tDocVipBank",
                          "tDocKasOrder", "tDocVzrPost", "tDocVozwrat", "tPRMDocSakaz", "tDocDisasPRM"})
        v.push_back(ix(h, {"fl_proved", "fl_actual", "dt_doc"}));
    for (const char* l :
         {"tTabPrichod", "tTabPerem", "tTabSpisanie", "tTabRaschod", "tTabReserv", "tTabVzrPost", "tTabVozwrat",
          "tTabSchet", "tPRMDocSakTab", "tTabSakPost", "tTabDisasPRM", "tTabPrichodTMP", "tTabPeremTMP",
          "tTabSpisanieTMP", "tTabRaschodTMP", "tTabReservTMP", "tTabVzrPostTMP", "tTabVozwratTMP", "tTabSchetTMP"})
        v.push_back(ix(l, {"id_doc"}));
    return v;
}

} // namespace

const std::vector<Table>& tables() {
    static const std::vector<Table> t = buildTables();
    return t;
}

const std::vector<Index>& indexes() {
    static const std::vector<Index> v = buildIndexes();
    return v;
}

const std::vector<Index>& supersededIndexes() {
    static const std::vector<Index> v = {
        ix("tRegReservTov", {"id_tovar", "id_sklad", "dt_record"}),
        ix("tRegDvigBabos", {"id_ka", "dt_record"}),
        ix("tPRMRegDvigToROL", {"id_produkt", "id_sklad", "dt_record"}),
        ix("tTovar", {"ParentID"}),
        ix("tKontra", {"ParentID"}),
        ix("tRegRealTov", {"id_tovar", "id_sklad", "dt_record"}),
        ix("tRegDvigToROL",
           {"id_tovar", "id_sklad", "num_part", "cena", "NDSinSumma", "dt_record", "kolvo", "summa", "NDS_summa"}),
    };
    return v;
}

} // namespace lv::db::schema
