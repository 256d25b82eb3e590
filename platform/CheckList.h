#pragma once

#include <QListWidget>
#include <QStringList>

#include <vector>

namespace lv::ui {

// A list of captions, each with its tick box: the checklists of the settings
// windows and of the journal's kinds dialog. Space ticks the current item.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    CheckList(const QString& name, const QStringList& captions, QWidget* parent = nullptr);

    std::vector<bool> flags() const;
    // Ticks item i by flags[i]; items past the end of `flags` are unticked.
    void setFlags(const std::vector<bool>& flags);
    bool isChecked(int i) const;
    void setChecked(int i, bool on);
    void setAll(bool on);
    void invert();

    QSize sizeHint() const override;

signals:
    // A tick was set or taken away by the user.
    void edited();
};

} // namespace lv::ui
