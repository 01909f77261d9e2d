#include "news/ui/NewsItemWindow.h"

#include "news/ui/AppWindowPresentation.h"
#include "news/ui/WindowForwarding.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace corvantis {
namespace {

// Hands the page's navigation decisions to the presentation logic.
class NewsPage : public QWebEnginePage {
public:
    NewsPage(QWebEngineProfile* profile, std::weak_ptr<NewsItemPresentation> presentation, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_presentation(std::move(presentation))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const auto presentation = m_presentation.lock();
        if (!presentation)
            return false;
        // Links in frames go to the browser as well: nothing a page links to loads in the window.
        const bool linkActivation = type == NavigationTypeLinkClicked;
        if (!isMainFrame && !linkActivation)
            return true;
        return presentation->decideNavigation(url, linkActivation);
    }

private:
    std::weak_ptr<NewsItemPresentation> m_presentation;
};

} // namespace

std::optional<QString> NewsItemWindow::defaultUserAgent;

NewsItemWindow::NewsItemWindow(NewsWindowPresenter::ItemsRequest request, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_presentation(std::make_shared<NewsItemPresentation>(
          request.items, request.startIndex, request.channel, request.presentsAfterSuccessfulLoad))
{
    const AppWindowPresentation appPresentation = AppWindowPresentation::current();
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (appPresentation.shouldFloat())
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() * 9 / 10 : QSize();
    const QSize content = NewsItemPresentation::contentSize(m_presentation->currentItem(), available);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_presentation->hasNavigation()) {
        auto* toolbar = new QToolBar(this);
        toolbar->setObjectName(QStringLiteral("newsNavigation"));
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolbar->setMovable(false);
        //: toolbar button
        m_backItem = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Previous"));
        //: toolbar tooltip
        m_backItem->setToolTip(tr("Previous item"));
        m_backItem->setObjectName(QStringLiteral("newsBack"));
        //: toolbar button
        m_forwardItem = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Next"));
        //: toolbar tooltip
        m_forwardItem->setToolTip(tr("Next item"));
        m_forwardItem->setObjectName(QStringLiteral("newsForward"));
        std::weak_ptr<NewsItemPresentation> weak = m_presentation;
        connect(m_backItem, &QAction::triggered, this, [weak] {
            if (auto p = weak.lock())
                p->navigateBack();
        });
        connect(m_forwardItem, &QAction::triggered, this, [weak] {
            if (auto p = weak.lock())
                p->navigateForward();
        });
        layout->addWidget(toolbar);
    }

    // Each window its own profile, as the user agent is the profile's; nothing is kept on disk.
    m_profile = new QWebEngineProfile(this);
    const std::optional<QString> agent = request.userAgent ? request.userAgent : defaultUserAgent;
    if (agent)
        m_profile->setHttpUserAgent(*agent);
    m_webView = new QWebEngineView(this);
    auto* page = new NewsPage(m_profile, m_presentation, m_webView);
    m_webView->setPage(page);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_webView);
    //: news window, in place of an item whose page cannot be shown
    m_unavailableLabel = new QLabel(tr("This news item could not be shown."), m_pages);
    m_unavailableLabel->setObjectName(QStringLiteral("newsUnavailable"));
    m_unavailableLabel->setAlignment(Qt::AlignCenter);
    m_unavailableLabel->setWordWrap(true);
    m_unavailableLabel->setMargin(20);
    m_pages->addWidget(m_unavailableLabel);
    layout->addWidget(m_pages, 1);

    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_presentation->pageDidFinishLoading();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                if (!m_presentation->mainFrameResponse(info.errorCode()))
                    break;
                // A manual window shows the server's page as it came.
                m_presentation->pageDidFinishLoading();
            } else {
                m_presentation->pageDidFail(info.errorString(), false);
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // A load stopped on purpose (a refused navigation, the time-out) is no failure of its own.
            m_presentation->pageDidFail(info.errorString(), true);
            break;
        case QWebEngineLoadingInfo::LoadStartedStatus:
            break;
        }
    });

    m_presentation->setSurface(this);
    m_presentation->setDecorateTitle(
        [appPresentation](const QString& title) { return appPresentation.decoratedTitle(title); });
    m_presentation->setOnItemViewed(std::move(request.onItemViewed));
    m_presentation->setShouldPresent(std::move(request.shouldPresent));
    m_presentation->setOnPresentationFailure(std::move(request.onPresentationFailure));

    const int toolbarHeight = m_presentation->hasNavigation() ? layout->itemAt(0)->sizeHint().height() : 0;
    resize(content.width(), content.height() + toolbarHeight);
    setMinimumSize(content.width(), content.height() + toolbarHeight);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

NewsItemWindow::~NewsItemWindow()
{
    m_presentation->setSurface(nullptr);
    // The page goes before its profile.
    delete m_webView;
    m_webView = nullptr;
}

void NewsItemWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void NewsItemWindow::loadPage(const QUrl& url, int)
{
    m_pages->setCurrentWidget(m_webView);
    m_webView->load(url);
}

void NewsItemWindow::showUnavailablePage()
{
    // The previous item's page goes, so nothing of it stays behind the message or comes back with it.
    m_webView->stop();
    m_webView->setHtml(QString());
    m_pages->setCurrentWidget(m_unavailableLabel);
}

void NewsItemWindow::stopLoading()
{
    m_webView->stop();
}

void NewsItemWindow::presentWindow()
{
    show();
    raise();
    activateWindow();
    // Opened while a dialog is modal (the summary after a batch), the window would stay behind the one
    // the dialog returns to, its impression counted but unseen.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        comeForwardAfterModal(this, modal);
}

void NewsItemWindow::closeWindow()
{
    close();
}

void NewsItemWindow::setNavigationEnabled(bool back, bool forward)
{
    if (m_backItem)
        m_backItem->setEnabled(back);
    if (m_forwardItem)
        m_forwardItem->setEnabled(forward);
}

void NewsItemWindow::openExternally(const QUrl& url)
{
    stayInFrontAcross(this, [this, &url] {
        if (m_linkOpener)
            m_linkOpener(url);
        else
            QDesktopServices::openUrl(url);
    });
}

} // namespace corvantis
