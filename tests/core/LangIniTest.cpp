/*
 * Checks the three parts of interface translation: splitting a key into component, property and
 * list index, splitting a comma-separated list into items, and finding and reading a language
 * file. The first two are tables of texts run through one parser each. The last writes a small
 * file to a temporary folder and reads a section back through it.
 */
#include "core/lang/LangIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lv {
namespace {

TEST(LangKey, KindsOfKeys) {
    struct Case {
        const char* key;
        LangKey::Kind kind;
        const char* component;
        const char* property;
        int index;
    };
    using K = LangKey::Kind;
    // A component name starts with a Latin letter or underscore, and at most one dot may follow
    // it. "cbMode.Items[2]" gives cbMode, Items and 2; -1 stands for no index. A bare word such as
    // Caption is a Name whatever it refers to. Malformed keys are classed as Skip and raise no
    // error.
    const Case cases[] = {
        {"btnSave", K::Name, "btnSave", "", -1},
        {"Caption", K::Name, "Caption", "", -1},
        {"btnSave.Hint", K::Property, "btnSave", "Hint", -1},
        {"cbMode.Items[2]", K::ListLine, "cbMode", "Items", 2},
        {"cbMode.Items[x]", K::Skip, "", "", -1},
        {"cbMode.Items]2[", K::Skip, "", "", -1},
        {"cbMode.[2]", K::Skip, "", "", -1},
        {"1btn", K::Skip, "", "", -1},
        {"кнопка", K::Skip, "", "", -1},
        {"btn Save", K::Skip, "", "", -1},
        {"a.b.c", K::Skip, "", "", -1},
        {".Caption", K::Skip, "", "", -1},
        {"_x1", K::Name, "_x1", "", -1},
    };
    for (const Case& c : cases) {
        const LangKey k = parseLangKey(QString::fromUtf8(c.key));
        EXPECT_EQ(k.kind, c.kind) << c.key;
        // The other fields are compared only for a key that was accepted with the right kind; for
        // Skip the kind is all that counts.
        if (k.kind == c.kind && c.kind != K::Skip) {
            EXPECT_EQ(k.component, QString::fromUtf8(c.component)) << c.key;
            EXPECT_EQ(k.property, QString::fromUtf8(c.property)) << c.key;
            EXPECT_EQ(k.index, c.index) << c.key;
        }
    }
}

TEST(LangCommaText, SplitsLikeTheOriginalLists) {
    // Unquoted spaces separate items just as commas do, so a phrase must be quoted to stay whole,
    // and a doubled quote inside quotes stands for one. A leading or trailing comma adds an empty
    // item, but an empty text gives no items.
    const std::pair<const char*, QStringList> cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"  a , b ", {"a", "b"}},
        {"Все товары,С остатком", {"Все", "товары", "С", "остатком"}},
        {"\"Все товары\",\"С остатком\"", {"Все товары", "С остатком"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"", {}},
    };
    for (const auto& [text, items] : cases)
        EXPECT_EQ(commaTextToList(QString::fromUtf8(text)), items) << text;
}

TEST(LangFile, SectionInFileOrderAndFallbackName) {
    QTemporaryDir dir;
    const QString pathApl = dir.path() + QLatin1Char('/');
    QFile f(pathApl + QStringLiteral("LngENG.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[frmA]\nbtnSave=Save\nCaption=Title\n[frmB]\nx=1\n");
    // Closing flushes the text to disk before the reader below opens the same path.
    f.close();

    EXPECT_EQ(languageFilePath(pathApl, QStringLiteral("LngENG.ini")), pathApl + QStringLiteral("LngENG.ini"));
    // The fallback path is returned although no LngRUS.ini exists in this folder, so a caller
    // cannot take the result as proof of a file.
    EXPECT_EQ(languageFilePath(pathApl, QStringLiteral("LngXXX.ini")), pathApl + QStringLiteral("LngRUS.ini"));
    EXPECT_EQ(languageFilePath(pathApl, QString()), pathApl + QStringLiteral("LngRUS.ini"));

    TLangIni lang(pathApl + QStringLiteral("LngENG.ini"));
    const auto s = lang.section(QStringLiteral("FRMA"));
    // An assertion that stops the test, because the next lines index both entries. Bytewise
    // sorting would put Caption before btnSave, so their order shows that the file's own order is
    // kept.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], std::make_pair(QStringLiteral("btnSave"), QStringLiteral("Save")));
    EXPECT_EQ(s[1], std::make_pair(QStringLiteral("Caption"), QStringLiteral("Title")));
    // A missing file gives an empty section and no error.
    EXPECT_TRUE(TLangIni(pathApl + QStringLiteral("missing.ini")).section(QStringLiteral("frmA")).empty());
}

} // namespace
} // namespace lv
