/*
 * Tests the fixed tile grid of the other-products panel and the loading of tiles from a JSON
 * manifest. The grid checks trace tile positions and heights for 1, 3, 5 and 7 tiles. The loading
 * checks show that entries keep manifest order, that bad entries are skipped with a log line, and
 * that a manifest yielding no tiles is refused.
 */
#include "news/OtherProductsLayout.h"

#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

TEST(OtherProductsLayout, TwoColumnsAndUpToThreeVisibleRows)
{
    struct Case {
        int tiles;
        int rows;
        int document;
        int content;
        int minimum;
    };
    // One row gives 282 (16 margin, 250 tile, 16 margin), and each further row adds 262 (250 plus
    // a 12 gap). So 7 tiles in 4 rows give 1068, while the content height stops at three rows,
    // 806. The minimum is 282 for one row and 300 from two rows on.
    const Case cases[] = {{1, 1, 282, 282, 282}, {3, 2, 544, 544, 300}, {5, 3, 806, 806, 300}, {7, 4, 1068, 806, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        const OtherProductsLayout layout = OtherProductsLayout::forTileCount(c.tiles);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.documentHeight, c.document);
        EXPECT_EQ(layout.contentHeight, c.content);
        EXPECT_EQ(layout.minimumContentHeight, c.minimum);
        ASSERT_EQ(layout.tiles.size(), c.tiles);
        EXPECT_EQ(layout.tiles.first(), QRect(16, 16, 380, 250));
        // An odd count leaves the right column of the last row empty.
        EXPECT_EQ(layout.tiles.last().left(), c.tiles % 2 ? 16 : 408);
        // Rows step by 262, so the fourth row starts at 16 + 3 * 262 = 802.
        EXPECT_EQ(layout.tiles.last().top(), 16 + (c.rows - 1) * 262);
        // A right-column tile ends at right() 787, so 787 + 1 + 16 = 804 must not exceed the
        // window width.
        EXPECT_LE(layout.tiles.last().right() + 1 + 16, OtherProductsLayout::kWindowWidth);
    }
}

TEST(OtherProductsLayout, TilesLoadInManifestOrderAndBadEntriesAreSkippedOrRefused)
{
    test::TempTree tree;
    tree.fileWithContents(u"t/a.html"_s, "<p>A</p>");
    tree.fileWithContents(u"t/b.html"_s, "<p>B</p>");
    // Of the four entries, only "a.htm" (read from a.html) and "b.html" load. "gone.html" does not
    // exist, and "../a.html" is logged as missing like it.
    tree.fileWithContents(u"t/product-tiles.json"_s,
                          R"([{"name":"Alpha","file":"a.htm"},{"name":"Gone","file":"gone.html"},
                              {"name":"Corvantis","file":"b.html"},{"name":"Up","file":"../a.html"}])");
    test::LogCapture log;
    const auto tiles = loadProductTiles(NewsChannel::direct, tree.path(u"t"_s));
    ASSERT_TRUE(tiles);
    ASSERT_EQ(tiles->size(), 2);
    EXPECT_EQ((*tiles)[0].fileStem, u"a"_s) << ".htm is served from the .html page of the same stem";
    EXPECT_EQ((*tiles)[0].html, u"<p>A</p>"_s);
    EXPECT_TRUE(log.contains(u"missing tile: gone.html"_s));
    EXPECT_TRUE(log.contains(u"missing tile: ../a.html"_s));
    EXPECT_EQ(tilesExcluding(*tiles, u"Corvantis"_s).size(), 1);
    EXPECT_EQ(tilesExcluding(*tiles, std::nullopt).size(), 2);

    // All three manifests give no tiles. Only the empty array gives no log line; a numeric name
    // and an object root are logged under the MAS channel's name.
    for (const QByteArray& manifest : {QByteArray("[]"), QByteArray(R"([{"name":1,"file":"a.html"}])"), QByteArray("{}")}) {
        tree.fileWithContents(u"t/product-tiles.json"_s, manifest);
        log.clear();
        EXPECT_FALSE(loadProductTiles(NewsChannel::mas, tree.path(u"t"_s))) << manifest.constData();
        EXPECT_EQ(log.contains(u"not found or invalid in OtherProductsMAS"_s), manifest != "[]");
    }
}

} // namespace
} // namespace corvantis
