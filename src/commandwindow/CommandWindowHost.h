#pragma once

#include <QString>

namespace corvantis {

// What the command window needs of the main window: putting the chosen action into the selected step.
class CommandWindowHost {
public:
    virtual ~CommandWindowHost() = default;
    // Replaces the action of the selected step of the action list by a new action of that name, keeping
    // the step's active flag and fragment selection, as one undoable change.
    virtual void setCurrentAction(const QString& actionName) = 0;
};

} // namespace corvantis
