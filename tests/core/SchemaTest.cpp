// The delivered database against the tables and columns the programs read
// and write. The list below is written from the data model independently of
// the schema code, so a typo or a wrong type in either shows up here.
#include "core/db/Schema.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/util/Password.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;

namespace {

// I integer, R floating point, T text (dates included).
const char* kExpected[] = {
    "tParApl: ParKod I, snachInt I, snachDT T, snachStr T",
    "tDefOptions: ID I, Id_user I, Kod_Element I, Id_def_Element I",
    "tBlockingSprDoc: ID I, kodTypeElementa I, kodTypeSprDoc I, id_sprdoc I",
    "tListActionUsers: ID I, dt_action T, id_user I, kod_action I, ActionStr T, kod_INT I, kod_STR T",
    "tWorkUser: ID I, id_user I, HostName T, DeviceNUM T, date_start T",
    "tVidDoc: kod I, name T",
    "tUser: ID I, name T, passw T, uroven I, koment T",
    "tMyMessage: ID I, date_create T, user_create I, date_work T, user_close I, mini_txt T, data_txt T, count_day I, "
    "font_name T, font_size I, font_color I, font_bold I, font_ital I, font_undr I, font_sout I",
    "tTmpSELECT: ID I, kod I, id_element I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, vid_tov I, DopFields R",
    "tOstTMP: ID I, kod I, num_part I, id_sklad I, id_tovar I, kolvo R, cena R, summa R, NDS_summa R, NDSinSumma I",
    "tOstBABTMP: ID I",
    "tStrFQ: ID I, name T, WorkStr T",
    "tCommitMark: ID I, conn_key I, mark I, marked_at I",
    "tParFQ: ID I, id_str I, name T, koment T, TypePar I, SnachPar T",
    "tListCeniks: ID I, id_tovar I, vid_tov I, kolvo I, cena R",
    "tGroupTovar: ID I, typefields I, Parent1 I, Parent2 I, Parent3 I, Parent4 I, kod I, name T, koment T",
    "tGroupKontra: ID I, typefields I, Parent1 I, Parent2 I, Parent3 I, Parent4 I, kod I, name T, koment T",
    "tTovar: ID I, typefields I, ParentID I, kod I, artikul T, shtrich T, name T, vid_nom I, id_bas_ei I, id_osn_ei I, "
    "koef_ei R, ndsStavka R, koment T, prorisv T, note_work T, psNum T, sklMesto T, kasOtdel I, id_sv1 I, id_sv2 I, "
    "id_sv3 I, name_sv1 T, name_sv2 T, name_sv3 T, FlagSklad I, fCena T, roundCena I, groupIDpA I, groupIDpB I, "
    "CenaDopUSL T, CalcIDTC I, Sebestoimost R, Param_1 T, Param_2 T, Param_3 T, en_price I, no_skidka I, min_ost R, "
    "id_sezon I, no_auto_sakaz I",
    "tSVTovar: ID I, num_sv I, name T",
    "tOKEI: ID I, kod I, name T, fulname T",
    "tSklad: ID I, kod I, name T, zavsklad T, ModeNalog I, koment T",
    "tProect: ID I, name T, koment T",
    "tKontra: ID I, typefields I, ParentID I, kod I, name T, fulName T, id_rs I, INN T, KPP T, adres T, koment T, "
    "phone T, RealADR T",
    "tTypeCena: ID I, name T, ndsVSumme I",
    "tCena: ID I, Id_Tovar I, Id_TypeCen I, DateSet T, Cena R",
    "tBank: ID I, name T, adres T, bik T, kor_scet T",
    "tBankRS: ID I, name T, scet T, id_bank I, id_bank_kor I, rekv_plat T, id_ka I",
    "tKassa: ID I, numkassa T, name T, koment T",
    "tValuta: ID I, Kod I, wNameKurc T, wSokrKopName T, wRod I, wIP T, wRP T, wMC T, wKopIP T, wKopRP T, wKopMC T, "
    "engName T",
    "tSezon: ID I, name T, koment T",
    "tSezonList: ID I, id_sezon I, num_mount I",
    "tDiskont: ID I, NumCard T, idKA I, Procent R, Koment T, dt_card T, sum_start R, napominanie I",
    "tDiskontParam: ID I, summa R, skidka R",
    "tDocPrichod: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_proect I, koment T, id_user_creater I, id_user I, "
    "fl_proved I, fl_actual I, summadoc R, ndsSummaDoc R, id_typeCena I, ndsInSumma I, id_kontra I, id_sklad I, "
    "nomvhoddoc T, datavhoddoc T, SumOplata R, NumPart I, id_kassa I",
    "tDocPerem: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_proect I, koment T, id_user_creater I, id_user I, "
    "fl_proved I, fl_actual I, id_sklad_Out I, id_sklad_In I, summa_nul R, kontra_nul T",
    "tDocSpisan: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_sklad I, summa_nul R, kontra_nul T, fl_proved I, "
    "fl_actual I",
    "tDocRaschod: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_proect I, koment T, id_user_creater I, id_user I, "
    "fl_proved I, fl_actual I, summadoc R, ndsSummaDoc R, id_typeCena I, ndsInSumma I, id_kontra I, id_sklad I, "
    "id_DocOsn I, NumDiskCard T, ProcentSk R, SummSk R, SumOplata R, id_kassa I, KA_DiskCard T, typeDocOsn I, "
    "id_sklad_gp I, NumDocSF T, DateDocSF T, OsnovREAL T, ModeSF I, PrDOC T",
    "tDocReserv: ID I, numdoc I, dt_doc T, summadoc R, ndsSummaDoc R, id_typeCena I, ndsInSumma I, id_kontra I, "
    "id_sklad I, id_DocReal I, dt_Rascheta T, fl_proved I, fl_actual I",
    "tDocVipBank: ID I, numdoc I, dt_doc T, summadoc R, typeDoc I, id_kontra I, id_proect I, fl_proved I, fl_actual I",
    "tDocKasOrder: ID I, numdoc I, dt_doc T, summadoc R, typeDoc I, id_kontra I, id_kassa I, istpol T, osnov T, "
    "prilog T, document T, fl_proved I, fl_actual I",
    "tDocVzrPost: ID I, numdoc I, dt_doc T, summadoc R, ndsSummaDoc R, id_typeCena I, ndsInSumma I, id_kontra I, "
    "id_sklad I, id_DocOsn I, SumOplata R, id_kassa I, fl_proved I, fl_actual I",
    "tDocPP: ID I, numdoc I, dt_doc T, summadoc R, sumPropis T, id_kontra I, id_rs_firma I, id_rs_ka I, vid_plat I, "
    "naznachenie T, kod_8 T, kod_10 T, kod_13 T, kod_16 T, kod_18 T, kod_19 T, kod_20 T, kod_21 T, kod_22 T, "
    "kod_23 T, kod_101 T, kod_104 T, kod_105 T, kod_106 T, kod_107 T, kod_108 T, kod_109 T, kod_110 T, "
    "NoDuoPopis I, dt_post_bank T, dt_spis_bank T, nds_procent T",
    "tDocVozwrat: ID I, numdoc I, dt_doc T, summadoc R, ndsSummaDoc R, kod_vid_doc I, id_kontra I, id_sklad I, "
    "id_proect I, koment T, id_user_creater I, id_user I, fl_proved I, fl_actual I, id_typeCena I, ndsInSumma I, "
    "id_kassa I, SumOplata R, id_doc_real I, dt_doc_real T",
    "tDocSchet: ID I, numdoc I, dt_doc T, summadoc R, ndsSummaDoc R, kod_vid_doc I, id_kontra I, id_sklad I, "
    "id_proect I, koment T, id_user_creater I, id_user I, fl_proved I, fl_actual I, id_typeCena I, NDSinSumma I, "
    "typeDocOsn I, id_DocOsn I",
    "tPRMDocSakaz: ID I, numdoc I, dt_doc T, summadoc R, kod_vid_doc I, id_sklad I, id_sklad_gp I, id_proect I, "
    "koment T, id_user_creater I, id_user I, fl_proved I, fl_actual I, id_ka I, pometka T, predoplata R, state I, "
    "skidka R",
    "tDocSakPost: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_kontra I, id_proect I, koment T, id_user_creater I, "
    "id_user I, fl_proved I, fl_actual I",
    "tDocDisasPRM: ID I, numdoc I, dt_doc T, kod_vid_doc I, id_proect I, koment T, id_user_creater I, id_user I, "
    "fl_proved I, fl_actual I",
    "tTabPrichod: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R",
    "tTabPerem: ID I, id_doc I, id_tovar I, kolvo R",
    "tTabSpisanie: ID I, id_doc I, id_tovar I, kolvo R",
    "tTabRaschod: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, vid_tov I, sum_skd R",
    "tTabReserv: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R",
    "tTabVzrPost: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R",
    "tTabVozwrat: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, vid_tov I",
    "tTabSchet: ID I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, vid_tov I",
    "tPRMDocSakTab: ID I, id_doc I, id_product_bas I, name_prod T, kolvo R, cena R, summa R, fl_auto I, "
    "str_dop_info T, id_type_cena I, shtrich T",
    "tTabSakPost: ID I, id_doc I, id_tovar I, id_okei I, kolvo R",
    "tTabDisasPRM: ID I, id_doc I, id_prod I, kolvo R",
    "tTabPrichodTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I, cenaR R",
    "tTabPeremTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, Modific I",
    "tTabSpisanieTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, Modific I",
    "tTabRaschodTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I, vid_tov I, sum_skd R",
    "tTabReservTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I",
    "tTabVzrPostTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I",
    "tTabVozwratTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I, vid_tov I",
    "tTabSchetTMP: ID I, ID_Str_tab I, id_doc I, id_tovar I, kolvo R, cena R, summa R, ndsStavka R, ndsSumma R, "
    "Modific I, vid_tov I",
    "tPart: NumPart I, DatePart T, id_ka I",
    "tPRMProdTab: ID I, id_product_bas I, numPP I, id_tovar I, bukva T, kolvoSTR T, tochnost I",
    "tPRMGroupA: ID I, name T",
    "tPRMperemA: ID I, id_group I, name T, bukva T",
    "tPRMGroupB: ID I, name T",
    "tPRMNameBB: ID I, id_group I, name T",
    "tPRMVarSelect: ID I, id_group I, id_Name I, name T",
    "tPRMperemBB: ID I, id_group I, id_Name I, name T, bukva T",
    "tPRMVarZnachB: ID I, id_group I, id_Name I, id_VarSel I, id_perem I, znach_perem T",
    "tPRMDocSakMat: ID I, id_doc I, id_product I, id_tovar I, kolvo R, type_calc I",
    "tPRMDocSakTZ: ID I, id_doc I, id_product I, id_mat_old I, id_mat_new I",
    "tZnPerAADoc: ID I, id_produkt I, id_perem I, znach R",
    "tZnPerBBDoc: ID I, id_produkt I, id_NameBB I, id_VarSelect I",
    "t_PIn1DUTabZnach: id_tab I, znach_right R, rezult R",
    "tRegDvigTMC: ID I, dt_record T, num_part I, id_sklad I, id_tovar I, kod_vid_doc I, id_doc I, kolvo R, cena R, "
    "summa R, NDS_summa R, NDSinSumma I",
    "tRegDvigToROL: ID I, dt_record T, num_part I, id_sklad I, id_tovar I, kod_vid_doc I, id_doc I, kolvo R, cena R, "
    "summa R, NDS_summa R, NDSinSumma I",
    "tPRMRegDvigProd: ID I, dt_record T, id_sklad I, id_produkt I, kod_vid_doc I, id_doc I, kolvo R, cena R, "
    "summa R, NDS_summa R, NDSinSumma I",
    "tPRMRegDvigToROL: ID I, dt_record T, id_sklad I, id_produkt I, kod_vid_doc I, id_doc I, kolvo R, cena R, "
    "summa R, NDS_summa R, NDSinSumma I",
    "tRegRealTov: ID I, dt_record T, id_doc I, id_KA I, num_part I, id_sklad I, id_tovar I, kolvo R, cena_P R, "
    "NDS_summa_P R, NDSinSumma_P I, cena_R R, NDS_summa_R R, NDSinSumma_R I, kod_vid_doc I",
    "tPRMRegRealProd: ID I, dt_record T, id_doc I, id_KA I, id_sklad I, id_produkt I, kolvo R, cena_sebest R, "
    "cena_realiz R, NDS_summa_R R, NDSinSumma_R I, kod_vid_doc I",
    "tRegReservTov: ID I, dt_record T, id_doc I, id_KA I, id_sklad I, id_tovar I, kolvo R, cena_R R, NDS_summa_R R, "
    "NDSinSumma_R I",
    "tRegUslug: ID I, dt_record T, kod_vid_doc I, id_doc I, id_KA I, id_tovar I, kolvo R, cena R, NDS_summa R, "
    "NDSinSumma I, id_Proect I",
    "tRegDvigBabos: ID I, dt_record T, type_mhd I, id_ka I, kod_vid_doc I, id_doc I, summa R, id_user_doc I, "
    "id_proj_doc I",
};

// SQLite's affinity rules applied to a declared type.
char affinity(const QString& declared) {
    // The rules look for parts of the declared name, so they also fit what a server reports:
    // bigint holds INT, character varying holds CHAR and double precision holds DOUB. The name is
    // put in upper case first because contains is case sensitive and a server gives its type names
    // in lower case.
    const QString t = declared.toUpper();
    // INT must be tested first, as SQLite does, because a name can match more than one rule:
    // FLOATING POINT ends in INT and so gives I, although it also holds FLOA.
    if (t.contains(QLatin1String("INT")))
        return 'I';
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return 'T';
    // FLOA covers FLOAT and DOUB covers DOUBLE as well as DOUBLE PRECISION, so lengths or further
    // words in the declaration don't matter.
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return 'R';
    // A type that no rule matches, such as numeric or timestamp without time zone, ends here.
    // kExpected uses just I, R and T, so a column of such a type fails the comparison and can't
    // pass for a similar one.
    return 'N';
}

} // namespace

TEST(Schema, EveryTableAndColumnExistsWithItsAffinity) {
    // The object is not used by name, but nothing below opens a database, so the queries rely on
    // what it sets up. It has to come first and live until the end of the test.
    test::TestProgramFolder folder;
    const QStringList tables = db::tableNames();
    // The check runs in one direction: whatever is listed must exist with its type, while a table
    // or column that is in the database but not in the list goes unnoticed. A new column is
    // therefore covered once it is added to kExpected.
    for (const char* line : kExpected) {
        const QString entry = QString::fromUtf8(line);
        // The entry "tSVTovar: ID I, num_sv I, name T" is cut at its colon: section 0 gives the
        // table and the rest gives the columns.
        const QString table = entry.section(QLatin1Char(':'), 0, 0);
        SCOPED_TRACE(table.toStdString());
        // A missing table ends the whole test, as there would be no columns to compare. A wrong
        // type further down is an EXPECT, so one run reports all the wrong types it meets. The
        // comparison here is case sensitive, unlike that of the column names.
        ASSERT_TRUE(tables.contains(table));
        // Maps each column's name to the letter of its declared type and starts empty for every
        // table. The names are kept in lower case because a server folds unquoted names that way,
        // while SQLite keeps the spelling of CREATE TABLE.
        QHash<QString, char> actual;
        db::Query q(
            test::onServer()
                ? QStringLiteral("SELECT column_name AS name, data_type AS type FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = lower('%1')")
                      .arg(table)
                : QStringLiteral("PRAGMA table_info(%1)").arg(table));
        q.exec();
        while (q.next())
            actual.insert(q.toString(QStringLiteral("name")).toLower(), affinity(q.toString(QStringLiteral("type"))));
        // Splitting at the commas leaves a blank in front of each part, as in " num_sv I". Without
        // trimmed, section 0 at a blank would be the empty text before it and the name would end
        // up in section 1.
        for (const QString& col : entry.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = col.trimmed().section(QLatin1Char(' '), 0, 0);
            // at(0) needs a letter to be there, so every column in kExpected must be written as a
            // name, one blank and a type. With two blanks between them section 1 would be empty.
            const char want = col.trimmed().section(QLatin1Char(' '), 1, 1).at(0).toLatin1();
            // Asked before the type is compared: for an absent key value() gives a zero char,
            // which would be reported as a wrong type and not as a missing column.
            ASSERT_TRUE(actual.contains(name.toLower())) << table.toStdString() << "." << name.toStdString();
            EXPECT_EQ(actual.value(name.toLower()), want) << table.toStdString() << "." << name.toStdString();
        }
    }
}

// Every real column of the programs' tables refuses, whoever writes it, an
// infinity, a not-a-number, a text and a number beyond any sum; the programs'
// own numbers pass.
TEST(Schema, EveryRealColumnRefusesWhatNoNumberMayBe) {
    test::TestProgramFolder folder;
    // The helper returns the columns that accepted a forbidden value. Comparing its list with an
    // empty one, and not just testing isEmpty, makes a failure print their names.
    EXPECT_EQ(test::columnsTakingWhatNoNumberMayBe(db::current()), QStringList{});
    // The other side of the rule: ordinary numbers must still go in. A large price with a fraction
    // is bound as a double, -1e12 stands in the statement's text, and NULL shows that a column may
    // stay without a number. The limit therefore has to leave room for 1e12 in size, below zero
    // too.
    db::exec(QStringLiteral("INSERT INTO tCena (cena) VALUES (:p)"), {{":p", 999999999999.99}});
    db::exec(QStringLiteral("INSERT INTO tCena (cena) VALUES (-1e12)"));
    db::exec(QStringLiteral("INSERT INTO tCena (cena) VALUES (NULL)"));
    // tCena has no rows in the delivered database, so the count is exactly that of the three
    // inserts above.
    EXPECT_EQ(test::rowCount(QStringLiteral("tCena")), 3);
}

TEST(Schema, ColumnsDroppedByOldStructuresAreGone) {
    test::TestProgramFolder folder;
    // The comparison with kExpected passes over columns it doesn't list, so a column that must be
    // absent needs a check of its own. The same goes for the tables at the end of this test.
    EXPECT_FALSE(db::columnNames(QStringLiteral("tDocSchet")).contains(QStringLiteral("id_DocReal")));
    EXPECT_FALSE(db::columnNames(QStringLiteral("tWorkUser")).contains(QStringLiteral("info")));
    // These four names are still in use in tRegRealTov; it is tRegReservTov that must not have
    // them. The two registers are alike in their other columns, which makes it easy to copy one
    // definition to the other by mistake.
    for (const char* c : {"num_part", "cena_P", "NDS_summa_P", "NDSinSumma_P"})
        EXPECT_FALSE(db::columnNames(QStringLiteral("tRegReservTov")).contains(QString::fromLatin1(c)));
    const QStringList tables = db::tableNames();
    for (const char* t : {"tRegOstSkl", "tRegOstBabos", "tPRMZnPerDocAA", "tMessageSys"})
        EXPECT_FALSE(tables.contains(QString::fromLatin1(t))) << t;
}

TEST(Schema, DeliveredDatabaseHasTheSeedRows) {
    test::TestProgramFolder folder;
    // The version is an ordinary parameter row in the database and a constant in the schema code.
    // The two have to go up together, or a freshly delivered database would not count as current.
    EXPECT_EQ(GetParApl(par::DbVersion).toInt(), db::schema::kVersion);
    // The count catches a kind added or lost, and the two names below catch codes that have
    // shifted against their names. Documents keep the code alone, in kod_vid_doc, so a shifted
    // code would turn existing documents into another kind.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tVidDoc")).toInt(), 14);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=4")).toString(),
              QStringLiteral("Реализация ТМЦ"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=14")).toString(),
              QStringLiteral("Разборка изделия"));

    // Without ORDER BY a database may give the rows in whatever order it likes, and the comparison
    // of the whole list below depends on the order.
    db::Query v(QStringLiteral("SELECT Kod, wIP, wMC, wKopRP, wRod, engName FROM tValuta ORDER BY Kod"));
    v.exec();
    QStringList currencies;
    // Each row becomes one text of six parts in the order of the SELECT, so a single comparison
    // shows a missing, extra or changed currency. The three word forms go into one arg call, which
    // fills their places together, so a % in one of them can't be taken for the place of another.
    while (v.next())
        currencies << QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(v.value(0).toInt())
                          .arg(v.value(1).toString(), v.value(2).toString(), v.value(3).toString())
                          .arg(v.value(4).toInt())
                          .arg(v.value(5).toString());
    // Code 0 is the rouble, the same code that LoadCurrency falls back to when the chosen currency
    // has no row. The euro has one word in both wIP and wMC because it does not change its form.
    EXPECT_EQ(currencies, (QStringList{QStringLiteral("0 рубль рублей копейки 0 RUR"),
                                       QStringLiteral("1 доллар долларов цента 0 USD"),
                                       QStringLiteral("2 евро евро цента 2 EUE")}));

    // There is no WHERE on purpose: the query reads the whole table, so the row checked here must
    // also be the sole one.
    db::Query u(QStringLiteral("SELECT ID, name, passw, uroven, koment FROM tUser"));
    u.exec();
    // An ASSERT, since without a row the reads below would have nothing to read from.
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.toInt(QStringLiteral("ID")), 1);
    EXPECT_EQ(u.toString(QStringLiteral("name")), QStringLiteral("Admin"));
    EXPECT_EQ(u.toInt(QStringLiteral("uroven")), 0);
    EXPECT_EQ(u.toString(QStringLiteral("koment")), QStringLiteral("Администратор"));
    // The password is stored hashed, never as text.
    EXPECT_NE(u.toString(QStringLiteral("passw")), QString());
    EXPECT_TRUE(verifyPassword(u.toString(QStringLiteral("passw")), QString()));
    EXPECT_FALSE(verifyPassword(u.toString(QStringLiteral("passw")), QStringLiteral("admin")));
    // A second row would mean that the database is delivered with a further user besides the
    // administrator.
    EXPECT_FALSE(u.next());

    // All six rights of every document set and of the reports.
    for (int code : {10, 11, 12, 14, 18})
        EXPECT_EQ(
            db::scalar(
                QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE Id_user=1 AND Kod_Element=%1").arg(code))
                .toInt(),
            63)
            << code;
    // numkassa is a text column, so the number of the till is compared as the text 1. The row is
    // looked up by ID, which pins its ID as well as its number.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT numkassa FROM tKassa WHERE ID=1")).toString(), QStringLiteral("1"));
}

TEST(Schema, NaturalKeysAreUnique) {
    test::TestProgramFolder folder;
    // Each twin repeats the key of its first insert. In tPart, tParApl, tDefOptions and tVidDoc
    // the twin differs in another column, which shows that the key alone is unique and not just
    // the whole row: for tDefOptions it is the user with the element code, whatever value is
    // stored. The twin for tBlockingSprDoc repeats all three of its values, so the same lock can't
    // be entered twice.
    struct Case {
        // Has to succeed, so its key must be free in the delivered database. That is why tVidDoc
        // uses 15, just above the seeded kinds, and tDefOptions uses user 5 and not the seeded
        // user 1. Seeding one of these keys later would break this insert and not the twin.
        const char* first;
        const char* twin;
    } cases[] = {
        {"INSERT INTO tPart (NumPart, id_ka) VALUES (7, 1)", "INSERT INTO tPart (NumPart, id_ka) VALUES (7, 2)"},
        {"INSERT INTO tParApl (ParKod, snachInt) VALUES (19, 1)",
         "INSERT INTO tParApl (ParKod, snachInt) VALUES (19, 0)"},
        {"INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, id_sprdoc) VALUES (0, 4, 9)",
         "INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, id_sprdoc) VALUES (0, 4, 9)"},
        {"INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (5, 1, 3)",
         "INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (5, 1, 4)"},
        {"INSERT INTO tVidDoc (kod, name) VALUES (15, 'a')", "INSERT INTO tVidDoc (kod, name) VALUES (15, 'b')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Not wrapped in an EXPECT: if this insert is refused, the exception ends the test. That
        // keeps a misspelt table or column from passing as a refused twin, because the twin names
        // the same ones.
        db::exec(QString::fromUtf8(c.first));
        // The refusal has to come from the database itself, since the statement goes through
        // db::exec as plain SQL with no check in the program before it. Code that looks for a row
        // and then inserts it can therefore not leave two rows when two programs do so at the same
        // moment.
        EXPECT_THROW(db::exec(QString::fromUtf8(c.twin)), db::DbError);
    }
}
