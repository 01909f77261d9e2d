#pragma once

#include "news/OtherProductsLayout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QWebEngineView;

namespace corvantis {

// The panel that advertises the maker's other programs: each a small page shipped with the program,
// in two columns. Links open in the desktop's browser; the tiles never navigate. One at a time.
class OtherProductsWindow : public QWidget {
    Q_OBJECT

public:
    // Where the tiles' relative links and images resolve.
    static constexpr char16_t kMakerSite[] = u"https://www.corvantis.net/";

    // Closes the open window and opens a new one without the named product's tile; nothing when no
    // tile remains.
    static void show(const std::optional<QString>& excludingProductNamed, NewsChannel channel,
                     const QString& folderPath = {});
    [[nodiscard]] static OtherProductsWindow* currentWindow();

    OtherProductsWindow(const QList<ProductTile>& tiles, QWidget* parent = nullptr);

    [[nodiscard]] const QList<QWebEngineView*>& webViews() const { return m_webViews; }
    [[nodiscard]] QString campaignToken(const QWebEngineView* view) const;
    [[nodiscard]] QScrollArea* scrollView() const { return m_scrollView; }
    [[nodiscard]] QWidget* documentView() const { return m_documentView; }
    void setLinkOpener(std::function<void(const QUrl&)> opener) { m_linkOpener = std::move(opener); }
    // A link chosen in a tile: to the browser, tagged with the tile's campaign.
    void openTileLink(const QWebEngineView* view, const QUrl& url);

private:
    QList<QWebEngineView*> m_webViews;
    QHash<const QWebEngineView*, QString> m_webViewCampaignTokens;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_documentView = nullptr;
    std::function<void(const QUrl&)> m_linkOpener;
};

} // namespace corvantis
