#pragma once

#include "toolkit/LayoutConstraintMaker.h"

#include <QPointer>
#include <QSizeF>
#include <QStringList>

class QIcon;
class QLabel;
class QPushButton;

#include <memory>
#include <optional>

namespace corvantis {

class CheckBoxBrick;
class DatePickerBrick;
class IntegerTextField;
class PopUpButtonBrick;
class PullDownButtonBrick;
class PushButtonBrick;
class SegmentedControlBrick;
class SingleLineLabel;
class SliderBrick;
class SmartTextField;
class TabWall;
class ViewWithInstrinsicSize;
class Wall;
class WallWithSpecialEffectsView;
class WallWithUnconfiguredSpecialEffectsView;

enum class BrickSize { standard = 0, mini = 1, small = 2, inherited = 3 };

// Places views inside its container and sizes them. A factory that sets no inset or brick size takes
// it from the factory of the nearest enclosing wall, and in the end from the default factory (8 and 8).
// The factory made or used last is the current one; the factory-aware layout steps read it.
class BricksFactory {
public:
    // A new factory; it becomes the current one.
    [[nodiscard]] static std::shared_ptr<BricksFactory> create();
    [[nodiscard]] static std::shared_ptr<BricksFactory> makeStandardFactory();
    [[nodiscard]] static std::shared_ptr<BricksFactory> makeFactory(QWidget* container);
    [[nodiscard]] static const std::shared_ptr<BricksFactory>& current();
    [[nodiscard]] static const std::shared_ptr<BricksFactory>& defaultFactory();
    // The factory of the nearest wall at or above the view; the default factory at the top.
    [[nodiscard]] static std::shared_ptr<BricksFactory> factory(const QWidget* view);

    BrickSize brickSize = BrickSize::inherited;
    std::optional<double> horizontalInset;
    std::optional<double> verticalInset;

    [[nodiscard]] QWidget* currentView() const { return m_currentView; }
    void setCurrentView(QWidget* view) { m_currentView = view; }
    [[nodiscard]] QWidget* previous() const { return m_previous; }
    void setPrevious(QWidget* view) { m_previous = view; }
    // Back references to the owning wall: they never keep it alive.
    [[nodiscard]] QWidget* containerView() const { return m_containerView; }
    void setContainerView(QWidget* view) { m_containerView = view; }
    [[nodiscard]] QWidget* elementCreationTarget() const { return m_elementCreationTarget; }
    void setElementCreationTarget(QWidget* view) { m_elementCreationTarget = view; }

    [[nodiscard]] double resolvedHorizontalInset() const;
    [[nodiscard]] double resolvedVerticalInset() const;
    [[nodiscard]] std::shared_ptr<BricksFactory> parentFactory() const;
    [[nodiscard]] BrickSize resolvedBrickSize() const;
    // The spacing toward an edge, signed so that `subject.edge = other.edge + inset` moves inward.
    [[nodiscard]] double inset(LayoutAttribute attribute) const;

    // Adds the view to the target, runs the layout callback for it, and gives it the factory's size.
    void place(QWidget* view, const LayoutCallback& layout = {});
    BricksFactory& makeCurrent();

    CheckBoxBrick* checkBox(const QString& title, std::function<void(bool)> action = {},
                            const LayoutCallback& layout = {});
    PushButtonBrick* pushButton(const std::optional<QString>& title, std::function<void()> action,
                                const LayoutCallback& layout = {});
    SegmentedControlBrick* segmentedControl(const QStringList& titles, std::function<void(qint64)> selectionChanged,
                                            const LayoutCallback& layout = {});
    PushButtonBrick* borderlessButton(const std::optional<QString>& title, std::function<void()> action,
                                      const LayoutCallback& layout = {});
    PushButtonBrick* helpButton(std::function<void()> action, const LayoutCallback& layout = {});
    SmartTextField* textField(const std::optional<QString>& text, const LayoutCallback& layout = {});
    IntegerTextField* integerField(qint64 value, std::optional<qint64> minimum, std::optional<qint64> maximum,
                                   const LayoutCallback& layout = {});
    DatePickerBrick* datePicker(const LayoutCallback& layout = {});
    QLabel* label(const QString& text, const LayoutCallback& layout = {});
    SingleLineLabel* singleLineLabel(const QString& text, const LayoutCallback& layout = {});
    PopUpButtonBrick* popUpButton(const LayoutCallback& layout = {});
    QPushButton* pullDownMenuButton(const QString& title, const LayoutCallback& layout = {});
    PullDownButtonBrick* pullDownButton(const QString& title, const LayoutCallback& layout = {});
    PullDownButtonBrick* pullDownButton(const QIcon& image, const LayoutCallback& layout = {});
    ViewWithInstrinsicSize* fixedSizeView(double width, double height, const LayoutCallback& layout = {});
    // An absent callback keeps the user's value.
    SliderBrick* slider(std::function<float(float)> valueChanged, bool returnZeroRectForTickMarks,
                        const LayoutCallback& layout = {});

    Wall* subWall(std::optional<QSizeF> size = std::nullopt, const LayoutCallback& layout = {});
    WallWithSpecialEffectsView* effectsWall(std::optional<QSizeF> size = std::nullopt,
                                            const LayoutCallback& layout = {});
    WallWithUnconfiguredSpecialEffectsView* unconfiguredEffectsWall(std::optional<QSizeF> size = std::nullopt,
                                                                    const LayoutCallback& layout = {});
    TabWall* tabWall(const LayoutCallback& layout = {});

private:
    BricksFactory() = default;
    void sizeWall(QWidget* wall, std::optional<QSizeF> size);
    std::weak_ptr<BricksFactory> m_self;

    QPointer<QWidget> m_currentView;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_containerView;
    QPointer<QWidget> m_elementCreationTarget;
};

} // namespace corvantis
