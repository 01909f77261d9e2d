#pragma once

#include "news/NewsItemPresentation.h"
#include "news/NewsWindowPresenter.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QStackedWidget;
class QWebEngineProfile;
class QWebEngineView;

namespace corvantis {

// The panel that shows news items, one web page each, with Previous and Next when there are several.
// An automatic presentation stays hidden until its page has loaded and its owner agreed.
class NewsItemWindow : public QWidget, public NewsItemSurface {
    Q_OBJECT

public:
    // Set once launching has finished; used when a window is given no user agent.
    static std::optional<QString> defaultUserAgent;

    explicit NewsItemWindow(NewsWindowPresenter::ItemsRequest request, QWidget* parent = nullptr);
    ~NewsItemWindow() override;

    [[nodiscard]] const std::shared_ptr<NewsItemPresentation>& presentation() const { return m_presentation; }
    [[nodiscard]] QWebEngineView* webView() const { return m_webView; }
    // Shown in place of the page when an item cannot be shown.
    [[nodiscard]] QLabel* unavailableLabel() const { return m_unavailableLabel; }
    [[nodiscard]] QAction* backItem() const { return m_backItem; }
    [[nodiscard]] QAction* forwardItem() const { return m_forwardItem; }
    // Links go here instead of the desktop's browser (tests).
    void setLinkOpener(std::function<void(const QUrl&)> opener) { m_linkOpener = std::move(opener); }

    void setTitle(const QString& title) override;
    void loadPage(const QUrl& url, int requestTimeoutSeconds) override;
    void showUnavailablePage() override;
    void stopLoading() override;
    void presentWindow() override;
    void closeWindow() override;
    void setNavigationEnabled(bool back, bool forward) override;
    void openExternally(const QUrl& url) override;

private:
    std::shared_ptr<NewsItemPresentation> m_presentation;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_unavailableLabel = nullptr;
    QAction* m_backItem = nullptr;
    QAction* m_forwardItem = nullptr;
    std::function<void(const QUrl&)> m_linkOpener;
};

} // namespace corvantis
