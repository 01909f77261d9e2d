/*
 * Builds the presenter that puts news windows on screen. presentItems creates a NewsItemWindow,
 * passes the shared link opener on when one was given, wraps the window in a handle and then
 * starts its presentation. The caller keeps the window alive only through that handle. The handle
 * watches the window through a QPointer, so close and the destructor do nothing once the window is
 * already gone, and dropping the last shared reference schedules the window's deletion.
 */
#include "news/ui/NewsWindows.h"

#include "news/ui/NewsItemWindow.h"
#include "news/ui/OtherProductsWindow.h"

#include <QPointer>

namespace corvantis {
namespace {

class WindowHandle : public NewsItemWindowHandle {
public:
    explicit WindowHandle(NewsItemWindow* window)
        : m_window(window)
    {
    }
    ~WindowHandle() override
    {
        if (m_window)
            m_window->deleteLater();
    }
    void close() override
    {
        if (m_window)
            m_window->close();
    }

private:
    QPointer<NewsItemWindow> m_window;
};

class WebNewsWindowPresenter : public NewsWindowPresenter {
public:
    explicit WebNewsWindowPresenter(std::function<void(const QUrl&)> openLink)
        : m_openLink(std::move(openLink))
    {
    }

    std::shared_ptr<NewsItemWindowHandle> presentItems(ItemsRequest request) override
    {
        auto* window = new NewsItemWindow(std::move(request));
        if (m_openLink)
            window->setLinkOpener(m_openLink);
        auto handle = std::make_shared<WindowHandle>(window);
        window->presentation()->start();
        return handle;
    }
    void setDefaultUserAgent(std::optional<QString> userAgent) override
    {
        NewsItemWindow::defaultUserAgent = std::move(userAgent);
    }
    void showOtherProducts(std::optional<QString> excluded, NewsChannel channel) override
    {
        OtherProductsWindow::show(excluded, channel);
        // show returns without opening a window when no tiles load or every tile is excluded, so
        // currentWindow can be null here and the opener is then not passed on.
        if (OtherProductsWindow* window = OtherProductsWindow::currentWindow(); window && m_openLink)
            window->setLinkOpener(m_openLink);
    }

private:
    std::function<void(const QUrl&)> m_openLink;
};

} // namespace

std::shared_ptr<NewsWindowPresenter> makeNewsWindowPresenter(std::function<void(const QUrl&)> openLink)
{
    return std::make_shared<WebNewsWindowPresenter>(std::move(openLink));
}

} // namespace corvantis
