/*
 * Holds one process-wide presentation in function-local statics. current() answers from an
 * installed source function when there is one, or else from the value last given to setCurrent.
 */
#include "news/ui/AppWindowPresentation.h"

namespace corvantis {
namespace {

AppWindowPresentation& stored()
{
    static AppWindowPresentation presentation;
    return presentation;
}

std::function<std::optional<AppWindowPresentation>()>& source()
{
    static std::function<std::optional<AppWindowPresentation>()> function;
    return function;
}

} // namespace

AppWindowPresentation AppWindowPresentation::current()
{
    if (source()) {
        // An installed source takes precedence over setCurrent. A source answering none gives the
        // default: standard menus and no name.
        if (std::optional<AppWindowPresentation> answer = source()())
            return *answer;
        return {};
    }
    return stored();
}

void AppWindowPresentation::setSource(std::function<std::optional<AppWindowPresentation>()> function)
{
    source() = std::move(function);
}

void AppWindowPresentation::setCurrent(bool hasStandardMenus, const QString& productName)
{
    stored().hasStandardMenus = hasStandardMenus;
    // The name is kept only without standard menus, so a title like "Item" becomes "Item -
    // Product" only then.
    stored().appName = hasStandardMenus ? std::nullopt : std::optional<QString>(productName);
}

QString AppWindowPresentation::decoratedTitle(const QString& title) const
{
    if (appName && !appName->isEmpty())
        return title + QStringLiteral(" - ") + *appName;
    return title;
}

} // namespace corvantis
