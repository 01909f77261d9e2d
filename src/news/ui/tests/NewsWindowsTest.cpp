#include "news/ui/AppWindowPresentation.h"
#include "news/ui/NewsItemWindow.h"
#include "news/ui/NewsWindows.h"
#include "news/ui/OtherProductsWindow.h"

#include "LoopbackPageServer.h"
#include "support/LogCapture.h"
#include "support/ServeUntil.h"
#include "support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// The engine's sandbox refuses to run as root, as in containers.
[[maybe_unused]] const bool g_sandboxSetting = [] {
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

JsonNewsItem itemAt(const QUrl& url, const QString& id = u"spring"_s)
{
    JsonNewsItem item;
    item.id = id;
    item.title = u"Spring news"_s;
    item.url = url.toString();
    item.channel = {NewsChannel::direct};
    return item;
}

// Waits for the report of an automatic window: shown or failed. The engine's own load time-out ends a
// stuck wait.
struct AutomaticOutcome {
    QStringList failures;
    bool viewed = false;
};

AutomaticOutcome presentAutomatically(const QUrl& url)
{
    AutomaticOutcome outcome;
    QEventLoop loop;
    NewsWindowPresenter::ItemsRequest request;
    request.items = {itemAt(url)};
    request.userAgent = u"AppNews/1/test"_s;
    request.presentsAfterSuccessfulLoad = true;
    request.shouldPresent = [](const JsonNewsItem&) { return true; };
    request.onItemViewed = [&](const JsonNewsItem&) {
        outcome.viewed = true;
        loop.quit();
    };
    request.onPresentationFailure = [&](const JsonNewsItem&, const QString& reason) {
        outcome.failures.append(reason);
        loop.quit();
    };
    NewsItemWindow window(std::move(request));
    EXPECT_FALSE(window.isVisible());
    window.presentation()->start();
    loop.exec();
    EXPECT_EQ(window.isVisible(), outcome.viewed);
    return outcome;
}

// Stands in for the window manager: once the dialog it watches hides, the focus goes back to the
// dialog's parent, `delayMs` later.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget* parent, int delayMs = 0)
        : m_parent(parent)
        , m_delayMs(delayMs)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            QTimer::singleShot(m_delayMs, m_parent, [this] {
                m_parent->activateWindow();
                returned = true;
            });
        return false;
    }
    bool returned = false;

private:
    QWidget* m_parent;
    int m_delayMs;
};

TEST(NewsItemWindow, AnAutomaticLoopbackPageShowsAndAnErrorStatusNeverDoes)
{
    test::LoopbackPageServer server;
    const AutomaticOutcome shown = presentAutomatically(server.url());
    EXPECT_TRUE(shown.viewed);
    EXPECT_TRUE(shown.failures.isEmpty());
    ASSERT_FALSE(server.userAgents.isEmpty());
    EXPECT_EQ(server.userAgents.first(), QByteArray("AppNews/1/test"));

    server.status = 404;
    const AutomaticOutcome missing = presentAutomatically(server.url());
    EXPECT_FALSE(missing.viewed);
    EXPECT_EQ(missing.failures, QStringList{u"http status 404"_s});
}

// The item after a batch loads while the summary is open: once the summary closes it is the active
// window, not left behind the main window the summary returns to.
TEST(NewsItemWindow, AnAutomaticWindowOpenedUnderTheSummaryComesForwardWhenItCloses)
{
    test::LoopbackPageServer server;
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    mainWindow.activateWindow();
    // Events are served until the condition holds; the deadline only ends a wait that would never end.
    const auto serveUntil = [](const std::function<bool()>& condition) {
        const QDeadlineTimer deadline(20000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return condition();
    };
    ASSERT_TRUE(serveUntil([&] { return QApplication::activeWindow() == &mainWindow; }));

    bool viewed = false;
    NewsWindowPresenter::ItemsRequest request;
    request.items = {itemAt(server.url())};
    request.presentsAfterSuccessfulLoad = true;
    request.shouldPresent = [](const JsonNewsItem&) { return true; };
    NewsItemWindow* news = nullptr;
    QMessageBox summary(QMessageBox::Information, u"1 file name was changed."_s, QString(), QMessageBox::Ok,
                        &mainWindow);
    request.onItemViewed = [&](const JsonNewsItem&) {
        viewed = true;
        // The user reads the summary after the window has opened under it.
        QTimer::singleShot(0, &summary, &QDialog::accept);
    };
    request.onPresentationFailure = [&](const JsonNewsItem&, const QString&) { summary.reject(); };
    // The window manager hands the focus back to the summary's parent once the summary has gone.
    FocusReturn focusReturn(&mainWindow);
    summary.installEventFilter(&focusReturn);
    NewsItemWindow window(std::move(request));
    news = &window;
    QTimer::singleShot(0, &summary, [news] { news->presentation()->start(); });
    summary.exec();
    ASSERT_TRUE(viewed);
    EXPECT_TRUE(serveUntil([&] { return focusReturn.returned && QApplication::activeWindow() == news; }))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_TRUE(window.isVisible());
}

TEST(NewsItemWindow, SizeToolbarAndTitleFollowTheItemsAndTheProgram)
{
    AppWindowPresentation::setCurrent(false, u"Corvantis 12"_s);
    NewsWindowPresenter::ItemsRequest request;
    request.items = {itemAt(QUrl(u"https://example.invalid/a"_s), u"a"_s),
                     itemAt(QUrl(u"https://example.invalid/b"_s), u"b"_s)};
    NewsItemWindow window(request);
    window.presentation()->start();
    EXPECT_EQ(window.windowTitle(), u"Spring news - Corvantis 12"_s);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(window.backItem() && window.forwardItem());
    EXPECT_FALSE(window.backItem()->isEnabled());
    EXPECT_TRUE(window.forwardItem()->isEnabled());
    EXPECT_EQ(window.minimumWidth(), 560);
    window.close();
    AppWindowPresentation::setCurrent(true, u"Corvantis 12"_s);

    request.items.removeLast();
    NewsItemWindow single(request);
    EXPECT_FALSE(single.backItem());
    EXPECT_EQ(single.windowTitle(), QString());
    single.presentation()->start();
    EXPECT_EQ(single.windowTitle(), u"Spring news"_s);
    EXPECT_EQ(single.minimumSize(), QSize(560, 480));
}

// Items whose address cannot be shown replace the previous page with a message under their own title,
// and Previous and Next follow every step.
TEST(NewsItemWindow, AnItemThatCannotBeShownClearsThePageAndTheButtonsFollow)
{
    test::LoopbackPageServer server;
    QList<JsonNewsItem> items;
    const QStringList addresses{server.url().toString(),  u"file:///etc/passwd"_s,
                                u"javascript:alert(1)"_s, u"data:text/html,<p>x</p>"_s,
                                u"no address"_s,          server.url().toString()};
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        JsonNewsItem item = itemAt(QUrl(), QString::number(i));
        item.url = addresses[i];
        item.title = u"Item %1"_s.arg(i);
        items.append(item);
    }
    NewsWindowPresenter::ItemsRequest request;
    request.items = items;
    NewsItemWindow window(request);
    QEventLoop loop;
    QObject::connect(window.webView(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    window.presentation()->start();
    loop.exec();
    ASSERT_EQ(window.webView()->url(), server.url());
    auto* toolbar = window.findChild<QToolBar*>(u"newsNavigation"_s);
    ASSERT_TRUE(toolbar);
    const auto click = [&](QAction* item) {
        QTest::mouseClick(toolbar->widgetForAction(item), Qt::LeftButton);
    };

    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(addresses[i].toStdString());
        click(window.forwardItem());
        EXPECT_TRUE(window.windowTitle().startsWith(u"Item %1"_s.arg(i)));
        EXPECT_TRUE(window.unavailableLabel()->isVisible());
        EXPECT_FALSE(window.webView()->isVisible());
        EXPECT_TRUE(window.backItem()->isEnabled());
        EXPECT_TRUE(window.forwardItem()->isEnabled());
    }
    EXPECT_EQ(window.unavailableLabel()->text(), u"This news item could not be shown."_s);

    click(window.forwardItem());
    EXPECT_TRUE(window.windowTitle().startsWith(u"Item 5"_s));
    EXPECT_TRUE(window.webView()->isVisible());
    EXPECT_FALSE(window.unavailableLabel()->isVisible());
    EXPECT_FALSE(window.forwardItem()->isEnabled());

    // Previous leads back through them the same way.
    for (int i = 0; i < 4; ++i)
        click(window.backItem());
    EXPECT_TRUE(window.windowTitle().startsWith(u"Item 1"_s));
    EXPECT_TRUE(window.unavailableLabel()->isVisible());
    EXPECT_TRUE(window.backItem()->isEnabled());
    window.close();
}

// Opens the other-products window with one tile showing the page.
OtherProductsWindow* showOneTile(test::TempTree& tree, const QByteArray& page)
{
    tree.fileWithContents(u"t/a.html"_s, page);
    tree.fileWithContents(u"t/product-tiles.json"_s, R"([{"name":"A","file":"a.html"}])");
    OtherProductsWindow::show(std::nullopt, NewsChannel::direct, tree.path(u"t"_s));
    return OtherProductsWindow::currentWindow();
}

TEST(OtherProductsWindow, TilesFillTwoColumnsAndLinksOpenTagged)
{
    test::TempTree tree;
    QByteArray manifest = "[";
    for (int i = 0; i < 7; ++i) {
        tree.fileWithContents(u"t/p%1.html"_s.arg(i), "<p>Product</p>");
        manifest += (i ? "," : "") + QByteArray(R"({"name":"P)") + QByteArray::number(i) + R"(","file":"p)" +
                    QByteArray::number(i) + R"(.html"})";
    }
    tree.fileWithContents(u"t/product-tiles.json"_s, manifest + "]");

    OtherProductsWindow::show(u"P3"_s, NewsChannel::direct, tree.path(u"t"_s));
    OtherProductsWindow* six = OtherProductsWindow::currentWindow();
    ASSERT_TRUE(six);
    EXPECT_EQ(six->webViews().size(), 6);
    EXPECT_EQ(six->documentView()->height(), 806);
    EXPECT_EQ(six->height(), 806);
    EXPECT_EQ(six->scrollView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(six->windowTitle(), u"Other Products"_s);

    QList<QUrl> opened;
    six->setLinkOpener([&opened](const QUrl& url) { opened.append(url); });
    six->openTileLink(six->webViews().at(4), QUrl(u"https://apps.apple.com/app/x"_s));
    six->openTileLink(six->webViews().at(4), QUrl(u"file:///etc/passwd"_s));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].query(), u"pt=583907&ct=otherproducts-p5&mt=12"_s);

    // A second opening replaces the first window.
    OtherProductsWindow::show(std::nullopt, NewsChannel::direct, tree.path(u"t"_s));
    OtherProductsWindow* seven = OtherProductsWindow::currentWindow();
    ASSERT_TRUE(seven);
    EXPECT_NE(seven, six);
    EXPECT_EQ(seven->documentView()->height(), 1068);
    EXPECT_EQ(seven->height(), 806);
    seven->close();
    delete seven;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A link clicked in a tile goes to the browser; the navigation the tile refuses for it is no failure
// to log.
TEST(OtherProductsWindow, AClickedLinkIsNoFailedNavigation)
{
    test::TempTree tree;
    OtherProductsWindow* window =
        showOneTile(tree, "<p><a id=\"more\" href=\"https://example.com/more\">Learn more</a></p>");
    ASSERT_TRUE(window);
    QWebEngineView* view = window->webViews().first();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(loaded.first().first().toBool());

    QList<QUrl> opened;
    window->setLinkOpener([&opened](const QUrl& url) { opened.append(url); });
    test::LogCapture log;
    QSignalSpy ended(view, &QWebEngineView::loadFinished);
    view->page()->runJavaScript(u"document.getElementById('more').click()"_s);
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(log.contains(u"navigation failed"_s)) << log.lines().join(u'\n').toStdString();
    window->close();
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program's windows hand every link that leaves them to the program's opener, which tells the user
// when no browser took it.
TEST(NewsWindows, TheWindowsOfThePresenterOpenTheirLinksThroughTheProgramsOpener)
{
    QList<QUrl> opened;
    const std::shared_ptr<NewsWindowPresenter> presenter =
        makeNewsWindowPresenter([&opened](const QUrl& url) { opened.append(url); });

    presenter->showOtherProducts(std::nullopt, NewsChannel::direct);
    OtherProductsWindow* products = OtherProductsWindow::currentWindow();
    ASSERT_TRUE(products);
    ASSERT_FALSE(products->webViews().isEmpty());
    products->openTileLink(products->webViews().first(), QUrl(u"https://www.corvantis.net/"_s));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), u"www.corvantis.net"_s);
    products->close();
    delete products;

    NewsWindowPresenter::ItemsRequest request;
    request.items = {itemAt(QUrl(u"about:blank"_s))};
    const QWidgetList before = QApplication::topLevelWidgets();
    const std::shared_ptr<NewsItemWindowHandle> handle = presenter->presentItems(std::move(request));
    NewsItemWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* news = qobject_cast<NewsItemWindow*>(top); news && !before.contains(top))
            window = news;
    }
    ASSERT_TRUE(window);
    window->openExternally(QUrl(u"https://www.corvantis.net/news"_s));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].path(), u"/news"_s);
    handle->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program's alert for a link no browser took belongs to the main window. Once it closes, the news
// window or the other-products window whose link it was is in front again, not behind the main window
// the window manager hands the focus back to.
TEST(NewsWindows, AfterTheNoBrowserAlertTheWindowOfTheLinkStaysInFront)
{
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(test::serveUntil([&] { return QApplication::activeWindow() == &mainWindow; }));
    // The focus comes back to the main window a little after the alert has gone, as from a real
    // window manager.
    FocusReturn focusReturn(&mainWindow, 30);
    int alerts = 0;
    const auto noBrowser = [&](const QUrl&) {
        ++alerts;
        QMessageBox alert(QMessageBox::Warning,
                          u"The page could not be shown because no web browser could be started."_s,
                          QString(), QMessageBox::Ok, &mainWindow);
        alert.installEventFilter(&focusReturn);
        QTimer::singleShot(0, &alert, [&alert] {
            if (QApplication::activeModalWidget() == &alert)
                alert.accept();
        });
        alert.exec();
    };
    const auto staysInFront = [&](QWidget* window, const std::function<void()>& clickLink) {
        window->activateWindow();
        ASSERT_TRUE(test::serveUntil([&] { return QApplication::activeWindow() == window; }));
        focusReturn.returned = false;
        const int before = alerts;
        clickLink();
        ASSERT_EQ(alerts, before + 1);
        EXPECT_TRUE(test::serveUntil([&] { return focusReturn.returned; }));
        // What the window manager did last counts: the window must still be in front a while after.
        QTest::qWait(200);
        EXPECT_EQ(QApplication::activeWindow(), window)
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                             : "none");
    };

    NewsWindowPresenter::ItemsRequest request;
    request.items = {itemAt(QUrl(u"about:blank"_s))};
    NewsItemWindow news(std::move(request));
    news.setLinkOpener(noBrowser);
    news.presentation()->start();
    ASSERT_TRUE(news.isVisible());
    {
        SCOPED_TRACE("news page");
        staysInFront(&news, [&] { news.openExternally(QUrl(u"https://www.corvantis.net/news"_s)); });
    }
    news.close();

    test::TempTree tree;
    OtherProductsWindow* products = showOneTile(tree, "<p>Product</p>");
    ASSERT_TRUE(products);
    products->setLinkOpener(noBrowser);
    {
        SCOPED_TRACE("other products");
        staysInFront(products, [&] {
            products->openTileLink(products->webViews().first(), QUrl(u"https://www.corvantis.net/"_s));
        });
    }
    products->close();
    delete products;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tiles are the program's own: opening the window fetches nothing, not even what a tile names.
TEST(OtherProductsWindow, OpeningTheWindowReachesNoServer)
{
    test::LoopbackPageServer server;
    test::TempTree tree;
    tree.fileWithContents(u"t/a.html"_s,
                          "<html><head><link rel=\"icon\" href=\"" +
                              server.url(u"/favicon.ico"_s).toEncoded() + "\"></head><body><img src=\"" +
                              server.url(u"/tile.png"_s).toEncoded() + "\"><p>Product</p></body></html>");
    tree.fileWithContents(u"t/product-tiles.json"_s, R"([{"name":"A","file":"a.html"}])");

    OtherProductsWindow::show(std::nullopt, NewsChannel::direct, tree.path(u"t"_s));
    OtherProductsWindow* window = OtherProductsWindow::currentWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->webViews().size(), 1);
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(window->webViews().first(), &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(server.requests, 0);
    window->close();
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace corvantis
