/*
 * The segmented control is declared here, together with a binding that ties it to a read-write
 * variable of a raw-representable enum. A changed variable value selects the segment whose tag is
 * that value's raw value. A user's choice in the control writes a value back to the variable.
 * EnumSegmentedControlConfigurator adds the segments through the binding, and
 * SegmentedControlWithEnum builds the control, binds it and then configures it, in that order. The
 * binding must be activated before either direction works, and it must be owned by a shared_ptr,
 * which bind provides.
 */
#pragma once

#include "toolkit/BuildDirectives.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/RawRepresentable.h"

#include "platform/Log.h"
#include "toolkit/BuildTrace.h"

#include <QWidget>

#include <optional>

namespace corvantis {

// A row of exclusive segments, each with a label and a tag; it reports the chosen index.
class SegmentedControlBrick : public QWidget, public BrickType {
    Q_OBJECT
public:
    explicit SegmentedControlBrick(QWidget* parent = nullptr);

    // Called from selectionChangedCallBack with the selected index after a click or an arrow key.
    std::function<void(qint64 index)> selectionChangedFunction;
    void selectionChangedCallBack();

    // These set a control-size property read when sizing and return the brick, so calls can be
    // chained.
    SegmentedControlBrick& small() override;
    SegmentedControlBrick& mini() override;

    [[nodiscard]] int segmentCount() const { return static_cast<int>(m_segments.size()); }
    void setSegmentCount(int count);
    void setLabel(const QString& label, int segment);
    [[nodiscard]] QString label(int segment) const;
    void setTag(qint64 tag, int segment);
    [[nodiscard]] qint64 tag(int segment) const;
    // -1 when no segment is selected.
    [[nodiscard]] int indexOfSelectedItem() const { return m_selected; }
    void setSelectedSegment(int segment);
    // Selects the segment with the tag; answers false (and changes nothing) when none has it.
    bool selectSegmentWithTag(qint64 tag);
    [[nodiscard]] QRect segmentRect(int segment) const;

    template <RawRepresentableEnum T> [[nodiscard]] auto bind(AnyReadWriteVariable<T> variable);

    [[nodiscard]] QSize sizeHint() const override;
    // The minimum is the preferred size, so layouts never shrink the control below its labels.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Segment {
        QString label;
        qint64 tag = 0;
    };
    [[nodiscard]] int segmentWidth(int segment) const;
    void choose(int segment);
    std::vector<Segment> m_segments;
    int m_selected = -1;
};

template <RawRepresentableEnum T> class SegmentedControlBrickBinding;

// The default addSegments adds nothing. A subclass overrides it to call addSegment for each case.
template <RawRepresentableEnum T> class EnumSegmentedControlConfigurator {
public:
    virtual ~EnumSegmentedControlConfigurator() = default;
    virtual void addSegments(SegmentedControlBrickBinding<T>&) {}
};

template <RawRepresentableEnum T>
class SegmentedControlBrickBinding : public Binding,
                                     public Unbindable,
                                     public std::enable_shared_from_this<SegmentedControlBrickBinding<T>> {
public:
    SegmentedControlBrickBinding(SegmentedControlBrick* b, AnyReadWriteVariable<T> v)
    {
        traceLine(lcToolkitBuild(), "SegmentedControlBrickBinding - init [start]");
        // A QPointer becomes null when the brick is destroyed, so every later use checks it first.
        brick = b;
        traceLine(lcToolkitBuild(), "SegmentedControlBrickBinding - init [1]");
        variable = std::move(v);
        traceLine(lcToolkitBuild(), "SegmentedControlBrickBinding - init [end]");
    }

    QPointer<SegmentedControlBrick> brick;
    // An optional lets unbind drop the variable while the binding object lives on.
    std::optional<AnyReadWriteVariable<T>> variable;

    void configure(EnumSegmentedControlConfigurator<T>& configurator) { configurator.addSegments(*this); }

    // Each call appends one segment at the end, with the given label and the value's raw value as
    // its tag. It does nothing once the brick is gone.
    void addSegment(const QString& label, T value)
    {
        if (!brick)
            return;
        const int segment = brick->segmentCount();
        brick->setSegmentCount(segment + 1);
        brick->setLabel(label, segment);
        brick->setTag(rawValue(value), segment);
    }

    SegmentedControlBrickBinding& activate() override
    {
        // shared_from_this needs the binding to be owned by a shared_ptr already. Both lambdas
        // capture this pointer, so they keep the binding alive.
        const std::shared_ptr<SegmentedControlBrickBinding> self = this->shared_from_this();
        if (variable) {
            variable->addHotListener(
                [self](const T& value) {
                    // The listener may outlive the brick, so it checks the pointer before
                    // selecting.
                    if (self->brick)
                        self->brick->selectSegmentWithTag(rawValue(value));
                },
                brick);
        }
        if (brick) {
            // This replaces any function set earlier, so only the most recently activated binding
            // writes to the variable.
            brick->selectionChangedFunction = [self](qint64 index) {
                if (!self->variable)
                    return;
                const std::optional<T> value = enumFromRawValue<T>(index);
                if (!value)
                    programmingError("SegmentedControl", QStringLiteral("no case for the chosen segment"));
                self->variable->setValue(*value);
            };
        }
        return *this;
    }

    void unbind() override
    {
        // The lambdas still hold the binding after unbind, but their checks of brick and variable
        // then make them do nothing.
        brick = nullptr;
        variable.reset();
    }
};

template <RawRepresentableEnum T> auto SegmentedControlBrick::bind(AnyReadWriteVariable<T> variable)
{
    traceLine(lcToolkitBuild(), "SegmentedControlBrick - bind [start]");
    // Creating the binding with make_shared is what makes shared_from_this in activate work.
    auto binding = std::make_shared<SegmentedControlBrickBinding<T>>(this, std::move(variable));
    traceLine(lcToolkitBuild(), "SegmentedControlBrick - bind [end]");
    return binding;
}

namespace BuildDirectivesNamespace {

template <RawRepresentableEnum T>
class SegmentedControlWithEnum : public TypedDirective<SegmentedControlBrick, SegmentedControlBrickBinding<T>> {
public:
    SegmentedControlWithEnum(AnyReadWriteVariable<T> variable,
                             std::shared_ptr<EnumSegmentedControlConfigurator<T>> configurator)
        : TypedDirective<SegmentedControlBrick, SegmentedControlBrickBinding<T>>(makeNode(
              "SegmentedControlWithEnum", false,
              [variable, configurator] {
                  traceLine(lcToolkitBuild(), "SegmentedControlWithEnum - buildLeaf [start]");
                  auto* brick = new SegmentedControlBrick();
                  traceLine(lcToolkitBuild(), "SegmentedControlWithEnum - buildLeaf [1]");
                  auto binding = brick->bind(variable);
                  traceLine(lcToolkitBuild(), "SegmentedControlWithEnum - buildLeaf [2]");
                  // Without a configurator, the brick is built with no segments.
                  if (configurator) {
                      traceLine(lcToolkitBuild(), "SegmentedControlWithEnum - buildLeaf [3]");
                      binding->configure(*configurator);
                  }
                  traceLine(lcToolkitBuild(), "SegmentedControlWithEnum - buildLeaf [end]");
                  // The new widget and its binding are handed back to the directive as a pair.
                  return std::pair<QWidget*, std::shared_ptr<Binding>>(brick, binding);
              },
              {}))
    {
    }
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
