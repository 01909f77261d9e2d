#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace corvantis {

// One mark of a change script. Locations and lengths count UTF-16 code units of composed (NFC) names.
struct ChangeScriptEntry {
    enum class Kind : quint8 {
        Range,          // {"range": [location, length]}: replaced or produced characters
        DeletionRange,  // {"deletionRange": [location, length]}: removed characters
        Position,       // {"position": location}: where text was inserted
        ExclusionRange, // {"exclusionRange": [location, length]}: the part outside the step's fragment
    };
    Kind kind = Kind::Range;
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const ChangeScriptEntry&, const ChangeScriptEntry&) = default;
};

// The marks one step made over one name, in the order they were written.
using ChangeScript = std::vector<ChangeScriptEntry>;

// One mark of a filter condition line: {"range": [location, length]} or {"filterPassed": Boolean}.
struct FilterLineEntry {
    enum class Kind : quint8 { Range, FilterPassed };
    Kind kind = Kind::Range;
    qint64 location = 0;
    qint64 length = 0;
    bool passed = false;

    friend bool operator==(const FilterLineEntry&, const FilterLineEntry&) = default;
};

// The filter's script: an entry {"lines": [...]} (created on first use) and at most one of each of
// {"globalFilterPassed": b}, {"filterFailedBecauseNotFolder": b}, {"filterFailedBecauseNotFile": b},
// kept in the order they were written.
struct FilterScript {
    struct Entry {
        enum class Kind : quint8 {
            Lines,
            GlobalFilterPassed,
            FilterFailedBecauseNotFolder,
            FilterFailedBecauseNotFile
        };
        Kind kind = Kind::Lines;
        bool value = false;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries;
    std::vector<std::vector<FilterLineEntry>> lines;

    friend bool operator==(const FilterScript&, const FilterScript&) = default;
};

// The property-list form of the scripts ([{"range": [0, 2]}, {"position": 4}, ...]), the form the
// preview and the generic JSON encoder work with.
[[nodiscard]] QVariantList changeScriptToVariant(const ChangeScript& script);
[[nodiscard]] QVariantList filterScriptToVariant(const FilterScript& script);

// Reads the property-list form back. Entries of other kinds ({"name": ...}) are skipped; malformed
// entries give none, so a reader never draws a range it could not check.
[[nodiscard]] std::optional<ChangeScript> changeScriptFromVariant(const QVariant& value);

// What the compute stage keeps on a file record: one element per applied step, each the step's script
// after a leading {"name": text} entry. These append one step to such a stored JSON array (an empty
// array when `storedJson` is empty) without decoding it, so the per-file, per-step cost does not
// grow with the number of steps. The bytes equal what the generic JSON encoder writes for the same
// property-list value.
void appendChangeScriptStep(QByteArray& storedJson, const QString& name, const ChangeScript& script);
void appendFilterScriptStep(QByteArray& storedJson, const QString& name, const FilterScript* script);
void appendChangeScriptSequenceStep(QByteArray& storedJson, qint64 actionIndex);

// Compact JSON of one script on its own, as the generic encoder writes its property-list form.
[[nodiscard]] QByteArray changeScriptJson(const ChangeScript& script);

} // namespace corvantis
