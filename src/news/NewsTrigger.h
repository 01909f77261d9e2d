#pragma once

#include <QString>

#include <optional>
#include <set>

namespace corvantis {

// The occasions on which news may be shown without the user asking.
enum class NewsTrigger { launch, postUpdate, finishedProcessing };

[[nodiscard]] QString rawValue(NewsTrigger trigger);
// None for any text but the three raw values.
[[nodiscard]] std::optional<NewsTrigger> newsTriggerFromRawValue(const QString& raw);

// The description of the application that the delegate registers.
struct AppDescription {
    QString productName;
    bool hasStandardMenus = true;
    std::set<NewsTrigger> supportedNewsTriggers;
};

} // namespace corvantis
