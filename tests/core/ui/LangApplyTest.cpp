/*
 * Checks how a section of a language file is applied to a window, where keys are matched to object
 * names and change captions, hints, list items and properties. TestForm supplies the controls,
 * write() puts a file into a temporary folder, and ApplyToForm() reads it through TLangIni. The
 * cases run from a full section through a missing file or section to the program-wide gLangIni.
 * The last test reads the delivered file itself and requires its keys to parse.
 */
#include "core/ui/LangApply.h"

#include "core/util/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lv {
namespace {

// A window with one control of each kind the language file addresses.
struct TestForm : QWidget {
    // The window's object name selects the section and the controls' names select the keys, so
    // names set here must stay in step with kTestLanguage.
    TestForm() {
        setObjectName(QStringLiteral("frmTest"));
        setWindowTitle(QStringLiteral("Окно"));
        auto* lay = new QVBoxLayout(this);
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            lay->addWidget(w);
            return w;
        };
        btnSave = add(new QPushButton(QStringLiteral("Сохранить")), "btnSave");
        lblSklad = add(new QLabel(QStringLiteral("Склад")), "lblSklad");
        leSklad = add(new QLineEdit, "leSklad");
        // The buddy link is what sends the key leSklad to this label. edtName has no buddy, so its
        // key sets the edit's own text.
        lblSklad->setBuddy(leSklad);
        edtName = add(new QLineEdit, "edtName");
        cbMode = add(new QComboBox, "cbMode");
        cbMode->addItems({QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")});
        cbFilter = add(new QComboBox, "cbFilter");
        cbFilter->addItems({QStringLiteral("x"), QStringLiteral("y")});
        PageControl = add(new QTabWidget, "PageControl");
        TabSheet1 = new QWidget;
        TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
        auto* sheet2 = new QWidget;
        sheet2->setObjectName(QStringLiteral("TabSheet2"));
        PageControl->addTab(TabSheet1, QStringLiteral("Первая"));
        PageControl->addTab(sheet2, QStringLiteral("Вторая"));
        gbTotal = add(new QGroupBox(QStringLiteral("Всего")), "gbTotal");
        chkAll = add(new QCheckBox(QStringLiteral("все")), "chkAll");
        memo = add(new QPlainTextEdit, "memo");
        sld = add(new QSlider, "sld");
        sld->setRange(0, 100);
        // 10 differs from both sld=50 and sld.value=40 in the language file, so the final value
        // shows which key took effect.
        sld->setValue(10);
        N_File = new QAction(QStringLiteral("File"), this);
        N_File->setObjectName(QStringLiteral("N_File"));
    }
    QPushButton* btnSave;
    QLabel* lblSklad;
    QLineEdit* leSklad;
    QLineEdit* edtName;
    QComboBox* cbMode;
    QComboBox* cbFilter;
    QTabWidget* PageControl;
    QWidget* TabSheet1;
    QGroupBox* gbTotal;
    QCheckBox* chkAll;
    QPlainTextEdit* memo;
    QSlider* sld;
    QAction* N_File;
};

// A language file as translators write it: the older programs' code page,
// every kind of key, and lines that name nothing or point past a list.
const char* kTestLanguage = R"([frmOther]
Caption=Чужое окно
btnSave=Чужая кнопка

[frmTest]
Caption=Тестовое окно
btnSave=Записать
btnSave.Hint=Записать документ
leSklad=Склад получатель:
edtName=Молоко
edtName.MaxLength=5
cbMode.Items[1]=второй
cbMode.Items[9]=за пределами списка
cbMode.Items[-1]=перед списком
cbMode=2
cbFilter.Items="Все товары","Только с остатком",Услуги
PageControl=1
TabSheet1=Общие
gbTotal=Итого
chkAll=Все документы
chkAll.Checked=1
N_File=Файл
memo.Lines=первая,вторая
memo.Lines[1]=вторая строка
sld=50
sld.value=40
nosuch=ничего
nosuch.Caption=ничего
1bad=ничего
btnSave.Items[0]=ничего
Width=640
)";

class LangApply : public ::testing::Test {
protected:
    // The QFile destructor flushes and closes the file on return, so a test can read it straight
    // away.
    void write(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path() const { return m_dir.path() + QStringLiteral("/LngTest.ini"); }

    QTemporaryDir m_dir;
};

// Both sections hold Caption and btnSave, so a value taken from [frmOther] would show up as a
// wrong title or button text.
TEST_F(LangApply, RenamesCaptionsAndSetsPropertiesOfTheWindowsOwnSection) {
    // The literal is UTF-8 in the source, so it is converted first to make the reader decode the
    // single-byte code page.
    write(encodeCp1251(QString::fromUtf8(kTestLanguage)));
    TestForm f;
    ui::ApplyToForm(TLangIni(path()), &f);
    f.show();

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Тестовое окно"));
    EXPECT_EQ(f.width(), 640);
    EXPECT_EQ(f.btnSave->text(), QStringLiteral("Записать"));
    EXPECT_EQ(f.btnSave->toolTip(), QStringLiteral("Записать документ"));
    // The labelled edit gets its label, not its text.
    EXPECT_EQ(f.lblSklad->text(), QStringLiteral("Склад получатель:"));
    EXPECT_TRUE(f.leSklad->text().isEmpty());
    // The file gives the six letters "Молоко" and MaxLength=5, so the last letter is cut off.
    EXPECT_EQ(f.edtName->text(), QStringLiteral("Молок"));
    EXPECT_EQ(f.edtName->maxLength(), 5);
    // The list has indexes 0 to 2: Items[1] replaces an entry, while Items[9] and Items[-1] must
    // neither add one nor fail.
    EXPECT_EQ(f.cbMode->count(), 3);
    EXPECT_EQ(f.cbMode->itemText(0), QStringLiteral("один"));
    EXPECT_EQ(f.cbMode->itemText(1), QStringLiteral("второй"));
    EXPECT_EQ(f.cbMode->currentIndex(), 2);
    // Items without an index replaces the whole list: x and y give way to three entries, quoted or
    // not.
    EXPECT_EQ(f.cbFilter->count(), 3);
    EXPECT_EQ(f.cbFilter->itemText(0), QStringLiteral("Все товары"));
    EXPECT_EQ(f.cbFilter->itemText(2), QStringLiteral("Услуги"));
    EXPECT_EQ(f.PageControl->currentIndex(), 1);
    EXPECT_EQ(f.PageControl->tabText(0), QStringLiteral("Общие"));
    EXPECT_EQ(f.gbTotal->title(), QStringLiteral("Итого"));
    EXPECT_EQ(f.chkAll->text(), QStringLiteral("Все документы"));
    EXPECT_TRUE(f.chkAll->isChecked());
    EXPECT_EQ(f.N_File->text(), QStringLiteral("Файл"));
    // Lines=первая,вторая fills two lines, then Lines[1] replaces the second, so the result
    // depends on the keys being applied in file order.
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("первая\nвторая строка"));
    // A slider has no default text: only the dotted form reaches it.
    EXPECT_EQ(f.sld->value(), 40);
}

TEST_F(LangApply, MissingFileOrSectionChangesNothing) {
    TestForm f;
    // Nothing has been written yet, so this call meets a missing file; the next one meets a file
    // without [frmTest].
    ui::ApplyToForm(TLangIni(path()), &f);
    write("[frmOther]\nCaption=x\n");
    ui::ApplyToForm(TLangIni(path()), &f);
    ui::ApplyToForm(TLangIni(path()), nullptr);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Окно"));
    EXPECT_EQ(f.btnSave->text(), QStringLiteral("Сохранить"));
}

TEST_F(LangApply, ProgramLanguageFileAppliesWhenSet) {
    write("[frmTest]\nbtnSave=OK\n");
    TestForm f;
    gLangIni.reset();
    ui::applyLanguage(&f);
    EXPECT_EQ(f.btnSave->text(), QStringLiteral("Сохранить"));
    gLangIni = std::make_unique<TLangIni>(path());
    ui::applyLanguage(&f);
    // gLangIni outlives the test, so it is cleared before the check to keep later tests from using
    // this temporary file.
    gLangIni.reset();
    EXPECT_EQ(f.btnSave->text(), QStringLiteral("OK"));
}

// The language file delivered beside the programs names real windows and
// holds only keys the windows understand.
TEST(DeliveredLanguageFile, IsInTheProgramFolderAndWellFormed) {
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/LngRUS.ini");
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    IniFile ini(file);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("HeardForm")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("frmKassa")));
    // This tests only the form of a key; a key naming a control that no window has would still
    // pass.
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section))
            EXPECT_NE(parseLangKey(key).kind, LangKey::Kind::Skip) << section.toStdString() << "/" << key.toStdString();

    // An empty window with the right object name is enough, since Caption needs no child control.
    QMainWindow main;
    main.setObjectName(QStringLiteral("HeardForm"));
    ui::ApplyToForm(TLangIni(file), &main);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Lorvane - учет торгового предприятия"));
}

} // namespace
} // namespace lv
