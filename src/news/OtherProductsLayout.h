#pragma once

#include "news/FeedValues.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace corvantis {

// One advertised product: its page, shipped with the program.
struct ProductTile {
    QString name;     // compared with the running product's display name
    QString fileStem; // the page's file name without extension; also names the campaign
    QString html;
};

// Where the tiles of the other-products window go: two columns of 380 × 250 points, 16 points of margin,
// 12 between tiles; the window shows up to three rows and scrolls to the rest.
struct OtherProductsLayout {
    static constexpr int kWindowWidth = 804;
    static constexpr int kTileWidth = 380;
    static constexpr int kTileHeight = 250;
    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 12;

    int rows = 0;
    int documentHeight = 0;
    int contentHeight = 0;
    int minimumContentHeight = 0;
    QList<QRect> tiles;

    [[nodiscard]] static OtherProductsLayout forTileCount(int count);
};

// The tiles of the channel's folder ("OtherProducts", or "OtherProductsMAS" for the store edition), in
// manifest order; none when the manifest is missing or invalid or no page loads.
[[nodiscard]] std::optional<QList<ProductTile>> loadProductTiles(NewsChannel channel, const QString& folderPath = {});
// The tiles without the running product's.
[[nodiscard]] QList<ProductTile> tilesExcluding(const QList<ProductTile>& tiles,
                                                const std::optional<QString>& productName);

} // namespace corvantis
