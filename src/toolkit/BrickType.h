#pragma once

class QWidget;

namespace corvantis {

// Control sizes and their fonts: 13, 11 and 9 pixels, so that the panels' fixed widths fit.
enum class ControlSize { regular = 0, small = 1, mini = 2 };
[[nodiscard]] int systemFontPixelSize(ControlSize size);
void setControlSize(QWidget* control, ControlSize size);
[[nodiscard]] ControlSize controlSize(const QWidget* control);
// Push buttons, check boxes, fields, pop-ups, sliders: the views a control size applies to.
[[nodiscard]] bool isControl(const QWidget* view);

// A control of the toolkit. It reports user changes through one stored function of its own.
class BrickType {
public:
    virtual ~BrickType() = default;
    virtual BrickType& small() = 0;
    virtual BrickType& mini() = 0;
};

// Ties one brick to one variable; activating shows the value in the brick and, for editable bricks,
// writes the user's changes back.
class Binding {
public:
    virtual ~Binding() = default;
    virtual Binding& activate() = 0;
};

// A binding that can let go of its brick and variable.
class Unbindable {
public:
    virtual ~Unbindable() = default;
    virtual void unbind() = 0;
};

// The binding of views that have none.
class NullBinding final : public Binding {
public:
    Binding& activate() override { return *this; }
};

} // namespace corvantis
