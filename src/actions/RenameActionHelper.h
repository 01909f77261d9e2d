#pragma once

#include "actions/ActionContext.h"

#include <QString>

#include <array>
#include <optional>

namespace corvantis {

class FileMO;

// While one lives on a thread, the range writes of `RenameActionHelper` for the record a step is
// working on are held in it instead of reaching the record: the step may have been given no record
// object at all (a pass that reads the store's columns) or the record's object (`attach`). Every step
// writes the ranges and no step reads them, so the maker writes each range once, as last set, when
// the record is done.
class HeldRangeWrites {
public:
    struct Write {
        int attribute = 0;
        qint64 value = 0;
    };

    HeldRangeWrites();
    ~HeldRangeWrites();
    HeldRangeWrites(const HeldRangeWrites&) = delete;
    HeldRangeWrites& operator=(const HeldRangeWrites&) = delete;

    // The record's object, once it has one: writes to it are held too.
    void attach(const FileMO* file) { m_file = file; }
    // Keeps the value when it is for the held record (given without an object, or the attached one);
    // NO for any other record.
    bool hold(const FileMO* file, int attribute, qint64 value);
    // Holds the value as a step's write would.
    void set(int attribute, qint64 value);
    [[nodiscard]] const Write* begin() const { return m_writes.data(); }
    [[nodiscard]] const Write* end() const { return m_writes.data() + m_count; }
    // Starts over for the next record.
    void clear()
    {
        m_count = 0;
        m_file = nullptr;
    }

private:
    // The six range attributes.
    static constexpr size_t kCapacity = 6;

    const FileMO* m_file = nullptr;
    HeldRangeWrites* m_outer;
    std::array<Write, kCapacity> m_writes{};
    size_t m_count = 0;
};

// A range found in a name: where an occurrence starts and how many code units it covers.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The operations every action family uses to write change-script marks, to shift them, to find an
// occurrence or a position and insert text there, and to phrase positions and occurrences. Class
// operations only; they touch only the contexts and the record they are given.
//
// Occurrence modes: 0 to 5 pick the 1st to 6th occurrence from the start, 6 to 11 the 1st to 6th from
// the end (6 is the last). Replacement modes: 0 every occurrence, 1 to 6 only the 1st to 6th, 7 to 12
// only the last to the 6th to last. A mask of 1 compares ignoring case, 0 exactly.
class RenameActionHelper {
public:
    RenameActionHelper() = delete;

    // Change-script marks. Writers do not check ranges; readers check them against their string.
    static void addRangeToSourceNameChangeScriptInContext(qint64 location, qint64 length,
                                                          OutputContext& context);
    static void addDeletionRange(qint64 location, qint64 length, OutputContext& context);
    static void addPositionToSourceNameChangeScriptInContext(qint64 location, OutputContext& context);
    static void addRangeToResultNameChangeScriptInContext(qint64 location, qint64 length,
                                                          OutputContext& context);
    static void addPositionToResultNameChangeScriptInContext(qint64 location, OutputContext& context);
    static void flushSourceNameChangeScriptInContext(OutputContext& context);
    static void flushResultNameChangeScriptInContext(OutputContext& context);
    static void flushFilterChangeScriptInContext(OutputContext& context);

    // The part of the name outside the step's fragment, on the record (when there is one) and as an
    // "exclusionRange" mark of the source or result script.
    static void setOriginalExclusionRange(qint64 location, qint64 length, FileMO* file,
                                          OutputContext& context);
    static void setFinalExclusionRange(qint64 location, qint64 length, FileMO* file, OutputContext& context);
    // The part of the final name that conflict resolution added; every step resets it to (0, 0).
    static void setDistinguisherRange(qint64 location, qint64 length, FileMO* file);

    // The script with every range, deletion range and position moved by `shift`; other marks stay.
    [[nodiscard]] static ChangeScript adaptChangeScript(const ChangeScript& script, qint64 shift);
    static void adaptChangeScriptInPlace(ChangeScript& script, qint64 shift);

    // Marks, in the source script, each composed character of `oldString` that differs from the one at
    // the same place in `newString`. Meant for transforms that keep the number of characters.
    static void markDifferencesBetweenString(const QString& oldString, const QString& newString,
                                             OutputContext& context);

    // The filter's script. The line arrays are created up to `index` as needed.
    static std::vector<FilterLineEntry>& getOrCreateArrayWithKeyWithIndex(qsizetype index,
                                                                          OutputContext& context);
    static void addRangeForFilterScriptInContext(qint64 location, qint64 length, qsizetype line,
                                                 OutputContext& context);
    static void setFilterPassed(bool passed, qsizetype line, OutputContext& context);
    // These three replace an earlier entry of their kind and do nothing without a filter script.
    static void setGlobalFilterPassed(bool passed, OutputContext& context);
    static void setFilterFailedBecauseNotFolder(bool failed, OutputContext& context);
    static void setFilterFailedBecauseNotFile(bool failed, OutputContext& context);

    // The start of the chosen occurrence of `search` in `text`, or -1.
    [[nodiscard]] static qint64 findInsertionPointIn(const QString& text, const QString& search, qint64 mode,
                                                     quint32 mask);
    // The chosen occurrence with the extent it matched, or none.
    [[nodiscard]] static std::optional<TextRange> findOccurrenceIn(const QString& text, const QString& search,
                                                                   qint64 mode, quint32 mask);

    // Each insert answers the name unchanged (and marks nothing) when the insertion is absent or no place
    // is found; otherwise it marks {"range": [p, length]} in the result script and {"position": p} in
    // the source script.
    [[nodiscard]] static QString insertIntoInFrontOfExistingText(const std::optional<QString>& insertion,
                                                                 const QString& name, const QString& search,
                                                                 qint64 mode, quint32 mask,
                                                                 OutputContext& context);
    // After the matched text: the place is where the match ends.
    [[nodiscard]] static QString insertIntoAfterExistingText(const std::optional<QString>& insertion,
                                                             const QString& name, const QString& search,
                                                             qint64 mode, quint32 mask,
                                                             OutputContext& context);
    // At `position` counted from the start, or from the end when `fromEnd` is set; a position beyond the
    // end (or negative) leaves the name unchanged.
    [[nodiscard]] static QString insertIntoAtPosition(const std::optional<QString>& insertion,
                                                      const QString& name, qint64 position, qint64 fromEnd,
                                                      OutputContext& context);
    // The same placement without the source-script mark.
    [[nodiscard]] static QString insertIntoAlreadyExistingAtPosition(const std::optional<QString>& insertion,
                                                                     const QString& name, qint64 position,
                                                                     qint64 fromEnd, OutputContext& context);
    // `name` with `insertion` at `index`.
    [[nodiscard]] static QString stringByInserting(const QString& name, qint64 index,
                                                   const QString& insertion);
    // Where `insertIntoAtPosition` would insert, or none. A position counts UTF-16 code units; one that
    // falls inside a composed character sequence moves on past it, away from where it is counted from.
    // Every action that inserts at a position comes through here.
    [[nodiscard]] static std::optional<qint64> insertionIndexForPosition(const QString& name, qint64 position,
                                                                         qint64 fromEnd);
    // Where text goes in front of, or after, an occurrence: never between a base character and its
    // marks, so in front of the whole sequence the occurrence starts in, after the one it ends in.
    [[nodiscard]] static qint64 insertionIndexInFrontOf(const QString& name, const TextRange& occurrence);
    [[nodiscard]] static qint64 insertionIndexAfter(const QString& name, const TextRange& occurrence);

    // Description phrases.
    [[nodiscard]] static QString descriptionForPosition(qint64 position, qint64 fromEnd);
    [[nodiscard]] static QString descriptionForOccurrenceSearchMode(qint64 mode);
    [[nodiscard]] static QString descriptionForOccurrenceRemoveAnywhereMode(qint64 mode);
    [[nodiscard]] static QString descriptionForOccurrenceReplacementMode(qint64 mode);
    [[nodiscard]] static QString userDescriptionIgnore(qint64 flag);

private:
    [[nodiscard]] static QString insertAtPosition(const std::optional<QString>& insertion,
                                                  const QString& name, qint64 position, qint64 fromEnd,
                                                  bool markSource, OutputContext& context);
};

} // namespace corvantis
