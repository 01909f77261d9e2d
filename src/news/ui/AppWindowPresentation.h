#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// Whether the program shows a normal main menu, and so whether news windows float and carry its name.
struct AppWindowPresentation {
    bool hasStandardMenus = true;
    std::optional<QString> appName; // only without standard menus

    // As the application delegate describes the program; standard menus until it says otherwise.
    [[nodiscard]] static AppWindowPresentation current();
    static void setCurrent(bool hasStandardMenus, const QString& productName);
    // Asks the delegate each time instead; it answers none without a description.
    static void setSource(std::function<std::optional<AppWindowPresentation>()> source);

    [[nodiscard]] bool shouldFloat() const { return !hasStandardMenus; }
    [[nodiscard]] QString decoratedTitle(const QString& title) const;
};

} // namespace corvantis
