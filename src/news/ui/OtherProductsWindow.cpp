#include "news/ui/OtherProductsWindow.h"

#include "news/AppStoreCampaignTracking.h"
#include "news/ui/AppWindowPresentation.h"
#include "news/ui/WindowForwarding.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

namespace corvantis {
namespace {

QPointer<OtherProductsWindow>& current()
{
    static QPointer<OtherProductsWindow> window;
    return window;
}

// The tiles ship with the program and need nothing from the network. Their base address is the
// maker's site (for their links), so without this the engine would fetch the site's icon, and with it
// look the site up, as soon as the window opens.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != u"data" && scheme != u"about")
            info.block(true);
    }
};

// One profile for the tiles of every window, kept in memory only.
QWebEngineProfile* tileProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
        profile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        profile->settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    }
    return profile;
}

// Loads its tile once; every later navigation of the tile is a link for the browser.
class TilePage : public QWebEnginePage {
public:
    TilePage(OtherProductsWindow* window, QWebEngineView* view)
        : QWebEnginePage(tileProfile(), view)
        , m_window(window)
        , m_view(view)
    {
    }
    bool m_loadedOnce = false;

    // Whether a link was handed to the browser since the last call: the navigation refused for it
    // ends as a failed load, which is no failure.
    bool takeLinkHandedOn() { return std::exchange(m_linkHandedOn, false); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame && type != NavigationTypeLinkClicked)
            return true;
        // The first main-frame load is the tile's own page, handed in as text.
        if (!m_loadedOnce) {
            m_loadedOnce = true;
            return true;
        }
        if (m_window)
            m_window->openTileLink(m_view, url);
        m_linkHandedOn = true;
        return false;
    }

private:
    bool m_linkHandedOn = false;
    QPointer<OtherProductsWindow> m_window;
    QWebEngineView* m_view;
};

} // namespace

OtherProductsWindow* OtherProductsWindow::currentWindow()
{
    return current().data();
}

void OtherProductsWindow::show(const std::optional<QString>& excludingProductNamed, NewsChannel channel,
                               const QString& folderPath)
{
    if (current()) {
        current()->close();
        current()->deleteLater();
        current() = nullptr;
    }
    const std::optional<QList<ProductTile>> tiles = loadProductTiles(channel, folderPath);
    if (!tiles) {
        logLine("{Kelvary} OtherProductsWindow: no product tiles available");
        return;
    }
    const QList<ProductTile> shown = tilesExcluding(*tiles, excludingProductNamed);
    if (shown.isEmpty())
        return;
    auto* window = new OtherProductsWindow(shown);
    current() = window;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->QWidget::show();
    window->raise();
    window->activateWindow();
}

OtherProductsWindow::OtherProductsWindow(const QList<ProductTile>& tiles, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    const AppWindowPresentation presentation = AppWindowPresentation::current();
    //: window title
    setWindowTitle(presentation.decoratedTitle(tr("Other Products")));
    if (presentation.shouldFloat())
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("otherProductsScrollView"));
    // The scroll bar stays visible, so a fourth row is never a surprise.
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setWidgetResizable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);

    const OtherProductsLayout tileLayout = OtherProductsLayout::forTileCount(int(tiles.size()));
    const int scrollBarWidth = m_scrollView->verticalScrollBar()->sizeHint().width();
    // The tiles span 804 points; the scroll bar sits beside them.
    const int width = OtherProductsLayout::kWindowWidth;
    m_documentView = new QWidget;
    m_documentView->setObjectName(QStringLiteral("otherProductsDocument"));
    m_documentView->setFixedSize(width, tileLayout.documentHeight);
    m_scrollView->setWidget(m_documentView);

    for (qsizetype i = 0; i < tiles.size(); ++i) {
        auto* view = new QWebEngineView(m_documentView);
        auto* page = new TilePage(this, view);
        // The window's colour shows past the page's rounded corners.
        page->setBackgroundColor(palette().color(QPalette::Window));
        view->setPage(page);
        view->setGeometry(tileLayout.tiles.at(i));
        view->setHtml(tiles.at(i).html, QUrl(QString::fromUtf16(kMakerSite)));
        m_webViewCampaignTokens.insert(view, QStringLiteral("otherproducts-") + tiles.at(i).fileStem);
        m_webViews.append(view);
        // The engine does not follow the desktop's dark appearance; the tiles style "html.dark".
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        connect(page, &QWebEnginePage::loadFinished, this, [page, dark](bool ok) {
            if (ok && dark)
                page->runJavaScript(QStringLiteral("document.documentElement.classList.add('dark')"));
            if (!ok && !page->takeLinkHandedOn())
                logLine("{Kelvary} OtherProductsWindow: navigation failed: %@", QStringLiteral("the tile did not load"));
        });
    }

    setFixedSize(width + scrollBarWidth, tileLayout.contentHeight);
    setMinimumSize(width + scrollBarWidth, tileLayout.minimumContentHeight);
    m_scrollView->verticalScrollBar()->setValue(0);
}

QString OtherProductsWindow::campaignToken(const QWebEngineView* view) const
{
    return m_webViewCampaignTokens.value(view, QStringLiteral("otherproducts"));
}

void OtherProductsWindow::openTileLink(const QWebEngineView* view, const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return;
    const QUrl tagged = AppStoreCampaignTracking::campaignURL(url, campaignToken(view));
    if (!isExternallyOpenableLink(tagged)) {
        logLine("OtherProductsWindow: not opening a link that is no web address: %@", url.toDisplayString());
        return;
    }
    stayInFrontAcross(this, [this, &tagged] {
        if (m_linkOpener)
            m_linkOpener(tagged);
        else
            QDesktopServices::openUrl(tagged);
    });
}

} // namespace corvantis
