/*
 * Checks how arrays of flags are packed into a number and back, and how the options of each user
 * are kept in tDefOptions. BoolArrayToBits and BitsToBoolArray are tested as inverses of each
 * other, with the first element in the highest used bit. The option cases write with SetDefOption
 * and read with GetDefOption, which gives the stored number as ID and, for codes that refer to an
 * element, the name from that element's own row.
 */
#include "core/services/Rights.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

TEST(BoolArrayToBits, FirstElementLandsInHighestUsedBit) {
    // Six flags use bits 5 to 0, so the first is worth 32 and the last 1, together 33. The highest
    // bit follows the length, which is why {true, false} below gives 2.
    EXPECT_EQ(BoolArrayToBits({true, false, false, false, false, true}), 33);
    EXPECT_EQ(BoolArrayToBits({}), 0);
    EXPECT_EQ(BoolArrayToBits(TBoolArray(16, true)), 0xFFFF);
    EXPECT_EQ(BoolArrayToBits({true, false}), 2);
}

TEST(BoolArrayToBits, DocumentRightsHaveTheirValues) {
    const int expected[right::Count] = {32, 16, 8, 4, 2, 1}; // create, read, edit, delete, post, unpost
    for (int r = 0; r < right::Count; ++r) {
        TBoolArray flags(right::Count, false);
        // One flag at a time pins the order: flag r is worth 1 << (5 - r). Swapping two rights
        // would change the meaning of numbers already stored.
        flags[r] = true;
        EXPECT_EQ(BoolArrayToBits(flags), expected[r]) << "right " << r;
    }
}

TEST(BitsToBoolArray, RoundTripsEverySixFlagSet) {
    for (int bits = 0; bits < 64; ++bits) {
        TBoolArray flags(6, false);
        BitsToBoolArray(static_cast<quint16>(bits), flags);
        EXPECT_EQ(BoolArrayToBits(flags), bits);
    }
    TBoolArray flags(6, false);
    // A round trip would also pass if both functions used the reverse order, so one value is
    // compared with a literal array.
    BitsToBoolArray(33, flags);
    EXPECT_EQ(flags, (TBoolArray{true, false, false, false, false, true}));
}

TEST(BitsToBoolArray, FillsTheArrayAtItsOwnLength) {
    TBoolArray three(3, true);
    // The low bits are 010 and bit 2 goes to the first element. The array starts all true, so both
    // false values must really be written.
    BitsToBoolArray(0b1111010, three); // only the low three bits count
    EXPECT_EQ(three, (TBoolArray{false, true, false}));
    TBoolArray none;
    BitsToBoolArray(0xFFFF, none);
    EXPECT_TRUE(none.empty());
}

class DefOptionTest : public test::DbTest {
protected:
    void SetUp() override {
        // The four ids differ, so an id looked up in the wrong table would not give the expected
        // name.
        db::exec("INSERT INTO tSklad (ID, kod, name) VALUES (5, 1, :n)", {{":n", QStringLiteral("Главный склад")}});
        db::exec("INSERT INTO tKontra (ID, kod, name) VALUES (6, 1, :n)", {{":n", QStringLiteral("ООО Ромашка")}});
        db::exec("INSERT INTO tProect (ID, name) VALUES (7, :n)", {{":n", QStringLiteral("Основной")}});
        db::exec("INSERT INTO tTypeCena (ID, name) VALUES (8, :n)", {{":n", QStringLiteral("Розничная")}});
    }
};

struct NamedCode {
    int code;
    int id;
    const char* table;
    const char* name;
};
constexpr NamedCode kNamedCodes[] = {
    {defopt::SkladPrichod, 5, "tSklad", "Главный склад"},   {defopt::SkladRaschod, 5, "tSklad", "Главный склад"},
    {defopt::KontraPrichod, 6, "tKontra", "ООО Ромашка"},   {defopt::ProectPrichod, 7, "tProect", "Основной"},
    {defopt::TypeCenaPrichod, 8, "tTypeCena", "Розничная"}, {defopt::TypeCenaRaschod, 8, "tTypeCena", "Розничная"},
    {defopt::KontraRaschod, 6, "tKontra", "ООО Ромашка"},   {defopt::ProectRaschod, 7, "tProect", "Основной"},
};

TEST_F(DefOptionTest, ElementCodesGiveIdAndNameUntilTheElementIsDeleted) {
    for (const NamedCode& nc : kNamedCodes) {
        SetDefOption(2, nc.code, nc.id);
        const TElementRef r = GetDefOption(2, nc.code);
        EXPECT_EQ(r.ID, nc.id) << "code " << nc.code;
        EXPECT_EQ(r.Name, QString::fromUtf8(nc.name)) << "code " << nc.code;
    }
    // The option rows stay while their elements go: GetDefOption must then give 0 and not the
    // stored id, which points to nothing.
    for (const char* table : {"tSklad", "tKontra", "tProect", "tTypeCena"})
        db::exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    for (const NamedCode& nc : kNamedCodes) {
        const TElementRef r = GetDefOption(2, nc.code);
        EXPECT_EQ(r.ID, 0) << "code " << nc.code;
        EXPECT_TRUE(r.Name.isEmpty()) << "code " << nc.code;
    }
}

TEST_F(DefOptionTest, MissingRowGivesZeroAndEmptyName) {
    for (int code = 1; code <= 18; ++code) {
        const TElementRef r = GetDefOption(2, code);
        EXPECT_EQ(r.ID, 0);
        EXPECT_TRUE(r.Name.isEmpty());
    }
}

TEST_F(DefOptionTest, FlagAndRightCodesGiveTheValueWithoutName) {
    EXPECT_EQ(GetDefOption(1, defopt::RightsPrichod).ID, 63); // the administrator has every right
    SetDefOption(2, defopt::RightsRaschod, 33);
    SetDefOption(2, defopt::NoFreeQuery, 1);
    EXPECT_EQ(GetDefOption(2, defopt::RightsRaschod).ID, 33);
    // 33 is a set of rights and not an id, so no table is searched for a name.
    EXPECT_TRUE(GetDefOption(2, defopt::RightsRaschod).Name.isEmpty());
    EXPECT_EQ(GetDefOption(2, defopt::NoFreeQuery).ID, 1);
    EXPECT_EQ(GetDefOption(1, defopt::NoFreeQuery).ID, 0); // other users keep theirs
}

TEST_F(DefOptionTest, SetDefOptionUpdatesTheOneRow) {
    SetDefOption(2, defopt::SkladRaschod, 5);
    SetDefOption(2, defopt::SkladRaschod, 0);
    // Storing 0 keeps the row and changes its value, so two calls leave a count of 1. With a
    // second row it would be open which value is read.
    EXPECT_EQ(test::rowCount("tDefOptions", "Id_user=2 AND Kod_Element=2"), 1);
    EXPECT_EQ(GetDefOption(2, defopt::SkladRaschod).ID, 0);
    SetDefOption(2, defopt::SkladRaschod, 5);
    EXPECT_EQ(GetDefOption(2, defopt::SkladRaschod).ID, 5);
}

TEST_F(DefOptionTest, LongNamesAreCutTo250) {
    db::exec("UPDATE tSklad SET name=:n WHERE ID=5", {{":n", QString(300, QChar(u'Я'))}});
    SetDefOption(2, defopt::SkladPrichod, 5);
    // Я takes two bytes in UTF-8, so 250 letters show that the cut counts characters.
    EXPECT_EQ(GetDefOption(2, defopt::SkladPrichod).Name, QString(250, QChar(u'Я')));
}

} // namespace
} // namespace lv
