/*
 * Paints file names in the preview table's name columns with the marks of a renaming step: boxes
 * round the script's ranges, red strike lines over deletion ranges, dimmed exclusion ranges, a
 * marker at each inserted position and a pink box for the distinguisher.
 * PreviewNameDelegate::paint picks the text, colours and ranges for its column kind from the row
 * and the step state. It then hands them to NameDrawing::draw. Scripts arrive as JSON lists, and
 * currentStepScript picks the one whose place in the sequence matches the current action. draw
 * builds a per-character style array, remaps it when invisible characters are written out,
 * truncates with an ellipsis, then paints boxes, text, strike lines and an optional arrow, in that
 * order.
 */
#include "window/ui/PreviewNameDelegate.h"

#include "window/ui/PreviewTableArrayController.h"
#include "core/QVStringUtilities.h"
#include "platform/DisplayName.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/commons/StringHelpers.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QColor kStrikeColor = QColor::fromRgbF(1.0f, 0, 0, 0.95f);
// The character inserted into the text at each position entry; it is drawn bold in the marker
// colour.
constexpr char16_t kMarker = u'\u02F0';
// Height of one name line. A taller cell centres its name in the top 20 points, and the filter
// view stacks lines this far apart.
constexpr int kLineHeight = 20;

// Per-character style: a colour (none means the drawing's base colour), whether a red strike line
// is drawn, and whether the character is an inserted marker.
struct CharStyle {
    std::optional<QColor> color;
    bool strike = false;
    bool marker = false;
};

// A box in character offsets of the current text. It is kept in step as markers are inserted and
// invisible characters written out.
struct Box {
    qint64 location = 0;
    qint64 length = 0;
    bool distinguisher = false;
};

// True when the range from location to location plus length lies within `size` characters. For
// example, 3 and 2 fit in 5, but 4 and 2 do not.
bool fits(qint64 location, qint64 length, qint64 size)
{
    return location >= 0 && length >= 0 && location + length <= size;
}

// Reads [location, length] of an entry; none when malformed.
std::optional<NameRange> rangeOf(const QVariant& value)
{
    const QVariantList pair = value.toList();
    if (pair.size() != 2)
        return std::nullopt;
    bool okLocation = false;
    bool okLength = false;
    const qint64 location = pair[0].toLongLong(&okLocation);
    const qint64 length = pair[1].toLongLong(&okLength);
    if (!okLocation || !okLength)
        return std::nullopt;
    return NameRange{location, length};
}

void paintBox(QPainter& painter, const QRectF& frame, bool distinguisher, const PreviewNameColors& colors)
{
    QPainterPath path;
    // The rect is inset by half a point so the one-point stroke lands on whole pixels; the corners
    // are 2 points round.
    path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.fillPath(path, distinguisher ? colors.distinguisherFill : colors.boxFill);
    painter.strokePath(path, QPen(distinguisher ? colors.distinguisherStroke : colors.boxStroke, 1));
}

std::unique_ptr<QTextLayout> makeLayout(const QString& text, const QFont& font,
                                        const std::vector<CharStyle>& styles, const QColor& base,
                                        const QColor& marker, QPaintDevice* device)
{
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QList<QTextLayout::FormatRange> formats;
    QFont markerFont = font;
    markerFont.setBold(true);
    // Runs of characters with the same colour and marker flag become one format range. Strike is
    // ignored here, because draw paints its own lines.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        const CharStyle& style = styles[size_t(start)];
        while (end < text.size() && styles[size_t(end)].color == style.color
               && styles[size_t(end)].marker == style.marker)
            ++end;
        QTextCharFormat format;
        if (style.marker) {
            format.setFont(markerFont);
            format.setForeground(marker);
        } else {
            format.setForeground(style.color.value_or(base));
        }
        formats.append({int(start), int(end - start), format});
        start = end;
    }
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    // One unwrapped line given a very large width, so nothing breaks; draw does its own
    // truncation.
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

} // namespace

PreviewNameColors PreviewNameColors::forAppearance(bool dark)
{
    PreviewNameColors c;
    c.name = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.unchanged = dark ? QColor(0xa8, 0xa8, 0xad) : QColor(0x63, 0x63, 0x68);
    c.removed = dark ? QColor(0xa8, 0xa8, 0xad) : QColor(0x55, 0x55, 0x55);
    c.marker = dark ? QColor(0x33, 0xb3, 0xff) : QColor(0x00, 0x5f, 0xd1);
    c.slaved = dark ? QColor(0x82, 0xae, 0xb2) : QColor(0x3a, 0x6c, 0x71);
    c.selected = Qt::white;
    // A red that reads on the rows of each appearance: the distinguisher's dark red is for its pink box.
    c.refused = dark ? QColor(0xff, 0x9a, 0x91) : QColor(0xb3, 0x26, 0x1e);
    // The boxes are light in both appearances, with dark text.
    c.boxFill = QColor(0xa5, 0xd1, 0xed);
    c.boxStroke = QColor(0x5f, 0xb6, 0xed);
    c.boxText = QColor(0x33, 0x33, 0x33);
    c.distinguisherFill = QColor(0xff, 0xc4, 0xc4);
    c.distinguisherStroke = QColor(0xe0, 0x1a, 0x1a);
    c.distinguisherText = QColor(0x8a, 0x00, 0x00);
    return c;
}

std::optional<NameRange> NameDrawing::draw(QPainter& painter, const QRectF& band) const
{
    // A working copy: markers are inserted into it, and it may be expanded and truncated, while
    // styles keeps one entry per character throughout.
    QString s = text;
    std::vector<CharStyle> styles(size_t(s.size()));
    std::vector<Box> boxes;
    const PreviewNameColors colors = PreviewNameColors::forAppearance(dark);
    // On the selection every text but the boxes' is white: a grey or blue reads on neither.
    const QColor base = selected ? colors.selected : color;
    const QColor exclusionColor = selected ? colors.selected : colors.unchanged;
    const QColor deletionColor = selected ? colors.selected : colors.removed;
    const QColor markerColor = selected ? colors.selected : colors.marker;

    // r is where the text goes: shifted right by the indent, and 20 points narrower when an arrow
    // follows.
    QRectF r = band;
    r.setLeft(r.left() + indent);
    if (addArrow)
        r.setWidth(r.width() - 20);

    auto colorRange = [&](qint64 location, qint64 length, const QColor& c) {
        for (qint64 i = location; i < location + length; ++i)
            styles[size_t(i)].color = c;
    };

    std::optional<qint64> lastPosition;
    // The script is applied only when highlighting; otherwise only the exclusion and distinguisher
    // marks appear.
    if (script && highlight) {
        for (const QVariant& entryValue : *script) {
            const QVariantMap entry = entryValue.toMap();
            if (entry.contains(u"range"_s)) {
                const auto range = rangeOf(entry.value(u"range"_s));
                // Empty or out-of-range entries are skipped rather than clipped.
                if (!range || range->length == 0 || !fits(range->location, range->length, s.size()))
                    continue;
                // On the light-blue box neither the dark palette's text, a selected row's white nor a
                // refused name's red reads.
                if (dark || selected || color == colors.refused) {
                    for (qint64 i = range->location; i < range->location + range->length; ++i)
                        styles[size_t(i)] = CharStyle{colors.boxText, false, styles[size_t(i)].marker};
                }
                boxes.push_back({range->location, range->length, false});
            } else if (entry.contains(u"deletionRange"_s)) {
                const auto range = rangeOf(entry.value(u"deletionRange"_s));
                if (!range || range->length == 0 || !fits(range->location, range->length, s.size()))
                    continue;
                // Deleted characters get the removed colour and a strike flag that later becomes a
                // red line.
                for (qint64 i = range->location; i < range->location + range->length; ++i) {
                    styles[size_t(i)].color = deletionColor;
                    styles[size_t(i)].strike = true;
                }
            } else if (entry.contains(u"exclusionRange"_s)) {
                auto range = rangeOf(entry.value(u"exclusionRange"_s));
                if (!range || range->length == 0)
                    continue;
                // If the last marker inserted so far sits at or before the range's end, the range
                // moves one to the right. For example, with a marker at 2, exclusion 3, 4 becomes
                // 4, 4.
                if (lastPosition && *lastPosition <= range->location + range->length)
                    ++range->location;
                if (!fits(range->location, range->length, s.size()))
                    continue;
                colorRange(range->location, range->length, exclusionColor);
            } else if (entry.contains(u"position"_s)) {
                bool ok = false;
                const qint64 position = entry.value(u"position"_s).toLongLong(&ok);
                if (!ok || position < 0 || position > s.size())
                    continue;
                // Inserting shifts every later character, so styles move with it. A box starting
                // at or after the marker moves right, and one spanning the marker grows by one.
                s.insert(qsizetype(position), QChar(kMarker));
                styles.insert(styles.begin() + qsizetype(position), CharStyle{std::nullopt, false, true});
                for (Box& box : boxes) {
                    if (box.location >= position)
                        ++box.location;
                    else if (box.location + box.length > position)
                        ++box.length;
                }
                lastPosition = position;
            } else if (entry.contains(u"filterPassed"_s)) {
                // The filter icon is drawn at the band's left edge, two points further out.
                const QIcon icon = entry.value(u"filterPassed"_s).toBool()
                                       ? CVTSVersion10StyleKit::imageOfFilterResultOKImage()
                                       : CVTSVersion10StyleKit::imageOfFilterResultNotOKImage();
                icon.paint(&painter, QRect(int(band.x() - 2), int(band.y()), 14, 20));
            }
        }
    }

    // The fixed exclusion range gets the same marker shift as script exclusions. The shifted range
    // is what draw returns.
    std::optional<NameRange> drawnExclusion = exclusion;
    if (drawnExclusion && drawnExclusion->length != 0) {
        if (lastPosition && *lastPosition <= drawnExclusion->location + drawnExclusion->length)
            ++drawnExclusion->location;
        if (fits(drawnExclusion->location, drawnExclusion->length, s.size()))
            colorRange(drawnExclusion->location, drawnExclusion->length, exclusionColor);
    }
    // The distinguisher is not shifted for markers. It gets a pink box and dark red text.
    if (distinguisher && distinguisher->length != 0 && fits(distinguisher->location, distinguisher->length, s.size())) {
        boxes.push_back({distinguisher->location, distinguisher->length, true});
        colorRange(distinguisher->location, distinguisher->length, colors.distinguisherText);
    }

    // Control, format and filler characters show written out, as the command line prints them, and
    // the marks follow their characters into those forms.
    QList<qsizetype> starts;
    // starts receives the first shown index of each original character plus one entry past the
    // end. Each style is copied onto every character of its written-out form, and box ends map
    // through starts.
    if (QString shown = displayedText(s, &starts); shown != s) {
        std::vector<CharStyle> shownStyles(size_t(shown.size()));
        for (qsizetype i = 0; i < s.size(); ++i) {
            for (qsizetype at = starts[i]; at < starts[i + 1]; ++at)
                shownStyles[size_t(at)] = styles[size_t(i)];
        }
        for (Box& box : boxes) {
            const qint64 end = starts[qsizetype(box.location + box.length)];
            box.location = starts[qsizetype(box.location)];
            box.length = end - box.location;
        }
        s = std::move(shown);
        styles = std::move(shownStyles);
    }

    // One line; a name wider than its column ends in "…".
    auto layout = makeLayout(s, font, styles, base, markerColor, painter.device());
    QTextLine line = layout->lineAt(0);
    if (!line.isValid())
        return drawnExclusion;
    const qreal naturalWidth = line.naturalTextWidth();
    // The text is cut back one character at a time until the kept part plus an ellipsis fits.
    // cursorToX on the uncut line gives each prefix's width.
    if (naturalWidth > r.width() && !s.isEmpty()) {
        const qreal ellipsisWidth = QFontMetricsF(font).horizontalAdvance(u'…');
        int cut = int(s.size());
        while (cut > 0 && line.cursorToX(cut) + ellipsisWidth > r.width())
            --cut;
        s = s.left(cut) + u'…';
        // The ellipsis gets a default style: base colour and no strike.
        styles.resize(size_t(cut));
        styles.push_back(CharStyle{});
        layout = makeLayout(s, font, styles, base, markerColor, painter.device());
        line = layout->lineAt(0);
    }
    // Vertically centred in the band, rounded to a whole point.
    const qreal top = std::round(band.top() + (band.height() - line.height()) / 2);
    const qreal textWidth = std::min(line.naturalTextWidth(), r.width());

    painter.save();
    // A point of slack on each side lets box strokes at the text's edges show.
    painter.setClipRect(r.adjusted(-1, 0, 1, 0), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qint64 drawnLength = s.size();
    for (const Box& box : boxes) {
        // Boxes wholly cut off by the ellipsis are skipped, and partly cut ones end at it.
        if (box.location >= drawnLength)
            continue;
        const qint64 end = std::min(box.location + box.length, drawnLength);
        const qreal x1 = line.cursorToX(int(box.location));
        const qreal x2 = line.cursorToX(int(end));
        // One point of room on the left; the right edge stays clear of the next letter.
        paintBox(painter, QRectF(r.x() + std::min(x1, x2) - 1, top, std::abs(x2 - x1) + 1, line.height()),
                 box.distinguisher, colors);
    }
    layout->draw(&painter, QPointF(r.x(), top));
    // Qt draws strike-through in the text's colour; removed text gets a red line of its own.
    const qreal strikeY = top + line.ascent() - QFontMetricsF(font).strikeOutPos();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each run of struck characters gets one line without antialiasing.
    for (qsizetype start = 0; start < qsizetype(styles.size());) {
        if (!styles[size_t(start)].strike) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < qsizetype(styles.size()) && styles[size_t(end)].strike)
            ++end;
        painter.setPen(QPen(kStrikeColor, 1));
        painter.drawLine(QPointF(r.x() + line.cursorToX(int(start)), strikeY),
                         QPointF(r.x() + line.cursorToX(int(end)), strikeY));
        start = end;
    }
    painter.restore();

    if (addArrow) {
        painter.save();
        painter.setFont(font);
        painter.setPen(selected ? colors.selected : colors.unchanged);
        // The arrow follows the text's drawn width rather than the band's, so it sits right after
        // a short name.
        painter.drawText(QRectF(r.x() + textWidth + 2, band.y(), 20, band.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, u"→"_s);
        painter.restore();
    }
    return drawnExclusion;
}

PreviewNameDelegate::PreviewNameDelegate(Kind kind, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_kind(kind)
{
}

// Highlighting needs the diff switch. With a single step, only the current and final columns
// highlight; with several steps, only the intermediate column does.
bool PreviewNameDelegate::shouldHighlight(const PreviewStepState& state, Kind kind)
{
    if (!state.dynamicDiffSwitch)
        return false;
    const bool multiStep = kind == Kind::Intermediate;
    return state.stepCount == 1 ? !multiStep : multiStep;
}

std::optional<QVariantList> PreviewNameDelegate::currentStepScript(const QByteArray& scripts,
                                                                   const QByteArray& sequence,
                                                                   int currentActionIndex)
{
    // Missing or undecodable data yields no script, which callers treat as nothing to mark.
    if (scripts.isEmpty() || sequence.isEmpty())
        return std::nullopt;
    const auto decodedScripts = QVStringUtilities::decodeJSON(scripts);
    const auto decodedSequence = QVStringUtilities::decodeJSON(sequence);
    if (!decodedScripts || !decodedSequence)
        return std::nullopt;
    const QVariantList all = decodedScripts->toList();
    const QVariantList indexes = decodedSequence->toList();
    // sequence[i] names the action of script i. The first index matching the current action
    // decides, and a match with no script at i is passed over.
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (indexes[i].toInt() != currentActionIndex)
            continue;
        if (i < all.size())
            return all[i].toList();
    }
    return std::nullopt;
}

bool PreviewNameDelegate::filterFlag(const std::optional<QVariantList>& script, const QString& key)
{
    if (!script)
        return false;
    // The first entry holding the key decides; a script without the key counts as false.
    for (const QVariant& entry : *script) {
        const QVariantMap map = entry.toMap();
        if (map.contains(key))
            return map.value(key).toBool();
    }
    return false;
}

namespace {

QString displayString(const QString& text, const PreviewStepState& state)
{
    // A step's names, too, read as they would on disk.
    const QString onDisk = fileSystemNameFromDisplayName(text);
    const QString shown = state.showInvisibles ? QVStringUtilities::makeInvisiblesVisible(onDisk) : onDisk;
    // Normalised to NFC, so composed and decomposed forms of a name draw alike.
    return shown.normalized(QString::NormalizationForm_C);
}

QString firstEntryName(const QVariantList& script)
{
    // The step's first entry carries the name that the step saw or produced.
    return script.isEmpty() ? QString() : script.front().toMap().value(u"name"_s).toString();
}

// Draws a y-up piece of the drawing kit into `frame` of a y-down painter.
template <class Draw> void drawYUp(QPainter& painter, const QRectF& frame, Draw draw)
{
    painter.save();
    painter.translate(frame.topLeft());
    {
        // The flip lasts only for this inner scope, ending before the translate is undone.
        YUpPainterScope flip(painter, frame.height());
        draw(QRectF(0, 0, frame.width(), frame.height()));
    }
    painter.restore();
}

} // namespace

void PreviewNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Selected rows get the table's framed highlight first, under the text.
    if (selected)
        CVTSVersion10StyleKit::drawPreviewTableRowWithFrame(*painter, option.rect, true);
    const auto* row = index.data(PreviewTableArrayController::RowRole).value<const PreviewRow*>();
    // A row without the RowRole pointer draws only the selection.
    if (!row)
        return;
    const bool dark = isInDarkMode();
    const PreviewNameColors colors = PreviewNameColors::forAppearance(dark);
    const bool highlight = shouldHighlight(m_state, m_kind);
    const QRectF bounds = option.rect;

    NameDrawing drawing;
    drawing.font = option.font;
    drawing.selected = selected;
    drawing.dark = dark;
    drawing.highlight = highlight;

    painter->save();
    // Every return after this point restores the painter; the clip keeps the text inside its cell.
    painter->setClipRect(option.rect);
    if (m_kind == Kind::CurrentName || m_kind == Kind::FinalName) {
        const bool current = m_kind == Kind::CurrentName;
        // The final column stays empty for rows with no diff or no final name.
        if (!current && (!row->hasDiff || row->finalName.isEmpty())) {
            painter->restore();
            return;
        }
        drawing.text = displayString(current ? row->name : row->finalName, m_state);
        if (current) {
            drawing.color = row->slaved ? colors.slaved : colors.name;
            // Root rows are drawn bold.
            drawing.font.setBold(row->root);
        } else {
            // The new name is what the user came for: as strong as the current one; red where the
            // rename will refuse it (the tooltip tells why).
            drawing.color = !row->refusal.isEmpty() ? colors.refused
                            : row->diff             ? colors.name
                                                    : colors.unchanged;
        }
        const std::optional<QVariantList> script = highlight
            ? currentStepScript(current ? row->sourceNameChangeScript : row->resultNameChangeScript,
                                row->changeScriptSequence, m_state.currentActionIndex)
            : std::nullopt;
        drawing.script = script ? &*script : nullptr;
        // Stored exclusion ranges are drawn only with fewer than two steps.
        if (m_state.stepCount < 2) {
            drawing.exclusion = current ? NameRange{row->exclusionOriginalLocation, row->exclusionOriginalLength}
                                        : NameRange{row->exclusionFinalLocation, row->exclusionFinalLength};
        }
        if (!current)
            drawing.distinguisher = NameRange{row->distinguisherLocation, row->distinguisherLength};
        // Only the top 20 points of a taller cell hold the name.
        QRectF band(bounds.x(), bounds.y(), bounds.width(), std::min<qreal>(bounds.height(), kLineHeight));
        if (!current && !row->refusal.isEmpty()) {
            // A warning sign at the cell's end, where it shows however long the name is.
            const qreal side = std::min<qreal>(14, band.height() - 2);
            const QRectF sign(band.right() - side - 3, band.center().y() - side / 2, side, side);
            const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, option.widget)
                .paint(painter, sign.toAlignedRect());
            // The name's band ends 3 points before the sign, so the ellipsis takes the overflow
            // instead of the sign.
            band.setRight(sign.left() - 3);
        }
        drawing.draw(*painter, band);
        painter->restore();
        return;
    }

    // The intermediate column: what the selected step did.
    if (!m_state.currentActionActive) {
        painter->restore();
        return;
    }
    // Both the source and the result script of the current action are needed; if either is
    // missing, the cell stays blank.
    const auto source = currentStepScript(row->sourceNameChangeScript, row->changeScriptSequence,
                                          m_state.currentActionIndex);
    const auto result = currentStepScript(row->resultNameChangeScript, row->changeScriptSequence,
                                          m_state.currentActionIndex);
    if (!source || !result) {
        painter->restore();
        return;
    }
    const QString input = displayString(firstEntryName(*source), m_state);
    const QString output = displayString(firstEntryName(*result), m_state);
    const QColor textColor = colors.name;

    // A renaming step shows its input over its output, each in half the cell, with an arrow after
    // the input. Both are dimmed when the step left the name as it was.
    if (!m_state.currentActionIsFilter) {
        drawing.color = input == output ? colors.unchanged : textColor;
        const qreal half = bounds.height() / 2;
        if (!input.isEmpty()) {
            drawing.text = input;
            drawing.addArrow = true;
            drawing.script = &*source;
            drawing.draw(*painter, QRectF(bounds.x(), bounds.y(), bounds.width(), half));
        }
        if (!output.isEmpty()) {
            drawing.text = output;
            drawing.addArrow = false;
            drawing.script = &*result;
            drawing.draw(*painter, QRectF(bounds.x(), bounds.y() + half, bounds.width(), half));
        }
        painter->restore();
        return;
    }

    if (input.isEmpty()) {
        painter->restore();
        return;
    }
    // A filter step draws one line per entry of its "lines" list, each with its own script, then a
    // result line with a label.
    const auto filter = currentStepScript(row->filterChangeScript, row->changeScriptSequence,
                                          m_state.currentActionIndex);
    const bool passed = filterFlag(filter, u"globalFilterPassed"_s);
    drawing.color = passed ? textColor : colors.unchanged;
    drawing.text = input;
    QVariantList lines;
    if (filter) {
        for (const QVariant& entry : *filter) {
            const QVariantMap map = entry.toMap();
            // If several entries hold "lines", the last one wins.
            if (map.contains(u"lines"_s))
                lines = map.value(u"lines"_s).toList();
        }
    }
    if (!filter || lines.isEmpty()) {
        painter->restore();
        return;
    }
    // Starting 23 points in leaves room for the connector pieces drawn 12 points left of r.
    QRectF r(bounds.x() + 23, bounds.y(), bounds.width() - 14, kLineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        drawYUp(*painter, QRectF(r.x() - 12, r.y() + 1, 11, 20), [&](const QRectF& frame) {
            // The first line gets the top connector, and the rest get the middle piece.
            if (i == 0)
                CVTSVersion10StyleKit::drawFilterResultTopWithFrame(*painter, frame, ResizingBehavior::AspectFit);
            else
                CVTSVersion10StyleKit::drawFilterResultMiddleWithFrame(*painter, frame, ResizingBehavior::AspectFit);
        });
        const QVariantList lineScript = lines[i].toList();
        // Each line copies the base drawing, with a 16-point indent and its own script.
        NameDrawing lineDrawing = drawing;
        lineDrawing.indent = 16;
        lineDrawing.script = &lineScript;
        lineDrawing.highlight = highlight;
        lineDrawing.draw(*painter, r);
        r.translate(0, kLineHeight);
    }
    // After the loop, r is one line below the last condition, where the bottom connector and the
    // result go.
    drawYUp(*painter, QRectF(r.x() - 12, r.y(), 25, 20), [&](const QRectF& frame) {
        CVTSVersion10StyleKit::drawFilterResultBottomWithFrame(*painter, frame, ResizingBehavior::AspectFit);
    });
    QString label;
    // Reasons are checked in order; the first flag that is set picks the label, and "Failed." is
    // used otherwise.
    if (passed)
        label = tr("Matched.");
    else if (filterFlag(filter, u"filterFailedBecauseNotFolder"_s))
        label = tr("Not a folder.");
    else if (filterFlag(filter, u"filterFailedBecauseNotFile"_s))
        label = tr("Not a file.");
    else
        label = tr("Failed.");
    const QIcon icon = passed ? CVTSVersion10StyleKit::imageOfFilterResultOKImage()
                              : CVTSVersion10StyleKit::imageOfFilterResultNotOKImage();
    icon.paint(painter, QRect(int(r.x() + 11), int(r.y()), 14, 20));
    NameDrawing labelDrawing = drawing;
    labelDrawing.text = label;
    labelDrawing.indent = 29;
    labelDrawing.script = nullptr;
    // The label has no script and no exclusion, so it draws plain, in the passed or dimmed colour.
    labelDrawing.exclusion.reset();
    labelDrawing.draw(*painter, r);
    // The and/or label is drawn over the whole cell.
    drawYUp(*painter, bounds, [&](const QRectF& frame) {
        CVTSVersion10StyleKit::drawAndOrWritingWithFrame(*painter, frame, m_state.filterOperationLabel);
    });
    painter->restore();
}

QString PreviewTextDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Plain text columns write out invisible characters the same way the name columns do.
    return displayedText(QStyledItemDelegate::displayText(value, locale));
}

} // namespace corvantis
