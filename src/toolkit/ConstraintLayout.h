#pragma once

#include "toolkit/LayoutConstraint.h"

#include <QLayout>

#include <memory>

namespace corvantis {

// Implemented by containers that make constraints of their own for their subviews (stacks).
class ConstraintGenerator {
public:
    virtual ~ConstraintGenerator() = default;
    [[nodiscard]] virtual LayoutConstraintList generatedConstraints() = 0;
};

// Lays out a view tree from the constraints its views hold. The topmost view of a chain of views with
// this layout is the constraint root: it gathers every constraint below it into one solver, whose
// edit variables are its own width and height, and places all its descendants. The layouts of the
// views inside only pass their invalidations up. Views under other Qt layouts are leaves.
class ConstraintLayout : public QLayout {
    Q_OBJECT
public:
    explicit ConstraintLayout(QWidget* parent);
    ~ConstraintLayout() override;

    // The widget's constraint layout, installed when it has no layout yet; null when it has another one.
    static ConstraintLayout* ensure(QWidget* widget);

    [[nodiscard]] ConstraintLayout* rootLayout();
    [[nodiscard]] bool isRoot() { return rootLayout() == this; }

    // Solves and places the subviews for the root's current size.
    void layoutNow();

    // For the layout validator: whether a view's frame is not fixed by the constraints, and how many
    // constraints (including its intrinsic size) bear on one axis of it.
    [[nodiscard]] bool hasAmbiguousLayout(const QWidget* view);
    [[nodiscard]] int constraintsAffecting(const QWidget* view, Qt::Orientation orientation);

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return 0; }
    [[nodiscard]] QLayoutItem* itemAt(int) const override { return nullptr; }
    [[nodiscard]] QLayoutItem* takeAt(int) override { return nullptr; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize maximumSize() const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override
    {
        return Qt::Horizontal | Qt::Vertical;
    }
    void setGeometry(const QRect& rect) override;
    // A size hint changed: only intrinsic sizes are read again.
    void invalidate() override;
    // Constraints, subviews or stack rows changed: the root gathers everything again.
    void invalidateStructure();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

// A scroll area places its viewport, scroll bars and the rows or document inside itself: the layout
// of the views around it never reaches in, and a document laid out by constraints is a root of its own.
[[nodiscard]] bool placesSubviewsItself(const QWidget* view);

// Whether a view is placed by its autoresizing frame rather than constraints; the toolkit turns it
// off for every view it places. Only the layout validator reads it.
void setTranslatesAutoresizingMaskIntoConstraints(QWidget* view, bool translates);
[[nodiscard]] bool translatesAutoresizingMaskIntoConstraints(const QWidget* view);

} // namespace corvantis
