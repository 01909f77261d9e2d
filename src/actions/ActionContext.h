#pragma once

#include "actions/ChangeScript.h"
#include "actions/UnicodeText.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace corvantis {

class CVTSFileManager;
class FileMO;

// Gives the record of the file a step is working on, loaded when a step first asks for it (and the
// same object after that): a pass that reads the store's columns makes no record object for the
// steps that never look at one.
class RecordLoader {
public:
    [[nodiscard]] virtual FileMO* load() = 0;

protected:
    ~RecordLoader() = default;
};

// What a back-end is told about the one file and step it renames. Built per file and step by the
// compute stage; plain fields, so the inner loop builds no dictionaries.
struct InputContext {
    // The file's full path.
    QString inputPath;
    // The name before this step, as the disk holds it and the user sees it (a ":" is a ":").
    QString currentName;
    // Set when `currentName` is known to be in canonical composition already (the previous step of
    // the same pass composed it), so the step need not check it again.
    bool currentNameIsComposed = false;
    // What is known of `currentName` (the previous step of the same pass looked at it); absent when
    // nothing is.
    std::optional<NameFacts> currentNameFacts;
    // The shared file-system queries, for the date actions; may be absent in tests and benchmarks.
    const CVTSFileManager* fileManager = nullptr;
    // 1-based position of the file among the files the step visits, in visiting order.
    qint64 rank = 0;
    // The file record, when it is loaded already; absent when a name is renamed without a store
    // (preview of one name, tests). A step that reads the record asks `file()`.
    FileMO* fileMo = nullptr;
    // Loads the record on demand; none when `fileMo` is all there is.
    RecordLoader* recordLoader = nullptr;
    // Whether the file is a folder (as its record says), when the caller knows without loading the
    // record; absent otherwise.
    std::optional<bool> folder;
    // Further keys that actions hand to their strategies on a private copy ("textAsFound", "nameMinusText").
    QVariantMap extras;

    // The file record, loaded on the first ask; none without a store.
    [[nodiscard]] FileMO* file() const
    {
        if (fileMo || !recordLoader)
            return fileMo;
        return recordLoader->load();
    }
};

// What a back-end answers for one file and step.
struct OutputContext {
    static constexpr int kRegexColumnCount = 6;

    // The new name; every back-end sets it.
    QString newName;
    // Set by a back-end that guarantees `newName` in canonical composition.
    bool newNameIsComposed = false;
    // What the back-end learnt of `newName` while making it; absent when it did not look.
    std::optional<NameFacts> newNameFacts;
    // Marks over the current name and over the new name.
    ChangeScript sourceNameChangeScript;
    ChangeScript resultNameChangeScript;
    // The filter's script; absent for every other action.
    std::optional<FilterScript> filterChangeScript;
    // "regex1" to "regex6": the capture texts of a regular-expression action.
    std::optional<std::array<QString, kRegexColumnCount>> regex;
    // Why the step could not do its work for this file (a pattern that ran out of time, data that
    // could not be read); the step then leaves the name as it was. Empty when nothing went wrong.
    QString problem;
    // Why the step left the name as it was although nothing went wrong (a tag without a value for the
    // file): told with the file, not counted as a failure of the run.
    QString unchangedReason;
    // A filter's verdict for a file whose record it did not load (see `InputContext::folder`): the
    // caller keeps it in the record.
    std::optional<bool> passedFilter;

    // Empties the context for the next file while keeping the scripts' storage.
    void clear()
    {
        newName.clear();
        newNameIsComposed = false;
        newNameFacts.reset();
        sourceNameChangeScript.clear();
        resultNameChangeScript.clear();
        filterChangeScript.reset();
        regex.reset();
        problem.clear();
        unchangedReason.clear();
        passedFilter.reset();
    }
};

} // namespace corvantis
