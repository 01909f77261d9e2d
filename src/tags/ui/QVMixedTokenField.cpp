#include "tags/ui/QVMixedTokenField.h"

#include "toolkit/commons/StringHelpers.h"

#include "core/DebugLog.h"
#include "tags/TagLibraryHelper.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <functional>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

constexpr int kTokenObjectType = QTextFormat::UserObject + 1;
// The token's tag name on its object character.
constexpr int kTokenNameProperty = QTextFormat::UserProperty + 1;
// Which piece a character belongs to: plain pieces next to each other stay apart.
constexpr int kPieceProperty = QTextFormat::UserProperty + 2;
constexpr qreal kTokenPadding = 6;
constexpr qreal kTokenGap = 2;

QString tokenLabel(const QString& name)
{
    return name.size() > 2 ? name.mid(1, name.size() - 2) : name;
}

// Walks the characters of the field in order: a token with its name, or one plain character with its
// piece.
void walk(const QTextDocument& document,
          const std::function<void(int position, const QString* token, QChar c, const QVariant& piece)>& visit)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            const bool tokens = format.objectType() == kTokenObjectType;
            const QString name = format.property(kTokenNameProperty).toString();
            const QVariant piece = format.property(kPieceProperty);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool token = tokens && c == QChar::ObjectReplacementCharacter;
                visit(fragment.position() + int(i), token ? &name : nullptr, c, piece);
            }
        }
    }
}

QColor mix(const QColor& base, const QColor& tint, qreal amount)
{
    return QColor::fromRgbF(float(base.redF() + (tint.redF() - base.redF()) * amount),
                            float(base.greenF() + (tint.greenF() - base.greenF()) * amount),
                            float(base.blueF() + (tint.blueF() - base.blueF()) * amount));
}

// Draws a token as a rounded label of its tag name, on the line's baseline like text.
class TokenPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TokenPainter(QTextEdit* owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override
    {
        const QFontMetricsF metrics(document->defaultFont());
        const QString label = tokenLabel(format.property(kTokenNameProperty).toString());
        return {metrics.horizontalAdvance(label) + 2 * (kTokenPadding + kTokenGap), metrics.height()};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override
    {
        const QPalette& palette = m_owner->palette();
        const QRectF pill = rect.adjusted(kTokenGap, 0.5, -kTokenGap, -0.5);
        // Under a selection the text layout lays the selection colour at half strength over the token
        // after it is drawn: a white token with black text comes out light on the selection with dark
        // text, where the token's usual colours would blur into the tint.
        const QTextCursor selection = m_owner->textCursor();
        const bool selected = position >= selection.selectionStart() && position < selection.selectionEnd();
        // Opaque, so that a token stays a token under the selection's tint.
        const QColor fill =
            selected ? QColor(Qt::white)
                     : mix(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.25);
        const QColor edge = selected
                                ? QColor(Qt::white)
                                : mix(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.7);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(fill);
        const qreal radius = pill.height() / 2;
        painter->drawRoundedRect(pill, radius, radius);
        painter->setPen(selected ? QColor(Qt::black) : palette.color(QPalette::Text));
        painter->setFont(document->defaultFont());
        painter->drawText(pill, Qt::AlignCenter, tokenLabel(format.property(kTokenNameProperty).toString()));
        painter->restore();
    }

private:
    QTextEdit* m_owner;
};

QTextCharFormat tokenFormat(const QString& name, int piece)
{
    QTextCharFormat format;
    format.setObjectType(kTokenObjectType);
    format.setProperty(kTokenNameProperty, name);
    format.setProperty(kPieceProperty, piece);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setToolTip(name);
    return format;
}

QTextCharFormat plainFormat(int piece)
{
    QTextCharFormat format;
    format.setProperty(kPieceProperty, piece);
    return format;
}

} // namespace

QVMixedTokenField::QVMixedTokenField(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    document()->documentLayout()->registerHandler(kTokenObjectType, new TokenPainter(this));
    m_validTokens = TagLibraryHelper::sharedInstance().validTags();
    connect(this, &QTextEdit::textChanged, this, &QVMixedTokenField::controlTextDidChange);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &QVMixedTokenField::keepTypingPlain);
}

QVMixedTokenField::~QVMixedTokenField()
{
    m_updating = true;
}

void QVMixedTokenField::setValidTokens(const QStringList& tokens)
{
    m_validTokens = tokens;
}

QStringList QVMixedTokenField::content() const
{
    return pieces(nullptr);
}

QStringList QVMixedTokenField::pieces(QList<bool>* drawnAsToken) const
{
    QStringList pieces;
    bool inPlain = false;
    QVariant current;
    walk(*document(), [&](int, const QString* token, QChar c, const QVariant& piece) {
        if (token) {
            pieces.append(*token);
            if (drawnAsToken)
                drawnAsToken->append(true);
            inPlain = false;
            return;
        }
        if (!inPlain || piece != current) {
            pieces.append(QString());
            if (drawnAsToken)
                drawnAsToken->append(false);
            current = piece;
            inPlain = true;
        }
        pieces.last() += c;
    });
    return pieces;
}

void QVMixedTokenField::setContent(const QStringList& pieces)
{
    const bool wasUpdating = std::exchange(m_updating, true);
    document()->clear();
    QTextCursor cursor(document());
    for (const QString& piece : pieces) {
        const int id = m_nextPiece++;
        if (isToken(piece))
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(piece, id));
        else
            cursor.insertText(piece, plainFormat(id));
    }
    setTextCursor(cursor);
    m_updating = wasUpdating;
}

int QVMixedTokenField::tokenIndexFromInsertionPoint() const
{
    const int location = textCursor().selectionStart();
    QList<bool> drawnAsToken;
    const QStringList pieces = this->pieces(&drawnAsToken);
    int start = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        // A tag name still typed as text spans its length until it turns into a token.
        const int end = start + (drawnAsToken[i] ? 1 : int(pieces[i].size()));
        if (start <= location && location <= end)
            return i;
        start = end;
    }
    return 0;
}

void QVMixedTokenField::controlTextDidChange()
{
    if (m_updating)
        return;
    QList<bool> drawnAsToken;
    QStringList pieces = this->pieces(&drawnAsToken);
    DebugLog("array: %@", pieces.join(u", "_s));
    if (!pieces.isEmpty()) {
        const int i = tokenIndexFromInsertionPoint();
        const QString w = pieces.at(i);
        DebugLog("workingString: %@", w);
        QStringList converted;
        QString pending;
        qsizetype e = 0;
        for (qsizetype d = w.indexOf(u'>'); d >= 0; d = w.indexOf(u'>', e)) {
            DebugLog("there are still > in the working string");
            const QString section = w.mid(e, d - e);
            DebugLog("extracting section: %@", section);
            const qsizetype k = section.lastIndexOf(u'<');
            if (k < 0) {
                // A ">" without its "<" is dropped.
                pending += section;
            } else {
                const QString name = section.mid(k + 1);
                DebugLog("found potential token: %@", name);
                const QString token = u'<' + name + u'>';
                if (isToken(token)) {
                    DebugLog("token was valid");
                    if (!pending.isEmpty())
                        converted.append(std::exchange(pending, QString()));
                    if (k > 0)
                        converted.append(section.left(k));
                    converted.append(token);
                } else {
                    pending += section + u'>';
                }
            }
            e = d + 1;
        }
        pending += w.mid(e);
        if (!pending.isEmpty())
            converted.append(pending);
        // A piece that is one whole tag name typed as text turns too; a token stays as it is.
        const bool changed = converted != QStringList{w} || (!drawnAsToken[i] && isToken(w));
        if (!converted.isEmpty() && changed) {
            // The insertion point keeps its distance from the end: text after it is unchanged.
            const int fromEnd = document()->characterCount() - 1 - textCursor().position();
            pieces.removeAt(i);
            for (qsizetype j = 0; j < converted.size(); ++j)
                pieces.insert(i + j, converted.at(j));
            setContent(pieces);
            QTextCursor cursor = textCursor();
            cursor.setPosition(std::max(0, document()->characterCount() - 1 - fromEnd));
            setTextCursor(cursor);
        }
    }
    if (m_delegate)
        m_delegate->tokenFieldContentWasUpdated(*this);
}

void QVMixedTokenField::keepTypingPlain()
{
    // Text typed right after a token starts a plain piece of its own.
    if (!textCursor().hasSelection() && currentCharFormat().objectType() == kTokenObjectType)
        setCurrentCharFormat(plainFormat(m_nextPiece++));
}

QString QVMixedTokenField::patternBetween(int from, int to) const
{
    QString pattern;
    walk(*document(), [&](int position, const QString* token, QChar c, const QVariant&) {
        if (position >= from && position < to)
            pattern += token ? *token : QString(c);
    });
    return pattern;
}

void QVMixedTokenField::keyPressEvent(QKeyEvent* event)
{
    // One line only: Return is told, as a line edit tells it, and goes on to the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        Q_EMIT returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void QVMixedTokenField::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    // A paste, the selection's paste and a drop all land here; like every text field of the window, the
    // field takes the first line only.
    QString text = firstLineOf(source->text());
    text.remove(QChar::ObjectReplacementCharacter);
    if (textCursor().charFormat().objectType() == kTokenObjectType)
        setCurrentCharFormat(plainFormat(m_nextPiece++));
    insertPlainText(text);
}

QMimeData* QVMixedTokenField::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    mime->setText(patternBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

QSize QVMixedTokenField::sizeHint() const
{
    // As tall as a line edit in the same style.
    ensurePolished();
    const QFontMetrics metrics(font());
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.state |= QStyle::State_Sunken;
    const QSize contents(metrics.horizontalAdvance(u'x') * 17 + 4, metrics.height() + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
}

QSize QVMixedTokenField::minimumSizeHint() const
{
    return {sizeHint().width() / 2, sizeHint().height()};
}

} // namespace corvantis

#include "QVMixedTokenField.moc"
