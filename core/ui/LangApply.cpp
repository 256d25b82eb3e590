/*
 * Writes the pairs of a form's language section into its widget tree. ApplyToForm hands each pair
 * to applyPair, which parses the key, finds the control and passes the value on: to setDefault for
 * a control named alone, setNamedProperty for a named property, setListLine for one line of a
 * list. The first two pick a setter by the widget's type, and setNamedProperty falls back on
 * setMetaProperty, which converts the text to the type of the Qt property. A number or boolean
 * that does not parse leaves the control as it was.
 */
#include "core/ui/LangApply.h"

#include "core/util/Format.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <optional>

namespace lv::ui {

namespace {

// An exact match wins, so objects whose names differ only in case can still be told apart. The
// search covers descendants at any depth but not the form itself; on null, applyPair skips the key
// or tries it as a property of the form.
QObject* findComponent(QWidget* form, const QString& name) {
    if (QObject* o = form->findChild<QObject*>(name))
        return o;
    // Control names of the original forms were case-insensitive.
    const auto all = form->findChildren<QObject*>();
    for (QObject* o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

// The tab widget a page belongs to.
QTabWidget* tabsOfPage(QObject* o) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack and
    // its grandparent the tab widget. The indexOf test turns down a widget that has such parents
    // without being a page.
    auto* page = qobject_cast<QWidget*>(o);
    if (!page)
        return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// The buddy link runs from label to edit only, so the form's labels are scanned for one that
// points at this edit.
QLabel* buddyLabel(QWidget* form, QObject* edit) {
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy() == edit)
            return l;
    return nullptr;
}

// The whole trimmed text must be a number that fits an int: " 12 " gives 12, while "12px" and an
// empty text give no value.
std::optional<int> toInt(const QString& v) {
    bool ok = false;
    const int i = v.trimmed().toInt(&ok);
    return ok ? std::optional<int>(i) : std::nullopt;
}

// "TRUE" and "-1" give true, "0" gives false, and "yes" gives no value, which lets the caller
// write nothing instead of taking it for false.
std::optional<bool> toBool(const QString& v) {
    const QString t = v.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (auto i = toInt(t))
        return *i != 0;
    return std::nullopt;
}

// A tab page is an ordinary QWidget, so its tab is tried before the window title. The last test
// admits only the form, windows and dock widgets; a plain child widget gives false and stays
// unchanged.
bool setCaption(QObject* o, QWidget* form, const QString& v) {
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(v);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(v);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(v);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(v);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(v);
    else if (QTabWidget* tabs = tabsOfPage(o))
        tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(o)), v);
    else if (auto* w = qobject_cast<QWidget*>(o); w && (w == form || w->isWindow() || qobject_cast<QDockWidget*>(w)))
        w->setWindowTitle(v);
    else
        return false;
    return true;
}

void setCurrentIndex(QObject* o, const QString& v) {
    const auto i = toInt(v);
    if (!i)
        return;
    if (auto* c = qobject_cast<QComboBox*>(o))
        c->setCurrentIndex(*i);
    else if (auto* l = qobject_cast<QListWidget*>(o))
        l->setCurrentRow(*i);
    else if (auto* t = qobject_cast<QTabWidget*>(o))
        t->setCurrentIndex(*i);
    else if (auto* s = qobject_cast<QStackedWidget*>(o))
        s->setCurrentIndex(*i);
}

void setItems(QObject* o, const QStringList& items) {
    if (auto* c = qobject_cast<QComboBox*>(o)) {
        // Clearing the list loses the selection, so the row is read first and restored by
        // position. With row 2 selected, three new items keep row 2, while two new items leave
        // nothing selected. The combo box needs the explicit -1, because filling an empty one can
        // select its first item.
        const int current = c->currentIndex();
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(current < items.size() ? current : -1);
    } else if (auto* l = qobject_cast<QListWidget*>(o)) {
        const int current = l->currentRow();
        l->clear();
        l->addItems(items);
        if (current < items.size())
            l->setCurrentRow(current);
    }
}

QString plainText(QObject* o) {
    if (auto* t = qobject_cast<QPlainTextEdit*>(o))
        return t->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(o))
        return t->toPlainText();
    return {};
}

// Test and action in one: callers use the result in an else-if chain, where false means that the
// object is no text editor and nothing was written.
bool setPlainText(QObject* o, const QString& v) {
    if (auto* t = qobject_cast<QPlainTextEdit*>(o))
        t->setPlainText(v);
    else if (auto* t2 = qobject_cast<QTextEdit*>(o))
        t2->setPlainText(v);
    else
        return false;
    return true;
}

// Any Qt property by name (exact, else without regard to case), the value read
// in the property's type. Kinds with no text form are left alone.
void setMetaProperty(QObject* o, const QString& name, const QString& v) {
    const QMetaObject* mo = o->metaObject();
    int index = mo->indexOfProperty(name.toLatin1().constData());
    // Runs only when the exact lookup failed, and ends at the first match because index is then no
    // longer negative.
    for (int i = 0; index < 0 && i < mo->propertyCount(); ++i)
        if (QString::fromLatin1(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return;
    const QMetaProperty p = mo->property(index);
    if (!p.isWritable())
        return;
    QVariant value;
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        // A number for a plain enumeration counts its keys from 0: with keys valued 0, 16 and 32,
        // the text 2 writes 32, and 3 writes nothing. A number for a flag type is taken as the
        // combined bits. Other text is read as key names.
        if (const auto i = toInt(v)) {
            // Enumerations are written by their ordinal.
            if (p.isFlagType())
                value = *i;
            else if (*i >= 0 && *i < e.keyCount())
                value = e.value(*i);
        } else {
            bool ok = false;
            const int key = e.keysToValue(v.trimmed().toLatin1().constData(), &ok);
            if (ok)
                value = key;
        }
    } else {
        // Every whole-number type goes through toInt, so even a 64-bit property takes only text
        // that fits an int. A type without a case leaves value invalid.
        switch (p.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            if (const auto i = toInt(v))
                value = *i;
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            bool ok = false;
            const double d = parseNumber(v, &ok);
            if (ok)
                value = d;
            break;
        }
        case QMetaType::Bool:
            if (const auto b = toBool(v))
                value = *b;
            break;
        case QMetaType::QString:
            value = v;
            break;
        case QMetaType::QChar:
            if (!v.isEmpty())
                value = v.at(0);
            break;
        case QMetaType::QStringList:
            value = commaTextToList(v);
            break;
        default:
            break;
        }
    }
    // Writing an invalid QVariant would reset the property or give it a default value, so text
    // that did not convert must stop here.
    if (value.isValid())
        p.write(o, value);
}

// A property by the name the original forms gave it, else by its Qt name.
void setNamedProperty(QObject* o, QWidget* form, const QString& name, const QString& v) {
    const QString p = name.toLower();
    auto* w = qobject_cast<QWidget*>(o);
    if (p == QLatin1String("caption")) {
        setCaption(o, form, v);
    } else if (p == QLatin1String("text")) {
        // Labels and buttons reach their text through the generic write at the end of this chain,
        // as does a combo box that is not editable.
        if (auto* e = qobject_cast<QLineEdit*>(o))
            e->setText(v);
        else if (auto* c = qobject_cast<QComboBox*>(o); c && c->isEditable())
            c->setEditText(v);
        else if (!setPlainText(o, v))
            setMetaProperty(o, QStringLiteral("text"), v);
    } else if (p == QLatin1String("hint")) {
        setMetaProperty(o, QStringLiteral("toolTip"), v);
    } else if (p == QLatin1String("items")) {
        setItems(o, commaTextToList(v));
    } else if (p == QLatin1String("lines")) {
        setPlainText(o, commaTextToList(v).join(QLatin1Char('\n')));
    } else if (p == QLatin1String("itemindex") || p == QLatin1String("activepageindex")) {
        setCurrentIndex(o, v);
    } else if (p == QLatin1String("title")) {
        if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(v);
        else
            setMetaProperty(o, QStringLiteral("windowTitle"), v);
    } else if (w && (p == QLatin1String("left") || p == QLatin1String("top") || p == QLatin1String("width") ||
                     p == QLatin1String("height"))) {
        // Each name changes one number and takes the other from the current geometry: Width=400 on
        // a 300 by 200 widget asks for 400 by 200. Objects that are not widgets, such as actions,
        // go to the generic write instead.
        const auto i = toInt(v);
        if (!i)
            return;
        if (p == QLatin1String("left"))
            w->move(*i, w->y());
        else if (p == QLatin1String("top"))
            w->move(w->x(), *i);
        else if (p == QLatin1String("width"))
            w->resize(*i, w->height());
        else
            w->resize(w->width(), *i);
    } else {
        // Passes the name as written, not the lower-cased copy, so that the exact property lookup
        // can succeed.
        setMetaProperty(o, name, v);
    }
}

// A control named alone: its default property, in the order the original
// forms decided it.
void setDefault(QObject* o, QWidget* form, const QString& v) {
    // The buddy label has to be looked for before the general line edit case below, or the
    // translation would overwrite the edit's contents instead of its label.
    if (qobject_cast<QLineEdit*>(o)) {
        if (QLabel* label = buddyLabel(form, o)) {
            label->setText(v);
            return;
        }
    }
    // Looks at declared and dynamic properties alike, so a widget can carry labelText without a
    // class of its own.
    if (o->metaObject()->indexOfProperty("labelText") >= 0 || o->dynamicPropertyNames().contains("labelText")) {
        o->setProperty("labelText", v);
        return;
    }
    // Tab pages are tested ahead of the container types: a stacked widget that is itself a page
    // gets its tab's caption, not a page number.
    if (qobject_cast<QAbstractButton*>(o) || qobject_cast<QAction*>(o) || qobject_cast<QMenu*>(o) ||
        qobject_cast<QLabel*>(o) || tabsOfPage(o)) {
        setCaption(o, form, v);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(v);
    } else if (setPlainText(o, v)) {
    } else if (qobject_cast<QComboBox*>(o) || qobject_cast<QListWidget*>(o)) {
        setCurrentIndex(o, v);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(v);
    } else if (qobject_cast<QTabWidget*>(o) || qobject_cast<QStackedWidget*>(o)) {
        setCurrentIndex(o, v);
    } else if (auto* d = qobject_cast<QFileDialog*>(o)) {
        d->setWindowTitle(v);
    }
}

// One line of a list: lines beyond the end are skipped.
void setListLine(QObject* o, const QString& property, int index, const QString& v) {
    if (index < 0)
        return;
    const QString p = property.toLower();
    if (p == QLatin1String("items")) {
        if (auto* c = qobject_cast<QComboBox*>(o)) {
            if (index < c->count())
                c->setItemText(index, v);
            return;
        }
        if (auto* l = qobject_cast<QListWidget*>(o)) {
            if (index < l->count())
                l->item(index)->setText(v);
            return;
        }
    }
    if (p == QLatin1String("lines") && (qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o))) {
        // The text is split, changed and joined again, so the other lines keep their places. For a
        // text of two lines, index 1 replaces the second and index 2 does nothing; an empty editor
        // counts as one empty line.
        QStringList lines = plainText(o).split(QLatin1Char('\n'));
        if (index < lines.size()) {
            lines[index] = v;
            setPlainText(o, lines.join(QLatin1Char('\n')));
        }
        return;
    }
    // Other controls are served only if the property holds a string list. The list is a copy, so
    // it is written back after the change; an unknown property yields an invalid value and is
    // passed over.
    const QVariant current = o->property(property.toLatin1().constData());
    if (current.metaType().id() == QMetaType::QStringList) {
        QStringList list = current.toStringList();
        if (index < list.size()) {
            list[index] = v;
            o->setProperty(property.toLatin1().constData(), list);
        }
    }
}

void applyPair(QWidget* form, const QString& key, const QString& value) {
    const LangKey k = parseLangKey(key);
    switch (k.kind) {
    case LangKey::Kind::Skip:
        return;
    case LangKey::Kind::Name:
        // A control takes precedence over a property of the form: "Caption" sets the window title
        // only if no control has that name.
        if (QObject* c = findComponent(form, k.component))
            setDefault(c, form, value);
        else
            setNamedProperty(form, form, k.component, value);
        return;
    case LangKey::Kind::Property:
        if (QObject* c = findComponent(form, k.component))
            setNamedProperty(c, form, k.property, value);
        return;
    case LangKey::Kind::ListLine:
        if (QObject* c = findComponent(form, k.component))
            setListLine(c, k.property, k.index, value);
        return;
    }
}

} // namespace

void ApplyToForm(const TLangIni& lang, QWidget* form) {
    if (!form)
        return;
    // Pairs apply in the order the section yields them, and later ones see the effect of earlier
    // ones: an ItemIndex picks from the list as a preceding Items left it. The try block sits
    // inside the loop, so a failing pair does not stop those after it.
    for (const auto& [key, value] : lang.section(form->objectName())) {
        try {
            applyPair(form, key, value);
        } catch (...) {
            // A line the window cannot take is skipped; the window opens.
        }
    }
}

void applyLanguage(QWidget* form) {
    if (gLangIni)
        ApplyToForm(*gLangIni, form);
}

} // namespace lv::ui
