#pragma once

#include "toolkit/BricksLayoutValidator.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>

#include <functional>

namespace corvantis::test {

// What the layout validator reports about a view tree, one line per issue ("kind at path"); paths the
// predicate answers true for are left out.
inline QStringList layoutIssues(QWidget* root, const std::function<bool(const QString& path)>& ignore = {})
{
    QApplication::processEvents();
    QStringList lines;
    for (const auto& issue : BricksLayoutValidator::validate(root, BricksLayoutValidator::Phase::both)) {
        if (!ignore || !ignore(issue.viewPath))
            lines.append(BricksLayoutValidator::rawValue(issue.kind) + QStringLiteral(" at ") +
                         issue.viewPath);
    }
    return lines;
}

// Runs the check once in the light palette and once in the dark one, then restores the palette.
inline void inLightAndDark(const std::function<void(bool dark)>& check)
{
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        check(dark);
    }
    QApplication::setPalette(original);
}

} // namespace corvantis::test
