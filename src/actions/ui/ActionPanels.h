#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace corvantis {

class Action;
class SmartTextField;
class IntegerTextField;
class MultiLineTextField;

// The parameter panels of the actions, made by factories registered under the action's name. The
// panel host of the main window asks `makeActionPanel` once per action it shows; the panel binds its
// controls to the action's variables and lives no longer than the action.
using ActionPanelFactory = std::function<QWidget*(Action& action)>;

// The one registry of step panels, older and newer steps alike, by action name.
void registerActionPanel(const QString& actionName, ActionPanelFactory factory);
// A new panel for the action, or none when no factory is registered under its name.
[[nodiscard]] QWidget* makeActionPanel(Action& action);
// The names that have a panel, sorted.
[[nodiscard]] QStringList registeredActionPanelNames();
// Registers the panels of the newer actions (idempotent).
void registerModernActionPanels();

// The main window's OK button as the panels see it: whether it is enabled and what pressing it does.
struct RenameButtonHook {
    std::function<bool()> isEnabled;
    std::function<void()> press;
};
void setRenameButtonHook(RenameButtonHook hook);

// Opens the help page at the anchor; the window installs the handler.
void setHelpAnchorHandler(std::function<void(const QString& anchor)> handler);
void showHelpAnchor(const QString& anchor);

// Return in the field presses the OK button, only while the button is enabled.
void performRenameOnReturn(SmartTextField* field);
void performRenameOnReturn(MultiLineTextField* field);
// The same for an integer field, with an optional range of accepted values.
void configureIntegerField(IntegerTextField* field,
                           std::optional<std::pair<qint64, qint64>> range = std::nullopt);

} // namespace corvantis
