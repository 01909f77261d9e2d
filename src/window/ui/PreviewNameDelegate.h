#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariantList>

#include <optional>

class QPainter;

namespace corvantis {

// What the name cells need to know of the action list and the user's switches; the main window sets
// it before the table is drawn.
struct PreviewStepState {
    int stepCount = 1;
    int currentActionIndex = 0;
    bool currentActionActive = true;
    bool currentActionIsFilter = false;
    QString filterOperationLabel; // the joining word of the selected filter's conditions
    bool dynamicDiffSwitch = true; // highlighting on
    bool showInvisibles = false;
};

// A part of a name, in UTF-16 units of the name as drawn.
struct NameRange {
    qint64 location = 0;
    qint64 length = 0;
};

// The colours of the name columns on a light or dark table. Every text reads at 4.5:1 or better on the
// rows, on the selection (where text is white) and on the marks' boxes.
struct PreviewNameColors {
    QColor name;      // current and new names
    QColor unchanged; // a new name equal to the current one, text a step was told to leave alone
    QColor removed;   // text a step removed (struck through)
    QColor marker;    // where a step inserted text
    QColor slaved;    // a file that follows its main file
    QColor selected;  // any text of a selected row
    QColor refused;   // a new name the rename will refuse
    QColor boxFill, boxStroke, boxText;                               // what a step produced
    QColor distinguisherFill, distinguisherStroke, distinguisherText; // told apart from a namesake

    [[nodiscard]] static PreviewNameColors forAppearance(bool dark);
};

// Draws a name with the marks of one step's change script: a light-blue box around what the step
// produced, grey strike-through for what it removed, grey for what it was told to leave alone, a small
// marker where it inserted text, and pass or fail icons of filter lines; a pink box with red text for
// the conflict distinguisher. Marks that do not fit the name are skipped.
struct NameDrawing {
    QString text;
    QFont font;
    QColor color;
    bool selected = false; // a selected row draws white text under the marks
    bool dark = false;
    bool addArrow = false; // "→" after the name
    int indent = 2;
    const QVariantList* script = nullptr; // the step's entries, or none
    bool highlight = false;               // whether the script's marks are drawn
    std::optional<NameRange> exclusion;
    std::optional<NameRange> distinguisher;

    // Draws into the band `rect` (one line, centred vertically). Answers the exclusion range as drawn
    // (moved one to the right when an insertion marker lies before its end).
    std::optional<NameRange> draw(QPainter& painter, const QRectF& rect) const;
};

// The delegate of the current-name, intermediate and new-name columns of the preview table.
class PreviewNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Kind { CurrentName, FinalName, Intermediate };

    PreviewNameDelegate(Kind kind, QObject* parent = nullptr);

    void setStepState(const PreviewStepState& state) { m_state = state; }
    [[nodiscard]] const PreviewStepState& stepState() const { return m_state; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // With one step the current and new names show its marks; with more only the intermediate column.
    [[nodiscard]] static bool shouldHighlight(const PreviewStepState& state, Kind kind);
    // The script of the step at `currentActionIndex` in a record's stored per-step scripts, found
    // through its stored step sequence; none when the step did not run for the file.
    [[nodiscard]] static std::optional<QVariantList>
    currentStepScript(const QByteArray& scripts, const QByteArray& sequence, int currentActionIndex);
    // The value of the first entry with `key` ("globalFilterPassed", ...) of a filter script.
    [[nodiscard]] static bool filterFlag(const std::optional<QVariantList>& script, const QString& key);

private:
    Kind m_kind;
    PreviewStepState m_state;
};

// The delegate of the other columns (the path, the captures): their text shown as outside text is.
class PreviewTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace corvantis
