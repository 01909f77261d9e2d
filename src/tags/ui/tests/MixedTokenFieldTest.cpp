#include "tags/ui/QVMixedTokenField.h"
#include "toolkit/SystemAppearance.h"

#include "support/Contrast.h"
#include "support/ShownTokens.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

struct CountingDelegate final : QVMixedTokenFieldDelegateProtocol {
    int updates = 0;
    void tokenFieldContentWasUpdated(QVMixedTokenField&) override { ++updates; }
};

TEST(MixedTokenField, TypedTagsBecomeTokensAndTheRestStaysText)
{
    const struct {
        const char16_t* typed;
        QStringList pieces;
        QStringList tokens;
    } cases[] = {
        {u"IMG_<Artist>", {u"IMG_"_s, u"<Artist>"_s}, {u"<Artist>"_s}},
        {u"<Foo>x<Artist>", {u"<Foo>"_s, u"x"_s, u"<Artist>"_s}, {u"<Artist>"_s}},
        {u"a>b", {u"ab"_s}, {}},
        {u"<<Artist>", {u"<"_s, u"<Artist>"_s}, {u"<Artist>"_s}},
        {u"<Artist>_<Song>", {u"<Artist>"_s, u"_"_s, u"<Song>"_s}, {u"<Artist>"_s, u"<Song>"_s}},
        // Only exact names turn: the case differs.
        {u"<ARTISt>", {u"<ARTISt>"_s}, {}},
        // A tag no panel lists is still a token.
        {u"<Scene>", {u"<Scene>"_s}, {u"<Scene>"_s}},
        // A tag that is the whole field.
        {u"<Dpi>", {u"<Dpi>"_s}, {u"<Dpi>"_s}},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        QVMixedTokenField field;
        CountingDelegate delegate;
        field.setTagBasedAction(&delegate);
        field.show();
        QTest::keyClicks(&field, typed);
        EXPECT_EQ(field.content(), c.pieces);
        EXPECT_EQ(test::shownTokens(field), c.tokens);
        // Told after every change, also when nothing turned into a token.
        EXPECT_EQ(delegate.updates, typed.size());
    }

    // A tag typed right after a token is a piece of its own, and turns as well.
    QVMixedTokenField field;
    field.show();
    field.setContent({u"<Artist>"_s});
    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, u"<Year>"_s);
    EXPECT_EQ(test::shownTokens(field), (QStringList{u"<Artist>"_s, u"<Year>"_s}));
    EXPECT_EQ(field.textCursor().position(), 2);
    QTest::keyClicks(&field, u"x"_s);
    EXPECT_EQ(field.content(), (QStringList{u"<Artist>"_s, u"<Year>"_s, u"x"_s}));
}

// A token's name reads on its pill, also under the selection's tint, light and dark. The name is
// written in solid glyphs so that its colour shows unblended.
TEST(MixedTokenField, TokensReadOnTheirOwnAndUnderTheSelection)
{
    const QString token = u"<\u2588\u2588\u2588>"_s;
    for (const bool dark : {false, true}) {
        QVMixedTokenField field;
        const QPalette palette = dark ? darkPalette() : lightPalette();
        field.setPalette(palette);
        field.setValidTokens({token});
        field.setContent({u"a"_s, token, u"b"_s});
        field.resize(240, 30);
        field.show();
        QApplication::setActiveWindow(&field);
        field.setFocus();
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (selected ? ", selected" : ""));
            if (selected)
                field.selectAll();
            const QImage image = field.viewport()->grab().toImage();
            QTextCursor cursor(field.document());
            cursor.setPosition(1);
            const QRect start = field.cursorRect(cursor);
            cursor.setPosition(2);
            const QRect end = field.cursorRect(cursor);
            const QRect pill =
                QRect(QPoint(start.x(), start.y()), QPoint(end.x(), start.bottom())).adjusted(4, 2, -4, -2);
            ASSERT_GT(pill.width(), 10);
            EXPECT_GE(test::inkContrast(image, pill), 4.5);
            // The selection is drawn, behind the plain text beside the token.
            const QRgb highlight = palette.color(QPalette::Highlight).rgb();
            int highlighted = 0;
            for (int x = 0; x < start.x(); ++x)
                highlighted += image.pixel(x, start.center().y()) == highlight ? 1 : 0;
            EXPECT_EQ(highlighted > 0, selected);
        }
    }
}

TEST(MixedTokenField, TokensCountAsOneCharacterForTheInsertionPoint)
{
    QVMixedTokenField field;
    field.setContent({u"IMG_"_s, u"<Artist>"_s, u"_"_s});
    EXPECT_EQ(field.toPlainText().size(), 6);
    // A boundary belongs to the earlier piece.
    const int expected[] = {0, 0, 0, 0, 0, 1, 2};
    for (int position = 0; position <= 6; ++position) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(position);
        field.setTextCursor(cursor);
        EXPECT_EQ(field.tokenIndexFromInsertionPoint(), expected[position]) << position;
    }

    // Text typed after a token is a piece of its own, and a copy gives the pattern.
    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, u"1"_s);
    EXPECT_EQ(field.content(), (QStringList{u"IMG_"_s, u"<Artist>"_s, u"_1"_s}));
    field.moveCursor(QTextCursor::Start);
    QTest::keyClick(&field, Qt::Key_Right);
    field.moveCursor(QTextCursor::End, QTextCursor::KeepAnchor);
    field.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"MG_<Artist>_1"_s);

    // Setting the content tells no one.
    CountingDelegate delegate;
    field.setTagBasedAction(&delegate);
    field.setContent({u"<Song>"_s});
    EXPECT_EQ(delegate.updates, 0);
}

TEST(MixedTokenField, PastedTagsTurnIntoTokensWhereTheyLand)
{
    QVMixedTokenField field;
    field.show();
    field.setContent({u"IMG__1"_s});
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(4);
    field.setTextCursor(cursor);
    // Only the first line of a paste arrives, and the action hears of it once.
    CountingDelegate delegate;
    field.setTagBasedAction(&delegate);
    QApplication::clipboard()->setText(u"<ImageWidth>\n<Artist>"_s);
    field.paste();
    EXPECT_EQ(field.content(), (QStringList{u"IMG_"_s, u"<ImageWidth>"_s, u"_1"_s}));
    EXPECT_EQ(field.textCursor().position(), 5);
    EXPECT_EQ(delegate.updates, 1);
    // A drop too, at the end, where it lands.
    QMimeData dropped;
    dropped.setText(u"x_\r\ny"_s);
    const QPoint end = field.cursorRect(field.textCursor()).center() + QPoint(40, 0);
    QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &enter);
    QDragMoveEvent move(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &move);
    QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &drop);
    EXPECT_EQ(field.content().join(QString()), u"IMG_<ImageWidth>_1x_"_s);

    // Pasted over a selection, before a token, into an empty field: the tags turn wherever they land.
    const struct {
        QStringList before;
        int from;
        int to;
        const char16_t* pasted;
        QStringList after;
    } cases[] = {
        {{u"<Artist>"_s, u"x"_s}, 0, 2, u"<Year>", {u"<Year>"_s}},
        {{u"<Artist>"_s}, 0, 0, u"a<Year>b", {u"a"_s, u"<Year>"_s, u"b"_s, u"<Artist>"_s}},
        {{u"<Artist>"_s}, 1, 1, u"<Year><Song>", {u"<Artist>"_s, u"<Year>"_s, u"<Song>"_s}},
        {{}, 0, 0, u"<Year>", {u"<Year>"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pasted).toStdString());
        field.setContent(c.before);
        QTextCursor selection = field.textCursor();
        selection.setPosition(c.from);
        selection.setPosition(c.to, QTextCursor::KeepAnchor);
        field.setTextCursor(selection);
        QApplication::clipboard()->setText(QString::fromUtf16(c.pasted));
        field.paste();
        EXPECT_EQ(field.content(), c.after);
        QStringList tokens = c.after;
        tokens.removeIf([](const QString& piece) { return !piece.startsWith(u'<'); });
        EXPECT_EQ(test::shownTokens(field), tokens);
    }
}

} // namespace
} // namespace corvantis
