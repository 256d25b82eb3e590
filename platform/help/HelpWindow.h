#pragma once

#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace lv::ui {

// The page view of the help window: pages, pictures and styles come out of
// the compiled manual.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHelpEngine* m_engine;
};

// The help window: contents, index and full-text search on the left, the
// page on the right. The manual is registered in a collection of this run
// (a temporary folder), so the program folder may be read-only and two
// programs may show the manual at once.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& helpFile, QWidget* parent = nullptr);
    ~HelpWindow() override;

    bool isValid() const { return m_valid; }
    const QString& helpFile() const { return m_file; }
    // The manual has a page for the window of that form name.
    bool knowsTopic(const QString& topic) const;
    // Shows the window at the topic's page (the contents for "" or an unknown
    // topic) and brings it forward.
    void showTopic(const QString& topic);
    // The pages the full-text search finds, best first; waits for the index.
    QStringList searchPages(const QString& text);
    // The page shown: its path inside the manual ("till.html#frmKassa").
    QString currentPage() const;

private:
    QUrl topicUrl(const QString& topic) const;
    QUrl homeUrl() const;
    void search();

    QString m_file;
    QTemporaryDir m_dir;
    QHelpEngine* m_engine = nullptr;
    QString m_namespace;
    bool m_valid = false;
    bool m_indexed = false;
    QTabWidget* m_tabs = nullptr;
    HelpBrowser* m_browser = nullptr;
    QLineEdit* m_indexFilter = nullptr;
};

} // namespace lv::ui
