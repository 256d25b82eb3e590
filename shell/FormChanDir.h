#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace lv::shell {

// "Выбор каталога": picks a folder (and may create one). The caller presets
// the folder (empty: the process's current folder) and reads it after OK,
// ending in '/'.
class TFormChanDir : public QDialog {
    Q_OBJECT
public:
    explicit TFormChanDir(QWidget* parent = nullptr);

    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    // The folder the list stands on.
    QString listFolder() const;

    void ButOkClick();
    void ButCancelClick();
    void ButNewDirClick();

    // Shows the dialog modally at `start`; the chosen folder, or empty.
    static QString choose(QWidget* parent, const QString& start);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void goTo(const QString& path);
    // Opens the tree out down to the folder asked for and stands on it.
    void showTarget();
    void driveChanged(int index);

    QComboBox* m_drives;
    QTreeView* m_dirs;
    QFileSystemModel* m_model;
    QLabel* m_path;
    QString m_folder;
    QString m_target; // the folder to stand on while the tree is still being read
    bool m_started = false;
};

} // namespace lv::shell
