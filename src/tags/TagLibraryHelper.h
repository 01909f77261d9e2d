#pragma once

#include "tags/TagItem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace corvantis {

class FileMO;

// How a row of the tag table finds its value.
enum class TagSource {
    Getter,    // a getter of the file record, by name ("imageWidth", "modDate0Month")
    Spotlight, // a desktop-metadata key, through the record's `spotlightItemStringForKey`
    Clipboard, // the clipboard text captured at launch; reads no file
};

// The letter-case change a row applies to its getter's text.
enum class TagCase { None, Lower, Upper, SentenceCase, Capitalized };

// One row of the tag table.
struct TagTableRow {
    const char16_t* name;
    const char* descriptionKey;
    const char16_t* category;
    TagSource source;
    const char16_t* key; // the getter name or the desktop-metadata key
    TagCase letterCase = TagCase::None;
    bool hidden = false;
};

// The rows the library is built from, in panel order.
[[nodiscard]] std::span<const TagTableRow> tagTableRows();

// The tag library: every tag in table order, a look-up by name, the splitting of a pattern into
// literal and tag pieces, and the resolution of a pattern for one file record.
//
// Pattern syntax: "<" opens a tag and ">" closes it; the text from "<" to ">" is looked up by exact,
// case-sensitive name. Everything outside tags is literal; there is no escape. Only a whole
// user-perceived "<" or ">" character counts as a bracket.
class TagLibraryHelper {
public:
    // Built on first use; immutable afterwards, so any thread may read it.
    [[nodiscard]] static const TagLibraryHelper& sharedInstance();

    // Every tag in table order, hidden ones and repeated names included.
    [[nodiscard]] const std::vector<TagItem>& availableTags() const { return m_availableTags; }
    // The names of `availableTags`, in the same order.
    [[nodiscard]] const QStringList& validTags() const { return m_validTags; }
    // Where two rows share a name, the later one.
    [[nodiscard]] const TagItem* tagItemNamed(const QString& name) const;

    // The pattern with every tag replaced by the file's value. None when the pattern is empty or a tag
    // has no value for the file; then, when `interactiveWarningIfNecessary` is set, the user is told
    // once per run (`informUser`), and the tag without a value is added to `missingTags` when given.
    // Unknown tags contribute nothing.
    [[nodiscard]] std::optional<QString> resolvePattern(const QString& pattern, FileMO* fileMo,
                                                        bool interactiveWarningIfNecessary,
                                                        QStringList* missingTags = nullptr) const;
    // Why a tag step left a name as it was: the tags that had no value for the file.
    [[nodiscard]] static QString missingValueProblem(const QStringList& missingTags);

    // Whether a tag of the pattern reads the record's random key (the UUID tags), which the reading
    // stage stores only for runs that read it.
    [[nodiscard]] bool patternReadsRandomKey(const QString& pattern) const;

    // The pattern's pieces in order: literal texts and "<...>" tags, known or not. A tag still open
    // at the end is dropped.
    [[nodiscard]] static QStringList decomposeStringIntoTokenArray(const QString& pattern);

    // Asks for the missing-tag alert, at most once per run of the application.
    static void informUser();
    // What `informUser` runs on the main thread; the interface installs its alert. Without one the
    // request is only remembered.
    static void setMissingTagNotifier(std::function<void()> notifier);
    // Forgets that the user was told (tests).
    static void resetInformedUserForTesting();

private:
    TagLibraryHelper();

    std::vector<TagItem> m_availableTags;
    QStringList m_validTags;
    QHash<QString, const TagItem*> m_tagItemsByName;
    QSet<QString> m_randomKeyTags;
};

} // namespace corvantis
