/*
 * Implements the filter step of the renaming chain: its settings live in a parameter dictionary
 * (an active flag, any or all, files, folders or both, and a list of condition dictionaries),
 * which it describes for the UI and uses to decide per file whether the name may change.
 * executeWithInputContext turns the dictionary into a Prepared form once per change, builds a
 * Subject from the current name, evaluates every condition, and records per-line results, marked
 * ranges and the overall outcome through RenameActionHelper in the output context and on the file
 * record. The condition editor is made lazily from the dictionary and writes edits back through
 * editorDidChange.
 */
#include "processing/FilterAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "platform/Log.h"
#include "processing/DynamicConditionEditorModel.h"
#include "store/FileMO.h"

using namespace Qt::StringLiterals;

namespace corvantis {

const QString FilterAction::kActionName = u"Filter"_s;

namespace {

const QString kActive = u"active"_s;
const QString kAnyOrAll = u"anyOrAll"_s;
const QString kFilesFoldersOrBoth = u"filesFoldersOrBoth"_s;
const QString kConditions = u"conditions"_s;

// Other stands for any unknown key; a condition with it always fails.
enum class Selector { FileName, FileExtension, ImageUserComment, ShootingDate, Other };
enum class Operator {
    Is,
    NotIs,
    Contains,
    NotContains,
    StartsWith,
    NotStartsWith,
    EndsWith,
    NotEndsWith,
    CanBeRead,
    CannotBeRead,
    Other
};

// The texts are kept in composed form so they compare with names that are also composed before
// matching.
struct Condition {
    // A missing selector or operator, or a text of another type: the condition fails.
    bool malformed = false;
    Selector selector = Selector::Other;
    Operator op = Operator::Other;
    QString text;        // composed
    QString loweredText; // for "is" and "is not", lowered once
};

// Which records the conditions accept at all.
enum class KindLimit { Both, FilesOnly, FoldersOnly };

} // namespace

// The parameters read once instead of once per file.
struct FilterAction::Prepared {
    // Holds the first structural problem found; when set, no condition is evaluated and the file
    // fails the filter unless the step is inactive.
    QString failure; // empty when the filter can be evaluated
    bool any = true;
    KindLimit kindLimit = KindLimit::Both;
    // One entry per list element, malformed ones included, so a condition's index is its editor
    // line.
    std::vector<Condition> conditions;
    // Whether a condition reads more of the record than its name and kind.
    bool readsRecord = false;
};

namespace {

bool isString(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

Selector selectorFor(const QString& key)
{
    if (key == u"FileName"_s)
        return Selector::FileName;
    if (key == u"FileExtension"_s)
        return Selector::FileExtension;
    if (key == u"ImageUserComment"_s)
        return Selector::ImageUserComment;
    if (key == u"ShootingDate"_s)
        return Selector::ShootingDate;
    return Selector::Other;
}

Operator operatorFor(const QString& key)
{
    static const QHash<QString, Operator> operators{
        {u"Is"_s, Operator::Is},
        {u"NotIs"_s, Operator::NotIs},
        {u"Contains"_s, Operator::Contains},
        {u"NotContains"_s, Operator::NotContains},
        {u"StartsWith"_s, Operator::StartsWith},
        {u"NotStartsWith"_s, Operator::NotStartsWith},
        {u"EndsWith"_s, Operator::EndsWith},
        {u"NotEndsWith"_s, Operator::NotEndsWith},
        {u"CanBeRead"_s, Operator::CanBeRead},
        {u"CannotBeRead"_s, Operator::CannotBeRead},
    };
    return operators.value(key, Operator::Other);
}

// Checks the three header values in order and stops at the first bad one. Header texts other than
// the known ones fall back: any text but "Any" means all, and any text but "Files" or "Folders"
// means both, so "files" in lower case limits nothing.
FilterAction::Prepared prepare(const QVariantMap& dic)
{
    FilterAction::Prepared prepared;
    const QVariant anyOrAll = dic.value(kAnyOrAll);
    const QVariant kind = dic.value(kFilesFoldersOrBoth);
    const QVariant conditions = dic.value(kConditions);
    if (!isString(anyOrAll))
        prepared.failure = u"\"anyOrAll\" is missing or not a text"_s;
    else if (!isString(kind))
        prepared.failure = u"\"filesFoldersOrBoth\" is missing or not a text"_s;
    else if (conditions.typeId() != QMetaType::QVariantList)
        prepared.failure = u"\"conditions\" is missing or not a list"_s;
    if (!prepared.failure.isEmpty())
        return prepared;
    prepared.any = anyOrAll.toString() == u"Any"_s;
    const QString limit = kind.toString();
    prepared.kindLimit = limit == u"Files"_s     ? KindLimit::FilesOnly
                         : limit == u"Folders"_s ? KindLimit::FoldersOnly
                                                 : KindLimit::Both;
    const QVariantList list = conditions.toList();
    for (const QVariant& element : list) {
        if (element.typeId() != QMetaType::QVariantMap) {
            prepared.failure = u"an entry of \"conditions\" is not a dictionary"_s;
            return prepared;
        }
        const QVariantMap entry = element.toMap();
        const QVariant selector = entry.value(u"selector"_s);
        const QVariant op = entry.value(u"subSelector"_s);
        const QVariant text = entry.value(u"text"_s);
        Condition condition;
        // The text may be missing, which reads as empty, but if present it must be a text.
        condition.malformed = !isString(selector) || !isString(op) || (text.isValid() && !isString(text));
        if (!condition.malformed) {
            condition.selector = selectorFor(selector.toString());
            condition.op = operatorFor(op.toString());
            condition.text = composedForm(text.toString());
            condition.loweredText = lowerCased(condition.text);
            // Only these two selectors need the full file record; name and extension conditions
            // work from the name alone.
            prepared.readsRecord = prepared.readsRecord || condition.selector == Selector::ImageUserComment ||
                                   condition.selector == Selector::ShootingDate;
        }
        prepared.conditions.push_back(std::move(condition));
    }
    return prepared;
}

// The outcome of a text operator over the subject, and the occurrence to mark (in subject coordinates).
struct TextOutcome {
    bool result = false;
    std::optional<TextRange> mark;
};

// Matches case-insensitively and returns both the result and the range to mark, with the range
// relative to `subject`, not to the whole name.
TextOutcome applyTextOperator(const Condition& condition, QStringView subject)
{
    TextOutcome outcome;
    const Operator op = condition.op;
    const QString& text = condition.text;
    const qint64 length = text.size();
    switch (op) {
    case Operator::Is:
    case Operator::NotIs: {
        // "is not" is the negation of "is", so a name never both is and is not a text.
        const bool is = condition.loweredText == lowerCased(subject.toString());
        outcome.result = op == Operator::Is ? is : !is;
        // The mark is the first case-insensitive occurrence, even when the whole texts differ:
        // "ab" tested against "xaby" fails "is" but marks position 1, length 2.
        if (!text.isEmpty()) {
            if (const qsizetype at = subject.indexOf(text, 0, Qt::CaseInsensitive); at >= 0)
                outcome.mark = TextRange{at, length};
        }
        return outcome;
    }
    default:
        break;
    }
    // An empty text holds for every substring operator and marks nothing.
    if (text.isEmpty()) {
        outcome.result = true;
        return outcome;
    }
    switch (op) {
    // The mark is set whenever the text occurs, also for "does not contain", where the result is
    // then false.
    case Operator::Contains:
    case Operator::NotContains: {
        const qsizetype at = subject.indexOf(text, 0, Qt::CaseInsensitive);
        if (at >= 0)
            outcome.mark = TextRange{at, length};
        outcome.result = (at >= 0) == (op == Operator::Contains);
        break;
    }
    case Operator::StartsWith:
    case Operator::NotStartsWith: {
        const bool starts = subject.startsWith(text, Qt::CaseInsensitive);
        if (starts)
            outcome.mark = TextRange{0, length};
        outcome.result = starts == (op == Operator::StartsWith);
        break;
    }
    case Operator::EndsWith:
    case Operator::NotEndsWith: {
        const bool ends = subject.endsWith(text, Qt::CaseInsensitive);
        // The range counts back from the end: subject ".JPG" with text "jpg" gives location 4 - 3
        // = 1, length 3.
        if (ends)
            outcome.mark = TextRange{subject.size() - length, length};
        outcome.result = ends == (op == Operator::EndsWith);
        break;
    }
    default:
        break;
    }
    return outcome;
}

// Everything except the two date operators and Other counts as a text operator.
bool isTextOperator(Operator op)
{
    return op != Operator::CanBeRead && op != Operator::CannotBeRead && op != Operator::Other;
}

// What a filter reads of one record, once for all its conditions. The record object is there when a
// condition reads more than the name and kind.
struct Subject {
    FileMO* file = nullptr;
    bool folder = false;
    QStringView name; // composed
    qsizetype dot = -1;
};

// Returns whether one condition holds for the record. The kind limit is checked inside every
// condition, so under "Files" a folder fails each line in turn, and the flags record why the last
// evaluated line failed. A malformed condition fails before the flags are touched.
bool evaluateCondition(const Condition& condition, qsizetype line, const Subject& record, KindLimit kindLimit,
                       OutputContext& output)
{
    FileMO* file = record.file;
    if (condition.malformed)
        return false;
    RenameActionHelper::setFilterFailedBecauseNotFile(false, output);
    RenameActionHelper::setFilterFailedBecauseNotFolder(false, output);
    const bool folder = record.folder;
    if (kindLimit == KindLimit::FilesOnly && folder) {
        RenameActionHelper::setFilterFailedBecauseNotFile(true, output);
        return false;
    }
    if (kindLimit == KindLimit::FoldersOnly && !folder) {
        RenameActionHelper::setFilterFailedBecauseNotFolder(true, output);
        return false;
    }

    if (condition.selector == Selector::ShootingDate) {
        // A date condition needs the record and one of the two date operators; a text operator on
        // a date fails.
        if (!file || (condition.op != Operator::CanBeRead && condition.op != Operator::CannotBeRead))
            return false;
        const bool readable = file->exifDate().has_value();
        return condition.op == Operator::CanBeRead ? readable : !readable;
    }
    if (condition.selector == Selector::Other || !isTextOperator(condition.op))
        return false;

    const QStringView name = record.name;
    const qsizetype dot = record.dot;
    QStringView subject;
    QString comment;
    qsizetype offset = 0;
    bool marks = true;
    switch (condition.selector) {
    case Selector::FileName:
        // The name without its last extension: for "Photo.JPG" (dot at 5) the subject is "Photo";
        // a name without a dot is used whole.
        subject = dot < 0 ? name : name.left(dot);
        break;
    case Selector::FileExtension:
        // The extension includes its dot: ".JPG", offset 5, so a mark at 1 becomes 6 in the full
        // name. Without a dot the subject is empty and the offset is the name's length.
        subject = dot < 0 ? QStringView() : name.mid(dot);
        offset = dot < 0 ? name.size() : dot;
        break;
    default: // the image user comment, read only for its own conditions
        if (!file)
            return false;
        // A missing comment compares as an empty text; comment matches are not marked because they
        // are not part of the name.
        comment = composedForm(file->imageUserComment().value_or(QString()));
        subject = comment;
        marks = false;
        break;
    }
    const TextOutcome outcome = applyTextOperator(condition, subject);
    // The offset moves the mark from subject positions into positions in the whole name for the
    // preview.
    if (marks && outcome.mark)
        RenameActionHelper::addRangeForFilterScriptInContext(outcome.mark->location + offset,
                                                             outcome.mark->length, line, output);
    return outcome.result;
}

} // namespace

FilterAction::FilterAction() = default;
FilterAction::~FilterAction() = default;

void FilterAction::initialize()
{
    // Resets the settings to one empty "starts with" name condition that matches every name, since
    // an empty text holds for every substring operator.
    m_dic = defaultParameters();
}

QVariantMap FilterAction::defaultParameters() const
{
    const QVariantMap condition{
        {u"selector"_s, u"FileName"_s}, {u"subSelector"_s, u"StartsWith"_s}, {u"text"_s, QString()}};
    return {{kActive, true},
            {kAnyOrAll, u"Any"_s},
            {kFilesFoldersOrBoth, u"Both"_s},
            {kConditions, QVariantList{condition}}};
}

bool FilterAction::isActive() const
{
    // Only boolean and numeric values are read; a text, a missing value or any other type makes
    // the step inactive.
    const QVariant value = m_dic.value(kActive);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toBool();
    default:
        return false;
    }
}

void FilterAction::setIsActive(bool active)
{
    m_dic.insert(kActive, active);
}

void FilterAction::setActiveNotifying(bool active)
{
    willChangeValueForKey(kActive);
    m_dic.insert(kActive, active);
    didChangeValueForKey(kActive);
}

QVariantList FilterAction::conditions() const
{
    // All or nothing: if any element is not a dictionary, an empty list is returned.
    const QVariant value = m_dic.value(kConditions);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = value.toList();
    for (const QVariant& element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            return {};
    }
    return list;
}

qsizetype FilterAction::conditionsCount() const
{
    const QVariant value = m_dic.value(kConditions);
    return value.typeId() == QMetaType::QVariantList ? value.toList().size() : 2;
}

QString FilterAction::primaryUserDescription()
{
    // An inactive filter is described as changing every name, a non-text header value as an error,
    // and an unknown kind text gives an empty description.
    if (!isActive())
        return ActionStrings::localized("Change all names");
    const QVariant anyOrAll = m_dic.value(kAnyOrAll);
    const QVariant kind = m_dic.value(kFilesFoldersOrBoth);
    if (!isString(anyOrAll) || !isString(kind))
        return ActionStrings::localized("Error");
    const bool any = anyOrAll.toString() == u"Any"_s;
    const QString which = kind.toString();
    if (which == u"Both"_s)
        return any ? ActionStrings::localized("Change file and folder names if any rules are fulfilled:")
                   : ActionStrings::localized("Change file and folder names if all rules are fulfilled:");
    if (which == u"Files"_s)
        return any ? ActionStrings::localized("Change file names if any rules are fulfilled:")
                   : ActionStrings::localized("Change file names if all rules are fulfilled:");
    if (which == u"Folders"_s)
        return any ? ActionStrings::localized("Change folder names if any rules are fulfilled:")
                   : ActionStrings::localized("Change folder names if all rules are fulfilled:");
    return QString();
}

QString FilterAction::userDescription2()
{
    // One sentence per operator and type, with `%@` replaced by the condition's text.
    struct Sentences {
        const char* op;
        const char* fileName;
        const char* fileExtension;
        const char* imageUserComment;
    };
    static constexpr Sentences kSentences[] = {
        {"Is", "File name is '%@'.", "File extension is '%@'.", "Image user comment is '%@'."},
        {"NotIs", "File name is not '%@'.", "File extension is not '%@'.", "Image user comment is not '%@'."},
        {"StartsWith", "File name starts with '%@'.", "File extension starts with '%@'.",
         "Image user comment starts with '%@'."},
        {"NotStartsWith", "File name does not start with '%@'.", "File extension does not start with '%@'.",
         "Image user comment does not start with '%@'."},
        {"Contains", "File name contains '%@'.", "File extension contains '%@'.",
         "Image user comment contains '%@'."},
        {"NotContains", "File name does not contain '%@'.", "File extension does not contain '%@'.",
         "Image user comment does not contain '%@'."},
        {"EndsWith", "File name ends with '%@'.", "File extension ends with '%@'.",
         "Image user comment ends with '%@'."},
        {"NotEndsWith", "File name does not end with '%@'.", "File extention does not end with '%@'.",
         "Image user comment does not end with '%@'."},
    };
    if (!isActive())
        return QString();
    const QVariant value = m_dic.value(kConditions);
    if (value.typeId() != QMetaType::QVariantList)
        return QString();
    QString description;
    const QVariantList list = value.toList();
    // Each condition with three texts adds one line; an unknown type or operator adds an empty
    // line, and an entry lacking a text value adds nothing.
    for (const QVariant& element : list) {
        // An element that is not a dictionary becomes an empty map and is skipped by the check
        // below.
        const QVariantMap condition = element.toMap();
        const QVariant selector = condition.value(u"selector"_s);
        const QVariant op = condition.value(u"subSelector"_s);
        const QVariant text = condition.value(u"text"_s);
        if (!isString(selector) || !isString(op) || !isString(text))
            continue;
        const QString which = selector.toString();
        const QString how = op.toString();
        const char* sentence = nullptr;
        if (which == u"ShootingDate"_s) {
            if (how == u"CanBeRead"_s)
                sentence = "Digital camera EXIF shooting date information can be read.";
            else if (how == u"CannotBeRead"_s)
                sentence = "Digital camera EXIF shooting date information cannot be read.";
        } else {
            for (const Sentences& row : kSentences) {
                if (how != QLatin1StringView(row.op))
                    continue;
                if (which == u"FileName"_s)
                    sentence = row.fileName;
                else if (which == u"FileExtension"_s)
                    sentence = row.fileExtension;
                else if (which == u"ImageUserComment"_s)
                    sentence = row.imageUserComment;
                break;
            }
        }
        if (sentence)
            description += ActionStrings::format(ActionStrings::localized(sentence), {text.toString()});
        description += u'\n';
    }
    return description;
}

QString FilterAction::filterOperationLabel()
{
    const QVariant anyOrAll = m_dic.value(kAnyOrAll);
    // A missing or non-text value, like any text but "Any", reads as "AND".
    return isString(anyOrAll) && anyOrAll.toString() == u"Any"_s ? u"OR"_s : u"AND"_s;
}

QVariant FilterAction::valueForKey(const QString& key)
{
    // Reports the normalized flag rather than the stored raw value, so observers always see a
    // boolean.
    if (key == kActive)
        return isActive();
    return m_dic.value(key);
}

void FilterAction::setValueForKey(const QString& key, const QVariant& value)
{
    // Only the active flag can be set here; other keys are ignored.
    if (key == kActive)
        setActiveNotifying(value.toBool());
}

DynamicConditionEditorModel& FilterAction::conditionsEditor()
{
    // Created on first request and loaded from the current dictionary; later calls return the same
    // editor.
    if (!m_conditionsEditor) {
        m_conditionsEditor = std::make_unique<DynamicConditionEditorModel>();
        m_conditionsEditor->setParameters(m_dic);
        // Set only after loading, so that loading reports no edit.
        m_conditionsEditor->setSomethingChangedFunc([this] { editorDidChange(); });
    }
    return *m_conditionsEditor;
}

QVariantMap FilterAction::mergedWithEditor() const
{
    // Requires that the editor exists. Its three keys overwrite the dictionary's, and every other
    // key, "active" included, is kept.
    QVariantMap merged = m_dic;
    const QVariantMap edited = m_conditionsEditor->parameters();
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

void FilterAction::editorDidChange()
{
    if (!m_conditionsEditor)
        return;
    QVariantMap merged = mergedWithEditor();
    // An edit that leaves the dictionary equal, such as choosing the item already shown, sends no
    // notification.
    if (merged == m_dic)
        return;
    // Observers hear of every edit as a change of "conditions", whichever key changed.
    willChangeValueForKey(kConditions);
    m_dic = std::move(merged);
    didChangeValueForKey(kConditions);
}

void FilterAction::validateNow()
{
    // Takes the editor's state into the dictionary without notifying observers.
    if (m_conditionsEditor)
        m_dic = mergedWithEditor();
}

void FilterAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    // The filter never renames; it only passes the current name through and decides whether the
    // file passes.
    output.newName = input.currentName;
    RenameActionHelper::flushFilterChangeScriptInContext(output);
    const bool active = isActive();

    // The dictionary is read again only after it changed (it is shared until then).
    if (!m_prepared || !m_preparedFrom.isSharedWith(m_dic)) {
        // Copying the map makes m_preparedFrom share m_dic's data; any write to m_dic detaches it,
        // so the sharing test fails and the next call prepares again.
        m_prepared = std::make_unique<Prepared>(prepare(m_dic));
        m_preparedFrom = m_dic;
    }
    const Prepared& prepared = *m_prepared;

    bool passed = false;
    // Conditions on the name and extension need only the name and whether the file is a folder: when
    // the caller knows that, the record is not loaded for them.
    const bool readsRecord = !input.folder || (prepared.failure.isEmpty() && prepared.readsRecord);
    // input.file() loads the record; otherwise the record already at hand, possibly none, is used.
    FileMO* file = readsRecord ? input.file() : input.fileMo;
    if (!prepared.failure.isEmpty()) {
        logLine("filter action execute failed! %@; the file passes only while the filter is inactive",
                prepared.failure);
    } else if (!file && readsRecord) {
        logLine("filter action execute failed! there is no file record for \"%@\"", input.currentName);
    } else {
        const QString name =
            input.currentNameIsComposed ? input.currentName : composedForm(input.currentName);
        Subject record;
        record.file = file;
        // When no record is used, readsRecord was false, which requires that the caller said
        // whether this is a folder.
        record.folder = file ? file->treatAsFolder() : *input.folder;
        record.name = name;
        record.dot = name.lastIndexOf(u'.');
        // The fold starts at the neutral value: false for any (OR) and true for all (AND), so an
        // empty list fails under any and passes under all.
        passed = !prepared.any;
        for (qsizetype index = 0; index < qsizetype(prepared.conditions.size()); ++index) {
            // Every condition is evaluated and recorded, so the preview can show each line's outcome.
            const bool result = evaluateCondition(prepared.conditions[size_t(index)], index, record,
                                                  prepared.kindLimit, output);
            RenameActionHelper::setFilterPassed(result, index, output);
            // No short-circuit: a result is combined only after its line was evaluated and
            // recorded.
            passed = prepared.any ? (passed || result) : (passed && result);
        }
    }
    // An inactive filter passes every file, also when the parameters failed to prepare.
    const bool globalPassed = !active || passed;
    RenameActionHelper::setGlobalFilterPassed(globalPassed, output);
    // The outcome goes on the record when there is one; otherwise it goes to the output only when
    // the caller gave the folder flag.
    if (file)
        file->setPassedFilter(globalPassed);
    else if (input.folder)
        output.passedFilter = globalPassed;
}

} // namespace corvantis
