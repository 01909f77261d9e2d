#pragma once

#include <QAction>

#include <functional>

namespace corvantis {

// A menu item that runs a stored function, with an optional check of whether it can run now; an item
// without one is always enabled.
class PresetsMenuItem : public QAction {
public:
    PresetsMenuItem(const QString& title, std::function<void()> action, std::function<bool()> validation,
                    QObject* parent)
        : QAction(title, parent)
        , m_validation(std::move(validation))
    {
        connect(this, &QAction::triggered, this, [run = std::move(action)] {
            if (run) {
                run();
            }
        });
    }

    [[nodiscard]] bool validate() const { return !m_validation || m_validation(); }

private:
    std::function<bool()> m_validation;
};

} // namespace corvantis
