#include "actions/modern/RemoveEmojiAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

#include <unicode/uchar.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Below this code point the Emoji property also covers digits, "#", "*" and older symbols (©, ™, ‼)
// that are text unless a presentation selector or keycap makes them emoji.
constexpr char32_t kFirstPictographicEmoji = 0x238D;
constexpr char16_t kEmojiPresentationSelector = 0xFE0F;
constexpr char16_t kCombiningEnclosingKeycap = 0x20E3;

} // namespace

QString RemoveEmojiAction::baseActionName() const
{
    return u"Remove emoji"_s;
}

QString RemoveEmojiAction::userDescription2()
{
    return ActionStrings::localized("Remove emoji.");
}

bool RemoveEmojiAction::isEmojiCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    const char32_t first = character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(character[0], character[1])
                               : char32_t(character[0].unicode());
    if (!u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI))
        return false;
    if (first >= kFirstPictographicEmoji)
        return true;
    // A digit followed by a combining accent stays; a keycap or an emoji-style symbol goes.
    return character.contains(QChar(kEmojiPresentationSelector)) || character.contains(QChar(kCombiningEnclosingKeycap));
}

QString RemoveEmojiAction::transform(const QString& fragment, const QString&, InputContext&, OutputContext&)
{
    const std::vector<qsizetype> boundaries = characterBoundaries(fragment);
    QString kept;
    kept.reserve(fragment.size());
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const QStringView character = QStringView(fragment).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
        if (!isEmojiCharacter(character))
            kept.append(character);
    }
    return kept;
}

} // namespace corvantis
