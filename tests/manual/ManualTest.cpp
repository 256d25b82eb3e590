// The user manual has a page for every window the programs open, and F1 in
// a window opens that page.
#include "core/app/UserRights.h"
#include "documents/DocumentsWindows.h"
#include "exchange/RegisterExchange.h"
#include "platform/help/HelpViewer.h"
#include "production/ProductionWindows.h"
#include "refbooks/RefbooksWindows.h"
#include "reports/RegisterReports.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWindow>

namespace lv::test {
namespace {

class ManualTest : public MainWindowTest {
protected:
    void registerLibraries() override {
        shell::registerWindows();
        refbooks::registerWindows();
        documents::registerWindows();
        production::registerWindows();
        reports::registerWindows();
        exchange::registerWindows();
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        const TRights all{true, true, true, true, true, true};
        gRightsPost = gRightsReal = gRightsSakaz = gRightsVozwrat = gRightsReport = all;
        // The manual the build compiled, beside the program.
        ASSERT_TRUE(QFile::copy(QStringLiteral(LV_HELP_FILE), folder.path() + "Help.qch"));
        ASSERT_EQ(ui::helpFilePath(), folder.path() + "Help.qch");
        // The manual's own index of topics, read apart from the help window.
        ASSERT_TRUE(collectionDir.isValid());
        engine = std::make_unique<QHelpEngineCore>(collectionDir.filePath("c.qhc"));
        engine->setReadOnly(false);
        ASSERT_TRUE(engine->setupData());
        ASSERT_TRUE(engine->registerDocumentation(ui::helpFilePath()));
    }
    void TearDown() override {
        main->mdiArea()->closeAllSubWindows();
        settle();
        engine.reset();
        MainWindowTest::TearDown();
    }

    // The page a topic leads to, checked to be in the manual.
    QString pageOf(const QString& topic) {
        const QList<QHelpLink> links = engine->documentsForIdentifier(topic);
        if (links.isEmpty())
            return {};
        const QUrl url = links.first().url;
        QUrl file = url;
        file.setFragment({});
        if (engine->fileData(file).isEmpty())
            return {};
        QString page = url.path().section('/', -1);
        if (url.hasFragment())
            page += '#' + url.fragment();
        return page;
    }
    // F1 pressed in the control that has the keyboard in `w`.
    static void pressF1(QWidget* w) {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        key(target, Qt::Key_F1);
    }

    QTemporaryDir collectionDir;
    std::unique_ptr<QHelpEngineCore> engine;
};

TEST_F(ManualTest, EveryWindowTheDispatcherOpensHasItsPage) {
    for (const int kind : shell::registeredFormKinds()) {
        QWidget* w = shell::gOpenDoc(kind, -1, QStringLiteral("Изделие"), 0, 0);
        ASSERT_TRUE(w) << "form kind " << kind << " opened nothing";
        const QString topic = ui::helpTopicOf(w);
        EXPECT_FALSE(topic.isEmpty()) << "no page for form kind " << kind << " (" << w->objectName().toStdString()
                                      << ")";
        EXPECT_FALSE(pageOf(topic).isEmpty()) << topic.toStdString();
        main->mdiArea()->closeAllSubWindows();
        settle();
    }
    for (const int kind : shell::registeredSprKinds()) {
        QWidget* w = shell::gOpenSpr(kind, shell::mode::Browse, nullptr, 0);
        if (!w)
            continue; // a kind that has no list of its own (the owner's accounts)
        const QString topic = ui::helpTopicOf(w);
        EXPECT_FALSE(topic.isEmpty()) << "no page for reference-book kind " << kind << " ("
                                      << w->objectName().toStdString() << ")";
        EXPECT_FALSE(pageOf(topic).isEmpty()) << topic.toStdString();
        main->mdiArea()->closeAllSubWindows();
        settle();
    }
    for (const QString& name : shell::registeredModalWindows()) {
        DialogHook dialogs;
        QString topic = QStringLiteral("-");
        dialogs.answer([&](QDialog& d) {
            topic = ui::helpTopicOf(&d);
            return int(QDialog::Rejected);
        });
        (*shell::modalFactory(name))(main.get());
        EXPECT_FALSE(topic.isEmpty() || topic == "-") << "no page for " << name.toStdString();
        EXPECT_FALSE(pageOf(topic).isEmpty()) << name.toStdString();
    }
}

TEST_F(ManualTest, F1OpensThePageOfTheWindowItIsPressedIn) {
    ui::openHelpWithF1(*qApp);
    struct Case {
        int formKind;
        int sprKind;
        const char* page;
    };
    const Case cases[] = {
        {form::DocRealTMC, 0, "sale.html"},    {form::DocPostTMC, 0, "receipt.html"},
        {form::RepOst, 0, "reports.html#ost"}, {0, spr::Tovar, "goods.html"},
        {0, spr::Gurnal, "journal.html"},
    };
    for (const Case& c : cases) {
        QWidget* w = c.formKind ? shell::gOpenDoc(c.formKind, -1, {}, 0, 0)
                                : shell::gOpenSpr(c.sprKind, shell::mode::Browse, nullptr, 0);
        ASSERT_TRUE(w) << c.page;
        w->activateWindow();
        w->setFocus();
        pressF1(w);
        EXPECT_EQ(ui::shownHelpPage(), QString::fromLatin1(c.page));
        main->mdiArea()->closeAllSubWindows();
        settle();
    }
    // The main window itself, with no working window: its own page.
    pressF1(main.get());
    EXPECT_EQ(ui::shownHelpPage(), "start.html#main");
}

// F1 in a modal window (the exchange window) puts the help in front of it,
// where it takes the keyboard, also when it was open already from the main
// window; closed, it opens from the main window as an ordinary window again.
TEST_F(ManualTest, F1InAModalWindowOpensTheHelpInFrontOfIt) {
    ui::openHelpWithF1(*qApp);
    pressF1(main.get());
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmHelp"))
            help = w;
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());

    DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        d.setWindowModality(Qt::ApplicationModal);
        d.show();
        settle();
        pressF1(&d);
        EXPECT_EQ(ui::shownHelpPage(), "exchange.html");
        EXPECT_TRUE(help->isVisible());
        EXPECT_TRUE(help->isModal());
        EXPECT_EQ(help->windowHandle()->transientParent(), d.windowHandle());
        help->close();
        return int(QDialog::Rejected);
    });
    (*shell::modalFactory(shell::modal::ExpImp))(main.get());
    EXPECT_EQ(dialogs.shown(), QStringList{"frmExpImp"});

    pressF1(main.get());
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
}

// The windows that no dispatcher opens (the cash desk's, the dialogs of
// production) are known to the manual by their form names.
TEST_F(ManualTest, WindowsOpenedByOtherWindowsHaveTheirPagesByName) {
    const std::pair<const char*, const char*> cases[] = {
        {"frmKassa", "till.html"},
        {"frmPrintChek", "till.html#pay"},
        {"frmBlock", "till.html#block"},
        {"frmSprSelProd", "till.html#made"},
        {"frmParFR", "fiscal.html"},
        {"frmDOCZakPro", "production.html#order"},
        {"frmParamProd", "production.html#params"},
        {"frmParamCalcSebest", "production.html#cost"},
        {"fprompt", "start.html#login"},
    };
    for (const auto& [name, page] : cases) {
        QWidget window;
        window.setObjectName(QString::fromLatin1(name));
        QWidget* control = new QWidget(&window);
        const QString topic = ui::helpTopicOf(control);
        EXPECT_EQ(topic, QString::fromLatin1(name));
        EXPECT_EQ(pageOf(topic), QString::fromLatin1(page)) << name;
    }
}

TEST_F(ManualTest, TheManualIsFoundBesideTheProgramThenInHelp) {
    QFile::remove(folder.path() + "Help.qch");
    EXPECT_TRUE(ui::helpFilePath().isEmpty());
    QDir(folder.path()).mkdir("HELP");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LV_HELP_FILE), folder.path() + "HELP/Help.qch"));
    EXPECT_EQ(ui::helpFilePath(), folder.path() + "HELP/Help.qch");
    ASSERT_TRUE(ui::showHelp(QStringLiteral("form10")));
    EXPECT_EQ(ui::shownHelpPage(), "returns.html#buyer");
}

// The full-text search of the help window finds what a user asks for.
TEST_F(ManualTest, SearchFindsBarcodeAndDiscount) {
    ASSERT_TRUE(ui::showHelp());
    for (const char* word : {"штрихкод", "скидка"}) {
        const QStringList pages = ui::searchHelp(QString::fromUtf8(word));
        EXPECT_FALSE(pages.isEmpty()) << word;
    }
}

// Every page at the help window's normal size: no wider than the window (the
// text is never cut at its right edge), every picture in a paragraph of its
// own (an image between paragraphs would be laid out inside the text before
// it, leaving a blank of its height in the sentence) and found in the manual.
TEST_F(ManualTest, EveryPageFitsTheHelpWindowWithItsPicturesOnLinesOfTheirOwn) {
    ASSERT_TRUE(ui::showHelp());
    settle();
    QTextBrowser* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmHelp"))
            page = w->findChild<QTextBrowser*>("HelpPage");
    ASSERT_TRUE(page);
    const QString ns = QHelpEngineCore::namespaceName(ui::helpFilePath());
    const QList<QUrl> pages = engine->files(ns, QString(), QStringLiteral("html"));
    ASSERT_GT(pages.size(), 20);
    int pictures = 0;
    for (const QUrl& url : pages) {
        const QString name = url.path().section('/', -1);
        SCOPED_TRACE(name.toStdString());
        page->setSource(url);
        settle();
        QTextDocument* doc = page->document();
        EXPECT_LE(doc->size().width(), page->viewport()->width()) << "wider than the help window";
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.charFormat().isImageFormat())
                    continue;
                ++pictures;
                const QString src = f.charFormat().toImageFormat().name();
                EXPECT_EQ(block.text().trimmed(), QString(QChar::ObjectReplacementCharacter))
                    << src.toStdString() << " shares its line with text";
                const QVariant image = doc->resource(QTextDocument::ImageResource, page->source().resolved(src));
                EXPECT_FALSE(image.value<QImage>().isNull() && image.value<QPixmap>().isNull())
                    << src.toStdString() << " is not in the manual";
            }
        }
    }
    EXPECT_GE(pictures, 6);
}

// The project's own pages name files of the project only: a clone has
// nothing beside its folder.
TEST(ProjectPages, NameOnlyFilesOfTheProject) {
    const QDir root(QStringLiteral(LV_SOURCE_DIR));
    QStringList pages{QStringLiteral("README.md"), QStringLiteral("documents/README.md"),
                      QStringLiteral("bench/README.md")};
    for (const QString& doc : QDir(root.filePath(QStringLiteral("docs"))).entryList({QStringLiteral("*.md")}))
        pages << QStringLiteral("docs/") + doc;
    ASSERT_TRUE(pages.contains(QStringLiteral("docs/architecture.md")));
    // A path in backquotes or a link: `core/db/Query.h`, [text](docs/x.md).
    const QRegularExpression named(
        QStringLiteral(R"(`([^`\s]+/[^`\s]+\.(?:md|h|cpp|html|cmake|sh))`|\]\(([^)\s#]+)\))"));
    for (const QString& page : pages) {
        QFile f(root.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = named.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString path = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            if (path.contains(QStringLiteral("://")))
                continue;
            const QString resolved = QDir::cleanPath(QFileInfo(root.filePath(page)).dir().filePath(path));
            const bool inProject = QFileInfo::exists(root.filePath(path)) || QFileInfo::exists(resolved);
            EXPECT_TRUE(inProject && !path.startsWith(QStringLiteral("..")))
                << page.toStdString() << " names " << path.toStdString();
        }
    }
}

} // namespace
} // namespace lv::test
