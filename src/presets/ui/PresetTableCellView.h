#pragma once

#include "toolkit/LayoutConstraint.h"
#include "toolkit/Walls.h"

#include <memory>

class QMenu;

namespace corvantis {

class Preset;
class PullDownButtonBrick;
class SingleLineLabel;
class SmartTextField;

// One row of the presets table, built with the bricks factory: the row's background and separator,
// the preset's name 24 points in, and the row's pull-down menu while the pointer is over the row.
// Mouse presses on the row pass on to the table, which selects, drags and opens rows as before.
class PresetTableCellView : public Wall {
    Q_OBJECT
public:
    // `fillMenu` adds the row's commands to the pull-down's menu.
    PresetTableCellView(std::shared_ptr<Preset> preset, const std::function<void(QMenu*)>& fillMenu,
                        QWidget* parent = nullptr);

    [[nodiscard]] std::shared_ptr<Preset> preset() const { return m_preset.lock(); }
    [[nodiscard]] SingleLineLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] PullDownButtonBrick* pullDownButton() const { return m_pullDownButton; }

    // Runs with the typed name when an edit ends by Return or by leaving the field; Escape drops it.
    std::function<void(const QString& typed)> nameEditingFinished;
    // Shows a field over the name, with the name selected and the keyboard in it.
    void beginEditing();
    [[nodiscard]] bool isEditing() const { return m_nameField != nullptr; }

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void hidePullDownButton();
    void showPullDownButton();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPullDownWidth(double width);
    void updateColors();
    void endEditing(bool keep);

    std::weak_ptr<Preset> m_preset;
    SingleLineLabel* m_nameLabel = nullptr;
    PullDownButtonBrick* m_pullDownButton = nullptr;
    SmartTextField* m_nameField = nullptr;
    LayoutConstraintPtr m_currentPullDownMenuConstraint;
    bool m_selected = false;
};

} // namespace corvantis
