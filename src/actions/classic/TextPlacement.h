#pragma once

#include "actions/ActionContext.h"

#include <QString>

#include <optional>

namespace corvantis {

// Where the metadata-driven actions (dimensions, dates, tags, music tags) put the text they make.
enum class TextPlacement {
    ReplaceFragment,       // the text becomes the fragment; no mark
    Front,                 // before the fragment, marked in the result script
    End,                   // after the fragment, marked in the result script
    InFrontOfExistingText, // in front of the chosen occurrence of a search text
    AfterExistingText,     // after the chosen occurrence of a search text
    AtPosition,            // at a position from the start (mode 0) or from the end
};

struct PlacementParameters {
    QString searchTerm; // precomposed
    qint64 mode = 0;    // occurrence mode, or for a position 0 from the start and other from the end
    quint32 mask = 0;   // 1 ignores case
    qint64 position = 0;
};

// The fragment with the text placed; the fragment unchanged (and nothing marked) when there is no
// text or no place for it. Fragment and search text are compared in their composed form.
[[nodiscard]] QString placeText(const std::optional<QString>& text, const QString& fragment,
                                TextPlacement placement, const PlacementParameters& parameters,
                                OutputContext& output);

} // namespace corvantis
