#pragma once

#include <QToolButton>

#include <functional>
#include <vector>

namespace lv {
class IniFile;
}

namespace lv::ui {

// A button with a drop-down menu whose main part repeats the item chosen
// last; the item's caption is the button's hint. The chosen index is kept in
// the window's section of the settings file.
class SplitButton : public QToolButton {
    Q_OBJECT
public:
    explicit SplitButton(const QString& text, QWidget* parent = nullptr);

    // Adds an item; returns its index. An item that is not `remembered` runs
    // from the menu without becoming the item the main part repeats.
    int addItem(const QString& caption, std::function<void()> action, bool remembered = true);
    // A separator line in the menu (not an item).
    void addSeparator();
    // Text put before the remembered item's caption in the hint ("Выполнить: ").
    void setHintPrefix(const QString& prefix);
    int count() const { return static_cast<int>(m_items.size()); }
    int index() const { return m_index; }
    // Makes an item the remembered one without running it; an index out of
    // range, or of an item that is not remembered, keeps the current one.
    void setIndex(int i);
    // Runs the remembered item (what a click on the main part does).
    void runCurrent();
    // Runs an item and remembers it (what choosing it from the menu does).
    void runItem(int i);
    QAction* itemAction(int i) const;

    void loadIndex(const IniFile& ini, const QString& section, const QString& key);
    void saveIndex(IniFile& ini, const QString& section, const QString& key) const;

signals:
    void indexChanged(int index);

private:
    struct Item {
        QAction* action;
        std::function<void()> run;
        bool remembered = true;
    };
    std::vector<Item> m_items;
    int m_index = 0;
    QString m_hintPrefix;
};

} // namespace lv::ui
