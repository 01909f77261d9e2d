/*
 * Lays out the other-products window as a two-column grid and loads the tile pages it shows from
 * the channel's folder. loadProductTiles reads product-tiles.json and then each listed HTML page.
 * tilesExcluding drops the running product's tile, and forTileCount turns the number of tiles left
 * into rectangles and heights.
 */
#include "news/OtherProductsLayout.h"

#include "platform/Log.h"
#include "platform/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvantis {

OtherProductsLayout OtherProductsLayout::forTileCount(int count)
{
    OtherProductsLayout layout;
    // Rows round up and a negative count counts as zero: 5 tiles give 3 rows, and 0 tiles give 0
    // rows.
    layout.rows = (std::max(count, 0) + 1) / 2;
    // For 3 rows the height is 3 × 250 + 2 × 12 + 2 × 16 = 806 points; 0 rows give 32 − 12 = 20.
    auto heightOf = [](int rows) { return rows * kTileHeight + (rows - 1) * kSpacing + 2 * kMargin; };
    layout.documentHeight = heightOf(layout.rows);
    // The visible area stops at three rows. For example, 4 rows make a document 1068 points high,
    // but the content is 806 and the rest scrolls.
    layout.contentHeight = heightOf(std::min(layout.rows, 3));
    // One row gives 282, so the minimum is 282. Two rows give 544, so the minimum is capped at
    // 300.
    layout.minimumContentHeight = std::min(300, layout.contentHeight);
    for (int i = 0; i < count; ++i) {
        const int column = i % 2;
        const int row = i / 2;
        // Index 2 lands in column 0, row 1, at x 16 and y 16 + 262 = 278.
        layout.tiles.append(QRect(kMargin + column * (kTileWidth + kSpacing), kMargin + row * (kTileHeight + kSpacing),
                                  kTileWidth, kTileHeight));
    }
    return layout;
}

std::optional<QList<ProductTile>> loadProductTiles(NewsChannel channel, const QString& folderPath)
{
    const QString folderName = channel == NewsChannel::mas ? QStringLiteral("OtherProductsMAS")
                                                           : QStringLiteral("OtherProducts");
    // An empty folder path means the folder shipped in the resources; the directory of the
    // manifest's resource path is used.
    const QString folder = folderPath.isEmpty() ? QFileInfo(resourcePath(folderName + QStringLiteral("/product-tiles.json"))).path()
                                                : folderPath;
    QFile manifest(QDir(folder).filePath(QStringLiteral("product-tiles.json")));
    QList<std::pair<QString, QString>> entries;
    bool valid = manifest.open(QIODevice::ReadOnly);
    if (valid) {
        const QJsonDocument document = QJsonDocument::fromJson(manifest.readAll());
        // A top-level value that is not an array fails, and then the loop sees no entries. Any
        // entry without text name and file fails the whole manifest instead of being skipped.
        valid = document.isArray();
        for (const QJsonValue& value : document.array()) {
            const QJsonObject entry = value.toObject();
            if (!value.isObject() || !entry.value(QStringLiteral("name")).isString()
                || !entry.value(QStringLiteral("file")).isString()) {
                valid = false;
                break;
            }
            entries.append({entry.value(QStringLiteral("name")).toString(), entry.value(QStringLiteral("file")).toString()});
        }
    }
    if (!valid) {
        logLine("{Kelvary} OtherProductsWindow: product-tiles.json not found or invalid in %@", folderName);
        return std::nullopt;
    }
    QList<ProductTile> tiles;
    for (const auto& [name, file] : entries) {
        const QString stem = QFileInfo(file).completeBaseName();
        // Only a page of this folder.
        QFile page(QDir(folder).filePath(stem + QStringLiteral(".html")));
        // An entry whose file names a subfolder or has no stem is logged and skipped, and so is a
        // page that is missing. With completeBaseName, "tile.htm" looks for "tile.html".
        if (stem.isEmpty() || file.contains(u'/') || !page.open(QIODevice::ReadOnly)) {
            logLine("{Kelvary} OtherProductsWindow: missing tile: %@", file);
            continue;
        }
        tiles.append(ProductTile{name, stem, QString::fromUtf8(page.readAll())});
    }
    // When no listed page loads, the result is the same as for an invalid manifest.
    if (tiles.isEmpty())
        return std::nullopt;
    return tiles;
}

QList<ProductTile> tilesExcluding(const QList<ProductTile>& tiles, const std::optional<QString>& productName)
{
    QList<ProductTile> kept;
    for (const ProductTile& tile : tiles) {
        if (!productName || tile.name != *productName)
            kept.append(tile);
    }
    return kept;
}

} // namespace corvantis
