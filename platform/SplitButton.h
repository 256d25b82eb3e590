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

    // Adds an item; returns its index.
    int addItem(const QString& caption, std::function<void()> action);
    int count() const { return static_cast<int>(m_items.size()); }
    int index() const { return m_index; }
    // Makes an item the remembered one without running it; an index out of
    // range keeps the current one.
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
    };
    std::vector<Item> m_items;
    int m_index = 0;
};

} // namespace lv::ui
