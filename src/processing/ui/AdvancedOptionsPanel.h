#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;

namespace corvantis {

class AdvancedOptionsAction;
class Assembly;
class ShootingDatePriorityDataListItem;

// One row of the shooting-date order table: the source's switch and its tag. A source that cannot be
// switched off shows no switch.
class ShootingDatePiorityTableViewCell : public QWidget {
    Q_OBJECT
public:
    ShootingDatePiorityTableViewCell(ShootingDatePriorityDataListItem& item, int row, QWidget* parent = nullptr);
    ~ShootingDatePiorityTableViewCell() override;
    [[nodiscard]] int row() const { return m_row; }
    [[nodiscard]] QCheckBox* checkbox() const { return m_checkbox; }

private:
    int m_row;
    QCheckBox* m_checkbox = nullptr;
    std::unique_ptr<Assembly> m_assembly;
};

// The panel of the Advanced Options step: three sections (custom numbering of clashing names, side-car
// pairing by extension, the custom shooting-date order), each a check box with a help button and, while
// the box is on, the section's details. Controls write through the step's key bridge, and changes the
// step announces (loads, undo) show at once. The panel lives as long as the step keeps it.
[[nodiscard]] QWidget* createAdvancedOptionsParameterWall(AdvancedOptionsAction& action);

// Registers the panel under the step's action name (idempotent).
void registerAdvancedOptionsPanel();

} // namespace corvantis
