/*
 * Maps the news triggers to and from the text stored for them; the two-word triggers use
 * underscores in their raw values.
 */
#include "news/NewsTrigger.h"

namespace corvantis {

QString rawValue(NewsTrigger trigger)
{
    switch (trigger) {
    case NewsTrigger::launch:
        return QStringLiteral("launch");
    case NewsTrigger::postUpdate:
        return QStringLiteral("post_update");
    case NewsTrigger::finishedProcessing:
        return QStringLiteral("finished_processing");
    }
    // Reached only for a value outside the enumeration, and then it gives empty text.
    return {};
}

std::optional<NewsTrigger> newsTriggerFromRawValue(const QString& raw)
{
    for (NewsTrigger trigger :
         {NewsTrigger::launch, NewsTrigger::postUpdate, NewsTrigger::finishedProcessing}) {
        if (rawValue(trigger) == raw)
            return trigger;
    }
    return std::nullopt;
}

} // namespace corvantis
