// Fields described once: loaded, cleared, checked, written, locked, watched.
#include "platform/FieldSet.h"
#include "platform/DateEdit.h"
#include "platform/RadioGroup.h"
#include "tests/fixtures/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::ui;

namespace {

// One control of each kind bound to a column, with the rules chained onto add(): required, number,
// default, not lockable, not written. The tests differ only in what they do to this form.
struct Form {
    QWidget w;
    QLineEdit* kod = new QLineEdit(&w);
    QLineEdit* name = new QLineEdit(&w);
    QLineEdit* price = new QLineEdit(&w);
    QPlainTextEdit* note = new QPlainTextEdit(&w);
    QComboBox* vat = new QComboBox(&w);
    QCheckBox* active = new QCheckBox(&w);
    RadioGroup* mode = new RadioGroup("rgMode", "Режим", {"Первый", "Второй"}, &w);
    DateEdit* date = new DateEdit("dtDate", &w);
    QLineEdit* shown = new QLineEdit(&w);
    // Declared after w, so it is destroyed first, while the controls it was given still exist.
    FieldSet fields;
    int edits = 0;

    Form() {
        vat->addItems({"Без НДС", "10%", "20%"});
        fields.add(kod, "kod").required().wholeNumber();
        fields.add(name, "name").required();
        fields.add(price, "cena").number();
        fields.add(note, "note_work");
        // The default is an item index: 2 selects "20%".
        fields.add(vat, "id_nds").defaultValue(2);
        fields.add(active, "fl_active");
        fields.add(mode, "ModeNalog").lockable(false);
        fields.add(date, "dt_doc");
        fields.add(shown, "NameKA").notWritten();
        // Connected after all the fields are added, so the setup above is not counted as edits.
        QObject::connect(&fields, &FieldSet::edited, [this] { ++edits; });
    }
    // Looks the column up in what would be saved. The name must match in its exact letter case
    // here, while FieldSet::find ignores case.
    QVariant written(const char* column) const {
        for (const auto& [c, v] : fields.values())
            if (c == QLatin1String(column))
                return v;
        return QVariant(QMetaType::fromType<int>()) /* not written */;
    }
};

// Builds a record such as a query would return. Each field takes its type from its value, so whole
// numbers, fractions and strings keep their own types in one row.
QSqlRecord row(std::initializer_list<std::pair<const char*, QVariant>> values) {
    QSqlRecord r;
    for (const auto& [name, value] : values) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        r.append(f);
    }
    return r;
}

TEST(FieldSet, AStoredRowFillsTheFieldsAndTheSameValuesAreWrittenBack) {
    Form f;
    // The row also holds a column that no field is bound to, "unknown", and it is passed over
    // without an error. The date arrives as ISO text with milliseconds and is parsed into the date
    // control.
    f.fields.fill(row({{"kod", 12},
                       {"name", QString("Гвозди")},
                       {"cena", 12.5},
                       {"note_work", QString("строка 1\nстрока 2")},
                       {"id_nds", 1},
                       {"fl_active", 1},
                       {"ModeNalog", 1},
                       {"dt_doc", QString("2024-03-05T09:30:00.000")},
                       {"NameKA", QString("Поставщик")},
                       {"unknown", 5}}));
    EXPECT_EQ(f.kod->text(), "12");
    EXPECT_EQ(f.price->text(), "12,5") << "numbers are shown the workstation's way";
    EXPECT_EQ(f.vat->currentIndex(), 1);
    EXPECT_TRUE(f.active->isChecked());
    EXPECT_EQ(f.mode->currentIndex(), 1);
    EXPECT_EQ(f.date->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    EXPECT_EQ(f.shown->text(), "Поставщик");
    EXPECT_EQ(f.fields.check(), "");

    const db::ColumnValues v = f.fields.values();
    // Nine fields were added and NameKA is marked notWritten, which leaves eight. The row's
    // "unknown" column does not come back either.
    ASSERT_EQ(v.size(), 8u) << "every written field, the display-only one left out";
    EXPECT_EQ(f.written("kod"), QVariant(12));
    EXPECT_EQ(f.written("cena").toDouble(), 12.5);
    EXPECT_EQ(f.written("note_work"), QVariant(QString("строка 1\nстрока 2")));
    EXPECT_EQ(f.written("id_nds"), QVariant(1));
    EXPECT_EQ(f.written("fl_active"), QVariant(1));
    EXPECT_EQ(f.written("ModeNalog"), QVariant(1));
    // Compared as a date and time, so the check does not depend on the type in which the column is
    // written.
    EXPECT_EQ(f.written("dt_doc").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    EXPECT_GT(f.edits, 0) << "loading goes through the controls' own signals";
}

TEST(FieldSet, ANewRecordShowsTheDefaultsAndEmptyNumbersAreWrittenAsNull) {
    Form f;
    f.kod->setText("5");
    f.active->setChecked(true);
    // Overwrites what was typed and checked just above. The combo box returns to its declared
    // default, 2, while the radio group, which has none, returns to item 0.
    f.fields.clear();
    EXPECT_EQ(f.kod->text(), "");
    EXPECT_EQ(f.vat->currentIndex(), 2) << "its default";
    EXPECT_EQ(f.mode->currentIndex(), 0) << "the first item";
    EXPECT_FALSE(f.active->isChecked());
    f.name->setText("Гвозди");
    f.kod->setText("7");
    // The price was left empty, so it is written as null and not as 0. An unchecked box does have
    // a value, and is written as 0.
    EXPECT_TRUE(f.written("cena").isNull());
    EXPECT_EQ(f.written("fl_active"), QVariant(0));
}

TEST(FieldSet, RequiredFieldsThenUnwritableValuesAreReported) {
    Form f;
    // Three texts typed into the form and the message check() must give; an empty message means
    // the form may be written. A name of one space counts as not filled. Both "12,5" and "12.5"
    // style decimals pass, and so do spaces between thousands, but a trailing letter does not.
    struct Case {
        const char* kod;
        const char* name;
        const char* price;
        const char* message;
    } cases[] = {
        {"", "Гвозди", "", "Не заполнены обязательные поля!"},
        {"1", " ", "", "Не заполнены обязательные поля!"},
        {"x", "", "", "Не заполнены обязательные поля!"}, // the missing field is told first
        {"x", "Гвозди", "", "Код должен быть целым числом!"},
        {"1", "Гвозди", "12,5р", "Значение должно быть числом!"},
        {"1", "Гвозди", "12.5", ""},
        {"1 000", "Гвозди", "1 234,5", ""},
    };
    // The form is shared by all the cases, so each one sets all three texts; otherwise a value
    // from the case before would decide the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kod) + "/" + c.name + "/" + c.price);
        f.kod->setText(QString::fromUtf8(c.kod));
        f.name->setText(QString::fromUtf8(c.name));
        f.price->setText(QString::fromUtf8(c.price));
        EXPECT_EQ(f.fields.check(), QString::fromUtf8(c.message));
    }
    // The form still holds the last case, so these lines check the conversion too: "1 000" is
    // written as 1000 and "1 234,5" as 1234.5.
    EXPECT_EQ(f.written("kod"), QVariant(1000));
    EXPECT_EQ(f.written("cena").toDouble(), 1234.5);
}

TEST(FieldSet, ReadOnlyTouchesOnlyTheLockableFieldsAndEveryEditIsSignalled) {
    Form f;
    // Text and date controls become read-only, so their contents can still be selected. A combo
    // box and a check box have no such state in Qt and are disabled instead.
    f.fields.setReadOnly(true);
    EXPECT_TRUE(f.kod->isReadOnly());
    EXPECT_TRUE(f.note->isReadOnly());
    EXPECT_TRUE(f.date->isReadOnly());
    EXPECT_FALSE(f.vat->isEnabled());
    EXPECT_FALSE(f.active->isEnabled());
    EXPECT_TRUE(f.mode->isEnabled()) << "not lockable";
    f.fields.setReadOnly(false);
    EXPECT_FALSE(f.kod->isReadOnly());
    EXPECT_TRUE(f.vat->isEnabled());

    // Counting starts afresh here. Six controls are each changed once below, and each change must
    // give exactly one edited signal, whatever the kind of control.
    f.edits = 0;
    f.name->setText("а");
    f.note->setPlainText("б");
    f.vat->setCurrentIndex(2);
    f.active->setChecked(true);
    f.mode->setCurrentIndex(1);
    f.date->setDate(QDate(2020, 1, 1));
    EXPECT_EQ(f.edits, 6);
    EXPECT_NE(f.fields.find("NAME"), nullptr) << "columns are found whatever their letter case";
}

TEST(DateEdit, ShowsTheShortDateAndKeepsItsTimeOfDay) {
    DateEdit e("dtEnd");
    EXPECT_EQ(e.displayFormat(), "dd.MM.yyyy");
    EXPECT_TRUE(e.calendarPopup());
    // The time set here replaces the time of every value given later: 06.03.2024 08:00 comes back
    // as 06.03.2024 23:59:59. The display shows the date alone.
    e.setTimeOfDay(QTime(23, 59, 59));
    e.setDate(QDate(2024, 3, 5));
    EXPECT_EQ(e.dateTime(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    e.setDateTime(QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
    EXPECT_EQ(e.dateTime(), QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)));
    EXPECT_EQ(e.text(), "06.03.2024");
}

TEST(RadioGroup, OneItemOrNoneIsChosen) {
    RadioGroup g("rg", "Режим", {"А", "Б"});
    std::vector<int> seen;
    // Records each reported index in order. The three changes come from code, from a click on a
    // button and from clearing the choice, and all go through the same signal: 1, 0, -1.
    QObject::connect(&g, &RadioGroup::currentIndexChanged, [&](int i) { seen.push_back(i); });
    EXPECT_EQ(g.currentIndex(), -1);
    g.setCurrentIndex(1);
    g.button(0)->click();
    g.setCurrentIndex(-1);
    EXPECT_EQ(g.currentIndex(), -1);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, -1}));
}

} // namespace
