/*
 * Shows a compiled Qt help file in a window, with contents, index and search on the left and the
 * page on the right. The constructor registers the file in a collection inside a temporary folder
 * and builds the widgets only after that has succeeded, so m_valid also tells whether m_browser
 * exists. Contents, index, search results and showTopic all lead to setSource on the browser,
 * which then reads qthelp addresses through the help engine. Full-text search needs an index built
 * in the background; m_indexed records its end, and searchPages waits for it in a local event
 * loop.
 */
#include "platform/help/HelpWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResult>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace lv::ui {

HelpBrowser::HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine) {
    setObjectName(QStringLiteral("HelpPage"));
    setOpenExternalLinks(false);
    // Links clicked in a page go through setSource and so through loadResource; the line above
    // keeps links of other schemes from being handed to the desktop.
    setOpenLinks(true);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    // Pictures and style sheets named relative to a page resolve to qthelp addresses too, so they
    // also come from the engine.
    if (name.scheme() == QLatin1String("qthelp"))
        return m_engine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(const QString& helpFile, QWidget* parent) : QWidget(parent, Qt::Window), m_file(helpFile) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Справка"));
    // A help window left open must not keep the application running after its last other window is
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // An early return leaves m_valid false and m_browser null, and here m_engine null as well; the
    // methods that need them test m_valid first.
    if (!m_dir.isValid())
        return;
    m_engine = new QHelpEngine(m_dir.filePath(QStringLiteral("Help.qhc")), this);
    // Registering the manual writes to the collection, so this has to come before the setup.
    m_engine->setReadOnly(false);
    if (!m_engine->setupData()) {
        qWarning("help: %s", qPrintable(m_engine->error()));
        return;
    }
    // The namespace is read from the file itself and becomes the host part of homeUrl; an empty
    // one means the file is not a readable help file.
    m_namespace = QHelpEngineCore::namespaceName(helpFile);
    if (m_namespace.isEmpty() || !m_engine->registerDocumentation(helpFile)) {
        qWarning("help: %s", qPrintable(m_engine->error()));
        return;
    }
    // Set up again so that the contents and the index take in the manual just registered.
    m_engine->setupData();
    m_valid = true;

    m_browser = new HelpBrowser(m_engine, this);

    auto* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("HelpContents"));
    connect(contents, &QHelpContentWidget::linkActivated, m_browser,
            [this](const QUrl& url) { m_browser->setSource(url); });

    // The pages, tabs and bars are made without a parent; the layouts, the tab widget and the
    // splitter adopt them further down.
    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    m_indexFilter = new QLineEdit;
    m_indexFilter->setObjectName(QStringLiteral("HelpIndexFilter"));
    m_indexFilter->setPlaceholderText(QStringLiteral("Искать в указателе"));
    auto* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("HelpIndex"));
    connect(m_indexFilter, &QLineEdit::textChanged, index, [index](const QString& t) { index->filterIndices(t); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, m_browser,
            [this](const QHelpLink& link, const QString&) { m_browser->setSource(link.url); });
    // A keyword that leads to several pages opens the first of them without asking.
    connect(index, &QHelpIndexWidget::documentsActivated, m_browser,
            [this](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    m_browser->setSource(links.first().url);
            });
    indexLayout->addWidget(new QLabel(QStringLiteral("Найти:")));
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(index);

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchEngine = m_engine->searchEngine();
    auto* query = searchEngine->queryWidget();
    query->setObjectName(QStringLiteral("HelpSearchQuery"));
    auto* results = searchEngine->resultWidget();
    results->setObjectName(QStringLiteral("HelpSearchResults"));
    connect(query, &QHelpSearchQueryWidget::search, this, &HelpWindow::search);
    connect(results, &QHelpSearchResultWidget::requestShowLink, m_browser,
            [this](const QUrl& url) { m_browser->setSource(url); });
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    // The search index is made in the background at each start: the manual
    // is small, and a new program folder may bring a new manual.
    connect(searchEngine, &QHelpSearchEngine::indexingFinished, this, [this] { m_indexed = true; });
    // Started after the connection above, so that the finished signal cannot be missed.
    searchEngine->reindexDocumentation();

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("HelpTabs"));
    m_tabs->addTab(contents, QStringLiteral("Содержание"));
    m_tabs->addTab(indexPage, QStringLiteral("Указатель"));
    m_tabs->addTab(searchPage, QStringLiteral("Поиск"));

    auto* bar = new QToolBar;
    auto* back = bar->addAction(QStringLiteral("Назад"), m_browser, &QTextBrowser::backward);
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    auto* forward = bar->addAction(QStringLiteral("Вперед"), m_browser, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    bar->addAction(QStringLiteral("Содержание"), this, [this] { showTopic({}); });
    // These signals report later changes only, so both actions are disabled by hand for the empty
    // history.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);

    auto* split = new QSplitter;
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 640});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    resize(960, 680);
}

HelpWindow::~HelpWindow() = default;

// Only starts the search: the engine fills its own result widget when it is done.
void HelpWindow::search() {
    m_engine->searchEngine()->search(m_engine->searchEngine()->queryWidget()->searchInput());
}

// Blocks the caller but keeps handling events, since both waits run a local event loop.
QStringList HelpWindow::searchPages(const QString& text) {
    if (!m_valid)
        return {};
    QHelpSearchEngine* engine = m_engine->searchEngine();
    if (!m_indexed) {
        QEventLoop wait;
        connect(engine, &QHelpSearchEngine::indexingFinished, &wait, &QEventLoop::quit);
        // Read again once connected: if the index was finished in between, the signal is past and
        // the loop would never end.
        if (!m_indexed)
            wait.exec();
    }
    QEventLoop wait;
    // Connected before the search starts, so a quick end still quits the loop.
    connect(engine, &QHelpSearchEngine::searchingFinished, &wait, &QEventLoop::quit);
    engine->search(text);
    wait.exec();
    // Only the last part of each address is kept: "/doc/till.html" gives "till.html".
    QStringList pages;
    for (const QHelpSearchResult& r : engine->searchResults(0, engine->searchResultCount()))
        pages << r.url().path().section(QLatin1Char('/'), -1);
    return pages;
}

bool HelpWindow::knowsTopic(const QString& topic) const {
    return m_valid && !topic.isEmpty() && !m_engine->documentsForIdentifier(topic).isEmpty();
}

QUrl HelpWindow::homeUrl() const {
    return QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(m_namespace));
}

// When several pages carry the identifier, the first one the engine lists is taken.
QUrl HelpWindow::topicUrl(const QString& topic) const {
    if (!topic.isEmpty()) {
        const QList<QHelpLink> links = m_engine->documentsForIdentifier(topic);
        if (!links.isEmpty())
            return links.first().url;
    }
    return homeUrl();
}

void HelpWindow::showTopic(const QString& topic) {
    if (!m_valid)
        return;
    m_browser->setSource(topicUrl(topic));
    // Under a modal window the help window would take no input, and a window
    // manager keeps it below the modal window's owner. It becomes modal
    // itself then, held in front of the modal window as its transient, and
    // gives the keyboard back to it on closing. Open already from another
    // window, it is shown again so.
    QWidget* modal = QApplication::activeModalWidget();
    // The help window may itself be the active modal one, from an earlier call; it must not become
    // its own owner.
    if (modal == this)
        modal = nullptr;
    QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
    // Modality takes effect only when a window is shown, so a visible window with the wrong
    // modality or owner is hidden first. One already modal and tied to this owner stays as it is.
    if (isVisible() && modal && (!isModal() || !windowHandle() || windowHandle()->transientParent() != owner))
        hide();
    if (!isVisible()) {
        setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        winId(); // the native window, to be tied to its owner before it is shown
        windowHandle()->setTransientParent(owner);
    }
    show();
    raise();
    activateWindow();
    // The page gets the keyboard, so that the arrow keys scroll it at once.
    m_browser->setFocus();
}

QString HelpWindow::currentPage() const {
    if (!m_valid)
        return {};
    const QUrl url = m_browser->source();
    QString page = url.path().section(QLatin1Char('/'), -1);
    if (url.hasFragment())
        page += QLatin1Char('#') + url.fragment();
    return page;
}

} // namespace lv::ui
