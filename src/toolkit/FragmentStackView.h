#pragma once

#include "toolkit/BrickType.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/AnyVariable.h"

#include "platform/Log.h"
#include "toolkit/BuildTrace.h"

#include <QMarginsF>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace corvantis {

class FragmentStackView;

// A wall used as one row of a fragment stack.
class FragmentWall : public Wall {
    Q_OBJECT
public:
    explicit FragmentWall(QWidget* parent = nullptr)
        : Wall(parent)
    {
    }
    // Called when a stack takes the row in.
    virtual void didInstall(FragmentStackView* stack);
};

// A stack of rows that hide and show. Visible rows are chained along the orientation with the
// spacing between them and the edge insets around them; a hidden row takes no room.
class FragmentStackView : public QWidget, public ConstraintGenerator {
    Q_OBJECT
public:
    static constexpr float visibilityNotVisible = 0;
    static constexpr float visibilityDetachOnlyIfNecessary = 900;
    static constexpr float visibilityMustHold = 1000;

    explicit FragmentStackView(QWidget* parent = nullptr);

    std::function<void(QPainter&, const QRectF&)> backgroundDrawingFunc;
    std::optional<QColor> backgroundColor;
    bool inheritsFlipped = false;

    // Horizontal when made, as the platform's stacks are; panels set vertical.
    [[nodiscard]] Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    [[nodiscard]] double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    [[nodiscard]] QMarginsF edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const QMarginsF& insets);

    [[nodiscard]] const std::vector<QPointer<QWidget>>& arrangedSubviews() const { return m_arranged; }
    void addArrangedSubview(QWidget* view);
    void insertArrangedSubview(QWidget* view, int index);
    [[nodiscard]] float visibilityPriority(const QWidget* view) const;
    void setVisibilityPriority(QWidget* view, float priority);

    void hugContentVertically();
    void addFragment(FragmentWall* fragment);
    void insertFragmentAtTop(FragmentWall* fragment);
    void insertFragmentAboveLastTwo(FragmentWall* fragment);
    void hideView(QWidget* view);
    void showView(QWidget* view);

    [[nodiscard]] LayoutConstraintList generatedConstraints() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pruneArranged();
    void relayout();

    Qt::Orientation m_orientation = Qt::Horizontal;
    double m_spacing = 8;
    QMarginsF m_edgeInsets;
    std::vector<QPointer<QWidget>> m_arranged;
};

// A row that hides itself while an expression over Boolean user-defaults keys is true.
class HideableFragmentWall : public FragmentWall {
    Q_OBJECT
public:
    explicit HideableFragmentWall(QWidget* parent = nullptr);
    HideableFragmentWall(const QString& storageKey, bool initialValue);

    QStringList storageKeys;
    std::function<bool(const QStringList&)> shouldHideExpression = [](const QStringList&) { return false; };
    QPointer<FragmentStackView> parentStackView;
    // Defaults registered for the keys, by position; an absent one registers nothing.
    std::vector<std::optional<bool>> initialValues;
    // One observer per key, made at installation; they end with the row.
    std::vector<QPointer<QObject>> kvoResponders;

    void configure(const QString& storageKey, bool initialValue);
    void updateVisibility();
    void didInstall(FragmentStackView* stack) override;

    static HideableFragmentWall* wrapping(QWidget* view, const QStringList& storageKeys,
                                          std::vector<std::optional<bool>> initialValues,
                                          std::function<bool(const QStringList&)> shouldHideExpression);
    static HideableFragmentWall* wrapping(QWidget* view, const QString& storageKey, bool initialValue,
                                          bool withFactoryInsets);
};

// True unless one of the keys reads false in the standard defaults; true for no keys.
[[nodiscard]] bool allStoredFlagsTrue(const QStringList& keys);

// Hides or shows a row with a variable's value once activated, for as long as the row lives.
template <typename T> class FragmentWallBinding : public Binding {
public:
    FragmentWallBinding(FragmentWall* fragmentWall, AnyReadOnlyVariable<T> variable,
                        std::function<bool(const T&)> shouldHideClosure)
        : m_fragmentWall(fragmentWall)
        , m_variable((traceLine(lcToolkitBuild(), "frag wall bind - init 1"), std::move(variable)))
    {
        traceLine(lcToolkitBuild(), "frag wall bind - init 2");
        m_shouldHideClosure = std::move(shouldHideClosure);
        traceLine(lcToolkitBuild(), "frag wall bind - init 3");
    }

    Binding& activate() override
    {
        QPointer<FragmentWall> wall = m_fragmentWall;
        auto shouldHide = m_shouldHideClosure;
        m_variable.addHotListener(
            [wall, shouldHide](const T& value) {
                auto* stack = wall ? qobject_cast<FragmentStackView*>(wall->parentWidget()) : nullptr;
                if (!stack)
                    return;
                if (shouldHide(value))
                    stack->hideView(wall);
                else
                    stack->showView(wall);
            },
            m_fragmentWall);
        return *this;
    }

    [[nodiscard]] FragmentWall* fragmentWall() const { return m_fragmentWall; }

private:
    QPointer<FragmentWall> m_fragmentWall;
    AnyReadOnlyVariable<T> m_variable;
    std::function<bool(const T&)> m_shouldHideClosure;
};

} // namespace corvantis
