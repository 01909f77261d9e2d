/*
 * Backs the filter's condition editor: static menu tables map each condition type and operator to
 * the key stored in a filter's parameters and to a localized title, and an instance holds the two
 * header choices plus one Line per condition. setParameters loads a parameter dictionary, and
 * parameters() writes it back under the same keys. The choose and setText methods change the state
 * by menu index, as do the add and remove methods by line index, and then call the change
 * callback. Keys and titles come from the same tables, so an index means the same entry in both
 * lists.
 */
#include "processing/DynamicConditionEditorModel.h"

#include "actions/ActionStrings.h"

#include <span>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

struct MenuItem {
    const char* title;
    const char* key;
};

// Table order is menu order: chooseTypeItem and selectedTypeItem turn a menu index into a key
// through this order, so reordering rows changes which type an index means.
constexpr MenuItem kTypes[] = {
    {"Name", "FileName"},
    {"File extension", "FileExtension"},
    {"Digital camera EXIF date", "ShootingDate"},
    {"Image User Comment", "ImageUserComment"},
};

// The three text types share these eight operators; kDateOperators holds the only two a date
// offers.
constexpr MenuItem kTextOperators[] = {
    {"is", "Is"},
    {"is not", "NotIs"},
    {"contains", "Contains"},
    {"does not contain", "NotContains"},
    {"starts with", "StartsWith"},
    {"does not start with", "NotStartsWith"},
    {"ends with", "EndsWith"},
    {"does not end with", "NotEndsWith"},
};

constexpr MenuItem kDateOperators[] = {
    {"can be read", "CanBeRead"},
    {"cannot be read", "CannotBeRead"},
};

// An unknown selector gets an empty span, so its operator menus are empty and chooseOperatorItem
// ignores every item.
std::span<const MenuItem> operatorsFor(const QString& selector)
{
    if (selector == u"FileName"_s || selector == u"FileExtension"_s || selector == u"ImageUserComment"_s)
        return kTextOperators;
    if (selector == u"ShootingDate"_s)
        return kDateOperators;
    return {};
}

QStringList localizedTitles(std::span<const MenuItem> items)
{
    QStringList titles;
    for (const MenuItem& item : items)
        titles.append(ActionStrings::localized(item.title));
    return titles;
}

// Only a real QString counts; a number, a null or a missing value leaves the target field as it
// was.
bool isStringValue(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// A list whose every element is a dictionary of texts, as the editor writes them.
std::optional<QVariantList> conditionList(const QVariant& value)
{
    // One bad element, or one non-text value inside any dictionary, rejects the whole list rather
    // than that entry; an empty list passes, and setParameters then adds a default line.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    for (const QVariant& element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap condition = element.toMap();
        for (const QVariant& text : condition) {
            if (!isStringValue(text))
                return std::nullopt;
        }
    }
    return list;
}

} // namespace

QVariantMap DynamicConditionEditorModel::Line::conditionDictionary() const
{
    return {{u"selector"_s, currentSelector}, {u"subSelector"_s, subSelector}, {u"text"_s, text}};
}

void DynamicConditionEditorModel::Line::setCondition(const QVariantMap& condition)
{
    // A missing key gives an invalid QVariant, which fails the text check, so the line keeps its
    // defaults ("FileName", "Contains", empty text).
    const QVariant selector = condition.value(u"selector"_s);
    const QVariant sub = condition.value(u"subSelector"_s);
    const QVariant value = condition.value(u"text"_s);
    if (!isStringValue(selector) || !isStringValue(sub) || !isStringValue(value))
        return;
    currentSelector = selector.toString();
    subSelector = sub.toString();
    text = value.toString();
}

const QStringList& DynamicConditionEditorModel::typeSelectorKeys()
{
    // Built once on first use; later calls return the same list, so callers may keep the
    // reference.
    static const QStringList keys = [] {
        QStringList list;
        for (const MenuItem& item : kTypes)
            list.append(QString::fromLatin1(item.key));
        return list;
    }();
    return keys;
}

QStringList DynamicConditionEditorModel::typeSelectorLabels()
{
    return localizedTitles(kTypes);
}

QStringList DynamicConditionEditorModel::operatorKeys(const QString& selector)
{
    QStringList keys;
    for (const MenuItem& item : operatorsFor(selector))
        keys.append(QString::fromLatin1(item.key));
    return keys;
}

QStringList DynamicConditionEditorModel::operatorLabels(const QString& selector)
{
    return localizedTitles(operatorsFor(selector));
}

std::optional<QString> DynamicConditionEditorModel::textPlaceholder(const QString& selector)
{
    // Only text types get a placeholder; "ShootingDate" and unknown keys get none.
    if (selector == u"FileName"_s || selector == u"ImageUserComment"_s)
        return ActionStrings::localized("text");
    if (selector == u"FileExtension"_s)
        return ActionStrings::localized(".txt");
    return std::nullopt;
}

QString DynamicConditionEditorModel::firstSubSelector(const QString& selector)
{
    // Every non-date key, unknown ones included, gets "StartsWith", while a default-constructed
    // Line starts at "Contains", so a fresh line and a retyped line show different operators.
    return selector == u"ShootingDate"_s ? u"CanBeRead"_s : u"StartsWith"_s;
}

const QStringList& DynamicConditionEditorModel::filesFoldersOrBothValues()
{
    static const QStringList values{u"Files"_s, u"Folders"_s, u"Both"_s};
    return values;
}

QStringList DynamicConditionEditorModel::filesFoldersOrBothLabels()
{
    return {ActionStrings::localized("File names"), ActionStrings::localized("Folder names"),
            ActionStrings::localized("File and folder names")};
}

const QStringList& DynamicConditionEditorModel::anyOrAllValues()
{
    static const QStringList values{u"Any"_s, u"All"_s};
    return values;
}

QStringList DynamicConditionEditorModel::anyOrAllLabels()
{
    return {ActionStrings::localized("Any"), ActionStrings::localized("All")};
}

DynamicConditionEditorModel::DynamicConditionEditorModel()
    : m_items(1)
{
}

int DynamicConditionEditorModel::selectedAnyOrAllItem() const
{
    // Any value but exactly "Any" shows as "All"; for example, a stored "any" selects item 1.
    return m_anyOrAll == u"Any"_s ? 0 : 1;
}

int DynamicConditionEditorModel::selectedFilesFoldersOrBothItem() const
{
    if (m_filesFoldersOrBoth == u"Files"_s)
        return 0;
    return m_filesFoldersOrBoth == u"Folders"_s ? 1 : 2;
}

std::optional<int> DynamicConditionEditorModel::selectedTypeItem(int line) const
{
    if (!isLine(line))
        return std::nullopt;
    // An unknown stored type gives -1 from indexOf, reported as none rather than as an index.
    const qsizetype index = typeSelectorKeys().indexOf(m_items[size_t(line)].currentSelector);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

int DynamicConditionEditorModel::selectedOperatorItem(int line) const
{
    if (!isLine(line))
        return 0;
    const Line& item = m_items[size_t(line)];
    // For an unknown type the key list is empty, so the index is -1 and item 0 is returned.
    const qsizetype index = operatorKeys(item.currentSelector).lastIndexOf(item.subSelector);
    return index < 0 ? 0 : int(index);
}

void DynamicConditionEditorModel::setParameters(const QVariantMap& parameters)
{
    if (const QVariant value = parameters.value(u"anyOrAll"_s); isStringValue(value))
        m_anyOrAll = value.toString();
    if (const QVariant value = parameters.value(u"filesFoldersOrBoth"_s); isStringValue(value))
        m_filesFoldersOrBoth = value.toString();
    // Cleared first so lines from an earlier load never survive a new one.
    m_items.clear();
    if (const std::optional<QVariantList> conditions = conditionList(parameters.value(u"conditions"_s))) {
        for (const QVariant& condition : *conditions) {
            Line line;
            // A valid dictionary that lacks a key still yields a line, with defaults in place of
            // that key's value.
            line.setCondition(condition.toMap());
            m_items.push_back(std::move(line));
        }
    }
    // Restores the at-least-one-line rule when the list was absent, rejected or empty.
    if (m_items.empty())
        m_items.emplace_back();
}

QVariantMap DynamicConditionEditorModel::parameters() const
{
    QVariantList conditions;
    // One dictionary per line, in line order, so a condition's index matches its line number in
    // the view.
    conditions.reserve(qsizetype(m_items.size()));
    for (const Line& line : m_items)
        conditions.append(line.conditionDictionary());
    return {{u"conditions"_s, conditions},
            {u"anyOrAll"_s, m_anyOrAll},
            {u"filesFoldersOrBoth"_s, m_filesFoldersOrBoth}};
}

void DynamicConditionEditorModel::chooseAnyOrAllItem(int item)
{
    // An out-of-range item is ignored and nothing is reported.
    if (item < 0 || item >= anyOrAllValues().size())
        return;
    m_anyOrAll = anyOrAllValues().at(item);
    somethingChanged();
}

void DynamicConditionEditorModel::chooseFilesFoldersOrBothItem(int item)
{
    if (item < 0 || item >= filesFoldersOrBothValues().size())
        return;
    m_filesFoldersOrBoth = filesFoldersOrBothValues().at(item);
    somethingChanged();
}

void DynamicConditionEditorModel::chooseTypeItem(int line, int item)
{
    if (!isLine(line) || item < 0 || item >= typeSelectorKeys().size())
        return;
    Line& entry = m_items[size_t(line)];
    entry.currentSelector = typeSelectorKeys().at(item);
    // The operator is reset because the old one may not exist for the new type; for example,
    // switching a "Contains" line to "ShootingDate" gives "CanBeRead".
    entry.subSelector = firstSubSelector(entry.currentSelector);
    somethingChanged();
}

void DynamicConditionEditorModel::chooseOperatorItem(int line, int item)
{
    if (!isLine(line))
        return;
    // The keys come from the line's current type, so `item` indexes the menu that type shows.
    const QStringList keys = operatorKeys(m_items[size_t(line)].currentSelector);
    if (item < 0 || item >= keys.size())
        return;
    m_items[size_t(line)].subSelector = keys.at(item);
    somethingChanged();
}

void DynamicConditionEditorModel::setText(int line, const QString& text)
{
    if (!isLine(line))
        return;
    m_items[size_t(line)].text = text;
    somethingChanged();
}

void DynamicConditionEditorModel::addLineItemAfter(int line)
{
    // Inserting at line + 1 appends when `line` is the last line; for an invalid `line` nothing is
    // inserted.
    if (isLine(line))
        m_items.insert(m_items.begin() + line + 1, Line());
    somethingChanged();
}

void DynamicConditionEditorModel::removeLineItem(int line)
{
    // With one line left the call returns early, keeping at least one line.
    if (m_items.size() < 2 || !isLine(line))
        return;
    m_items.erase(m_items.begin() + line);
    somethingChanged();
}

void DynamicConditionEditorModel::somethingChanged()
{
    // The callback may be empty, as before setSomethingChangedFunc is called; then edits go
    // unreported.
    if (m_somethingChangedFunc)
        m_somethingChangedFunc();
}

} // namespace corvantis
