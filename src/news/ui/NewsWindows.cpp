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
    std::shared_ptr<NewsItemWindowHandle> presentItems(ItemsRequest request) override
    {
        auto* window = new NewsItemWindow(std::move(request));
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
    }
};

} // namespace

std::shared_ptr<NewsWindowPresenter> makeNewsWindowPresenter()
{
    return std::make_shared<WebNewsWindowPresenter>();
}

} // namespace corvantis
