// Appending many node rows at once, and the texts the table works out rather than keeps (names in
// change scripts, identities, random keys, paths).

#include "store/StoreTables.h"

#include "store/TableDataDetail.h"

#include "core/QVStringUtilities.h"
#include "platform/WorkerPool.h"
#include "platform/WorkerThreads.h"

#include <QHashFunctions>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace corvantis {

// Values are settled and the columns filled in groups, on pool threads for many rows; flags for
// what is worked out are written last. Texts are moved out of `rows`.
void TableData::appendNodeRows(std::vector<NewNodeRow>& rows)
{
    if (rows.empty())
        return;
    // The row number the first new record gets.
    const size_t first = m_ids.size();
    // Which values any of the rows gives, in one pass over them.
    struct Given {
        bool fullPath = false;
        bool name = false;
        bool finalName = false;
        bool treatAsFolder = false;
        bool root = false;
        bool parent = false;
        bool fileIdentity = false;
        bool manualOrder = false;
        bool sorted = false;
        bool size = false;
        bool smartName = false;
        bool random = false;
    } any;
    for (const NewNodeRow& row : rows) {
        any.fullPath |= !row.fullPath.isNull();
        any.name |= !row.name.isNull();
        any.finalName |= !row.finalName.isNull();
        any.treatAsFolder |= row.treatAsFolder;
        any.root |= row.root;
        any.parent |= row.parent != 0;
        // Identities given as numbers start the column too, as their texts would; so do random keys.
        any.fileIdentity |= !row.fileIdentity.isNull() || row.identityNumbers.birthKind != 0;
        any.manualOrder |= row.manualOrder.has_value();
        any.sorted |= row.sortingInformationLoaded;
        any.size |= !row.size.isNull();
        any.smartName |= !row.smartName.isNull();
        any.random |= !row.random.isNull() || row.randomNumbers.has_value();
    }
    // A path can be worked out only when both the path and the name columns are kept.
    Column& paths = m_columns[size_t(NodeAttr::fullPath)];
    Column& names = m_columns[size_t(NodeAttr::name)];
    const bool keepsPaths = paths.materialized || any.fullPath;
    const bool keepsNames = names.materialized || any.name;

    // The path keys of rows that come without one, while their paths are still theirs.
    std::vector<quint64> pathKeys(rows.size(), 0);
    // Worked out before any filler moves `fullPath` out, since `indexes` may run while
    // `namesAndPaths` empties the paths. A key of 0 means no path to index.
    for (size_t i = 0; i < rows.size(); ++i)
        pathKeys[i] = rows[i].pathKey != 0        ? rows[i].pathKey
                      : rows[i].fullPath.isNull() ? 0
                                                  : pathKey(rows[i].fullPath);

    // The columns the rows give, each once; a column no record set before starts when one of these
    // rows has a value other than the default, as with `append`. Which columns take part is settled
    // first; then the columns are filled in four groups at once, each taking its own members of the
    // rows.
    std::uint64_t given = 0;
    // Sets the attribute's bit in `given`, one bit per attribute index, so `otherTexts` does not
    // fill it with defaults too. A null answer means the column stays without storage, and the
    // fillers then skip it.
    const auto start = [&](int index, bool anyValue) {
        given |= std::uint64_t(1) << index;
        Column& column = m_columns[size_t(index)];
        if (!column.materialized && anyValue)
            materialize(column, first);
        return column.materialized ? &column : nullptr;
    };
    // A parent of 0 is kept as no value, not as the number 0.
    const auto parentOf = [](const NewNodeRow& row) {
        return row.parent != 0 ? std::optional<qint64>(row.parent) : std::nullopt;
    };
    const auto manualOrderOf = [](const NewNodeRow& row) { return row.manualOrder; };
    // Dates count as values only in rows whose sort values were loaded.
    const auto dated = [](double NewNodeRow::*member) {
        return [member](const NewNodeRow& row) {
            return row.sortingInformationLoaded ? std::optional<double>(row.*member) : std::nullopt;
        };
    };
    const auto modDateOf = dated(&NewNodeRow::modDate);
    const auto crDateOf = dated(&NewNodeRow::crDate);
    Column* const pathColumn = start(NodeAttr::fullPath, keepsPaths);
    Column* const nameColumn = start(NodeAttr::name, any.name);
    Column* const finalNameColumn = start(NodeAttr::finalName, any.finalName);
    Column* const folderColumn = start(NodeAttr::treatAsFolder, any.treatAsFolder);
    Column* const rootColumn = start(NodeAttr::root, any.root);
    Column* const parentColumn = start(NodeAttr::parent, any.parent);
    Column* const identityColumn = start(NodeAttr::fileIdentity, any.fileIdentity);
    Column* const manualOrderColumn = start(NodeAttr::manualOrder, any.manualOrder);
    Column* const modDateColumn = start(NodeAttr::modDate, any.sorted);
    Column* const crDateColumn = start(NodeAttr::crDate, any.sorted);
    Column* const sizeColumn = start(NodeAttr::size, any.size);
    Column* const sortNameColumn = start(NodeAttr::smartName, any.smartName);
    Column* const randomColumn = start(NodeAttr::random, any.random);
    Column* const sortedColumn = start(NodeAttr::sortingInformationLoaded, any.sorted);

    // A null text is pushed as it is, keeping no value for that row.
    const auto texts = [&](Column* column, QString NewNodeRow::*member) {
        if (!column)
            return;
        for (NewNodeRow& row : rows)
            column->texts.push_back(std::move(row.*member));
    };
    // Flags whose default is NO.
    const auto flags = [&](Column* column, bool NewNodeRow::*member) {
        if (!column)
            return;
        for (const NewNodeRow& row : rows) {
            appendInteger(*column, row.*member ? 1 : 0);
            column->present.push_back(true);
        }
    };
    // Numbers without a default, present or not.
    const auto numbers = [&](Column* column, const auto& valueOf) {
        if (!column)
            return;
        for (const NewNodeRow& row : rows) {
            const auto value = valueOf(row);
            if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, double>)
                column->reals.push_back(value ? *value : 0);
            else
                appendInteger(*column, value ? *value : 0);
            column->present.push_back(value.has_value());
        }
    };
    // Reads `pathKeys` and parents only, never the texts that other fillers move out meanwhile.
    const auto indexes = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = int(first + i);
            if (pathKeys[i] != 0)
                m_pathIndex.add(pathKeys[i], row);
            if (rows[i].parent != 0)
                indexParent(rows[i].parent, row);
        }
    };

    // What is worked out on reading is settled while the rows still hold their texts, so that those
    // texts never go into the columns: a file's path that its folder's path and its name give, a sort
    // name that its name on disk gives. Only the rows before a row may give it its folder's path.
    enum : std::uint8_t { kPathFollows = 1, kSortNameFollows = 2, kSortNameKept = 4, kFinalNameIsName = 8 };
    // One set of the bits above for each new row, read when the texts are pushed and again when
    // the rows' flags are written.
    std::vector<std::uint8_t> plan(rows.size(), 0);
    // Filled in row order, so the loop at the end can take them one after another.
    std::vector<std::pair<size_t, QString>> keptSortNames;
    // The row of each file's folder, as it is once the rows are added, and whether a stored folder's
    // path is worked out: settled before the rows are added, so that the paths can be settled while
    // they are.
    struct FolderRow {
        int row = -1;
        bool derivedPath = false;
    };
    std::vector<FolderRow> folderRows;
    if (keepsPaths && keepsNames) {
        // Only a plain file with a parent and a path can have its path worked out.
        const auto needsFolder = [](const NewNodeRow& row) {
            return row.entity == Entity::File && !row.treatAsFolder && row.parent != 0 &&
                   !row.fullPath.isNull();
        };
        if (std::any_of(rows.cbegin(), rows.cend(), needsFolder)) {
            // A row's id names it from here on, even an id that a stored record had.
            std::unordered_map<qint64, int> rowOfNewId;
            rowOfNewId.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                rowOfNewId.insert_or_assign(rows[i].id, int(first + i));
            folderRows.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!needsFolder(rows[i]))
                    continue;
                // Files come many to a folder.
                if (i > 0 && rows[i].parent == rows[i - 1].parent && needsFolder(rows[i - 1])) {
                    folderRows[i] = folderRows[i - 1];
                    continue;
                }
                // A new folder's own flag comes from `plan`, checked when the paths are settled.
                if (const auto made = rowOfNewId.find(rows[i].parent); made != rowOfNewId.end()) {
                    folderRows[i].row = made->second;
                } else if (const int stored = rowOf(rows[i].parent); stored >= 0) {
                    folderRows[i] = {stored, (m_derived[size_t(stored)] & kDerivedPath) != 0};
                }
            }
        }
    }
    // Runs first in `namesAndPaths`, while rows still hold their names, paths and new names.
    const auto settleWorkedOut = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const NewNodeRow& row = rows[i];
            // Comparing the data pointers first spares a character comparison when both texts
            // share their data.
            if (!row.finalName.isNull() && !row.name.isNull() && row.finalName.size() == row.name.size() &&
                (row.finalName.constData() == row.name.constData() || row.finalName == row.name))
                plan[i] |= kFinalNameIsName;
        }
        if (!keepsPaths || !keepsNames)
            return;
        for (size_t i = 0; i < rows.size(); ++i) {
            const NewNodeRow& row = rows[i];
            const QString& path = row.fullPath;
            std::optional<bool> endsPath;
            // Compares at most once per row, however many checks below need it.
            const auto nameEnds = [&] {
                if (!endsPath)
                    endsPath = nameEndsPath(row.name, path);
                return *endsPath;
            };
            // When the name does not end the path, the sort name is worked out from the path's
            // last part and kept, not worked out on reading.
            if (row.smartNameFromName) {
                if (!path.isNull() && nameEnds()) {
                    plan[i] |= kSortNameFollows;
                } else {
                    plan[i] |= kSortNameKept;
                    keptSortNames.emplace_back(i, QVStringUtilities::expandNumberBlocks(
                                                      QStringView(path).mid(path.lastIndexOf(u'/') + 1)));
                }
            }
            const FolderRow folder = folderRows.empty() ? FolderRow() : folderRows[i];
            if (folder.row < 0)
                continue;
            const bool inRows = size_t(folder.row) >= first;
            // A folder whose own path is worked out keeps no path text, so it cannot give one.
            if (inRows ? (plan[size_t(folder.row) - first] & kPathFollows) != 0 : folder.derivedPath)
                continue;
            // For example, folder "/x" and name "y" need the path "/x/y": size 2 + 1 + 1 = 4, "/"
            // at 2, and the name at the end.
            const auto follows = [&](auto folderPath) {
                return !folderPath.isEmpty() && path.size() == folderPath.size() + 1 + row.name.size() &&
                       path[folderPath.size()] == u'/' && QStringView(path).startsWith(folderPath) &&
                       nameEnds();
            };
            // A stored folder's path is read from the column, in whatever form the column keeps
            // it.
            if (inRows ? follows(QStringView(rows[size_t(folder.row) - first].fullPath))
                       : paths.texts.visit(size_t(folder.row), follows))
                plan[i] |= kPathFollows;
        }
    };
    // The names and paths, once what is worked out of them is settled.
    const auto namesAndPaths = [&] {
        settleWorkedOut();
        // A worked-out path is kept as a null text; the others are moved in.
        if (pathColumn) {
            for (size_t i = 0; i < rows.size(); ++i)
                pathColumn->texts.push_back((plan[i] & kPathFollows) ? QString()
                                                                     : std::move(rows[i].fullPath));
        }
        if (finalNameColumn) {
            for (size_t i = 0; i < rows.size(); ++i)
                finalNameColumn->texts.push_back((plan[i] & kFinalNameIsName) ? QString()
                                                                              : std::move(rows[i].finalName));
        }
        // Names go in last, since `settleWorkedOut` compared them with the paths.
        texts(nameColumn, &NewNodeRow::name);
    };
    // Random keys: the numbers given, or those a text spells, are kept without the text.
    std::vector<bool> numberedKeys;
    // Writes each row's own key slot, so it runs only once `addRows` has added the rows.
    const auto randomKeys = [&](Column* column) {
        if (!column)
            return;
        numberedKeys.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            NewNodeRow& row = rows[i];
            std::optional<RandomKeyNumbers> key = row.randomNumbers;
            if (!key && !row.random.isNull())
                key = randomKeyNumbers(row.random);
            // A key kept as numbers leaves a null text and gets its flag at the end.
            if (key) {
                randomKeySlot(int(first + i)) = *key;
                numberedKeys[i] = true;
                column->texts.push_back(QString());
            } else {
                column->texts.push_back(std::move(row.random));
            }
        }
    };
    // The identities that numbers hold are kept as numbers.
    const auto identities = [&] {
        if (!identityColumn)
            return;
        for (size_t i = 0; i < rows.size(); ++i) {
            NewNodeRow& row = rows[i];
            // Numbers a reader gave go straight to the row's slot, without a text.
            if (const NewNodeRow::IdentityNumbers& ahead = row.identityNumbers; ahead.birthKind != 0) {
                m_identities[first + i] = Identity{ahead.inode, ahead.birth, ahead.device, ahead.birthKind};
                identityColumn->texts.push_back(QString());
                continue;
            }
            // A text that does not come back the same from its numbers stays a text.
            const std::optional<Identity> compact =
                row.fileIdentity.isNull() ? std::nullopt : compactIdentity(row.fileIdentity);
            if (compact) {
                m_identities[first + i] = *compact;
                identityColumn->texts.push_back(QString());
            } else {
                identityColumn->texts.push_back(std::move(row.fileIdentity));
            }
        }
    };
    // What the rows' own slots in the table take, once the rows are added.
    const auto keysAndIdentities = [&] {
        identities();
        randomKeys(randomColumn);
    };
    const auto otherTexts = [&] {
        texts(sizeColumn, &NewNodeRow::size);
        texts(sortNameColumn, &NewNodeRow::smartName);
        // Every other column holds its default for these rows.
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& column = m_columns[i];
            if ((given >> i) & 1 || !column.materialized)
                continue;
            for (size_t row = 0; row < rows.size(); ++row)
                appendValue(column, column.defaultValue);
        }
    };
    const auto flagsAndNumbers = [&] {
        flags(folderColumn, &NewNodeRow::treatAsFolder);
        flags(rootColumn, &NewNodeRow::root);
        numbers(parentColumn, parentOf);
        numbers(manualOrderColumn, manualOrderOf);
        numbers(modDateColumn, modDateOf);
        numbers(crDateColumn, crDateOf);
        flags(sortedColumn, &NewNodeRow::sortingInformationLoaded);
    };
    const auto addRows = [&] {
        for (const NewNodeRow& row : rows)
            (void)addRow(row.id, row.entity);
    };
    // A few rows are not worth a thread.
    if (rows.size() < 256) {
        addRows();
        indexes();
        namesAndPaths();
        keysAndIdentities();
        otherTexts();
        flagsAndNumbers();
    } else {
        // The columns are filled while the rows are added, each group by a pool thread; only the rows'
        // own slots wait for that.
        WorkerPool& pool = WorkerPool::shared();
        // The four groups write different columns and indexes, so they run side by side while this
        // thread adds the rows; all must be done before the flags below.
        const WorkerPool::Handle parts[] = {pool.post(indexes), pool.post(namesAndPaths),
                                            pool.post(flagsAndNumbers), pool.post(otherTexts)};
        addRows();
        keysAndIdentities();
        for (const WorkerPool::Handle& part : parts)
            WorkerPool::wait(part);
    }
    // Once the rows exist, the plan becomes the rows' flags.
    Column& sortNames = m_columns[size_t(NodeAttr::smartName)];
    auto kept = keptSortNames.begin();
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t row = first + i;
        if (plan[i] & kSortNameFollows) {
            m_derived[row] |= kDerivedSortName;
        } else if (plan[i] & kSortNameKept) {
            // A sort name that the name on disk does not give (a path that does not end in it) is
            // worked out here and kept.
            if (!sortNames.materialized)
                materialize(sortNames, m_ids.size());
            sortNames.texts.set(row, std::move(kept->second));
            ++kept;
        }
        if (plan[i] & kPathFollows) {
            m_derived[row] |= kDerivedPath;
            // Counts rows whose paths are worked out, as `rebuild` recounts it.
            ++m_derivedCount;
        }
        if (plan[i] & kFinalNameIsName)
            m_derived[row] |= kSameFinalName;
        if (!numberedKeys.empty() && numberedKeys[i])
            m_derived[row] |= kNumberedRandomKey;
    }
}

// Compares the row's name as its column keeps it.
bool TableData::nameEndsPath(int row, const QString& path) const
{
    return m_columns[size_t(NodeAttr::name)].texts.visit(size_t(row),
                                                         [&](auto name) { return nameEndsPath(name, path); });
}

// For example, name "a/b" and path "/x/a:b": at = 6 - 3 = 3, path[2] is "/", and each "/" of the
// name matches ":". An empty name, or a path without a "/" before the name, never matches.
template <class Name> bool TableData::nameEndsPath(Name name, const QString& path)
{
    const qsizetype at = path.size() - name.size();
    if (name.isEmpty() || at < 1 || path[at - 1] != u'/')
        return false;
    // The name shows each ":" of the name on disk as "/".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar shown = name[i];
        if (path[at + i] != (shown == u'/' ? QChar(u':') : shown))
            return false;
    }
    return true;
}

// The name on disk, every "/" back to ":", with its number blocks expanded.
QString TableData::derivedSortNameOf(int row) const
{
    const QString& name = m_columns[size_t(NodeAttr::name)].texts[size_t(row)];
    // A copy only for a name with a slash: sorting by sort name works out every record's.
    if (!name.contains(u'/'))
        return QVStringUtilities::expandNumberBlocks(name);
    return QVStringUtilities::expandNumberBlocks(QString(name).replace(u'/', u':'));
}

// A null name never matches, not even an empty `text`.
bool TableData::nameIs(int row, const QString& text) const
{
    const Column& names = m_columns[size_t(NodeAttr::name)];
    return names.materialized && names.texts.visit(size_t(row), [&](auto name) {
        return name.data() != nullptr && name.size() == text.size() && name == text;
    });
}

// Stores the text while the flag still makes `workedOutText` work it out; clearing the flag first
// would lose it.
void TableData::keepWorkedOutText(int row, int index, std::uint8_t flag)
{
    if (!(m_derived[size_t(row)] & flag))
        return;
    Column& column = m_columns[size_t(index)];
    if (!column.materialized)
        materialize(column, m_ids.size());
    column.texts.set(size_t(row), workedOutText(row, index).value_or(QString()));
    m_derived[size_t(row)] &= std::uint8_t(~flag);
}

// Only the two change scripts leave a name out; every other attribute gives none.
std::optional<TableData::ScriptNaming> TableData::scriptNaming(int scriptIndex)
{
    if (scriptIndex == NodeAttr::sourceNameChangeScript)
        return ScriptNaming{NodeAttr::name, kSourceScriptNamed};
    if (scriptIndex == NodeAttr::resultNameChangeScript)
        return ScriptNaming{NodeAttr::finalName, kResultScriptNamed};
    return std::nullopt;
}

// A column no record set holds no name, so only an empty `name` matches.
bool TableData::scriptNameIs(int row, int nameIndex, const QString& name) const
{
    // A new name read from the name is compared with the name.
    if (nameIndex == NodeAttr::finalName && (m_derived[size_t(row)] & kSameFinalName))
        nameIndex = NodeAttr::name;
    const Column& names = m_columns[size_t(nameIndex)];
    if (!names.materialized)
        return name.isEmpty();
    return names.texts.visit(size_t(row),
                             [&](auto text) { return text.size() == name.size() && text == name; });
}

// Reads no table state, so it can run outside the store's lock. The name is left out only when it
// follows the opening right away; its UTF-8 length goes to `pack`, 0 keeping the whole script.
qsizetype TableData::packScript(int index, const QByteArray& script, const QString& name, std::string& packed)
{
    qsizetype nameLength = 0;
    if (scriptNaming(index) && !name.isEmpty() && script.startsWith(kScriptOpening))
        nameLength = utf8PrefixLength(QByteArrayView(script).sliced(kScriptNameAt), name);
    ByteColumn::pack(packed, script, kScriptNameAt, nameLength);
    return nameLength;
}

void TableData::setPackedScript(int row, int index, const QByteArray& script, std::string_view packed,
                                qsizetype nameLength, const QString& name)
{
    // Only the node table leaves names out; elsewhere nothing is checked.
    const ScriptNaming naming =
        (m_table == StoreTable::Node ? scriptNaming(index) : std::nullopt).value_or(ScriptNaming{-1, 0});
    Column& column = m_columns[size_t(index)];
    // The row's name changed since the script was packed: it may name the script otherwise.
    if (!column.materialized || script.isNull() ||
        (naming.nameIndex >= 0 && !scriptNameIs(row, naming.nameIndex, name))) {
        set(row, index, StoredValue(script));
        return;
    }
    // Counts the change as `set` would.
    ++m_changes[size_t(index)];
    const auto r = size_t(row);
    // The row's flag says whether a name was left out, set or cleared to match what `packScript`
    // did.
    if (naming.nameIndex >= 0)
        m_derived[r] =
            nameLength > 0 ? m_derived[r] | naming.flag : m_derived[r] & std::uint8_t(~naming.flag);
    column.data.setPacked(r, packed);
    column.present.set(r, true);
}

// An ASCII name is compared in its packed form without a copy.
qsizetype TableData::scriptNameLength(int row, int nameIndex, const QByteArray& script) const
{
    if (!script.startsWith(kScriptOpening))
        return 0;
    // A new name that is the name is read from the name's column.
    if (nameIndex == NodeAttr::finalName && (m_derived[size_t(row)] & kSameFinalName))
        nameIndex = NodeAttr::name;
    const Column& names = m_columns[size_t(nameIndex)];
    if (!names.materialized)
        return 0;
    return names.texts.visit(size_t(row), [&](auto name) {
        return withUtf8(name, [&](QByteArrayView utf8) {
            return !utf8.isEmpty() && QByteArrayView(script).sliced(kScriptNameAt).startsWith(utf8)
                       ? utf8.size()
                       : qsizetype(0);
        });
    });
}

// For example, a stored script opening with the text in `kScriptOpening` and the name "a.txt" gets
// "a.txt" inserted right after that opening.
QByteArray TableData::scriptWithName(size_t row, int nameIndex, QByteArray script) const
{
    if (nameIndex == NodeAttr::finalName && (m_derived[row] & kSameFinalName))
        nameIndex = NodeAttr::name;
    m_columns[size_t(nameIndex)].texts.visit(row, [&](auto name) {
        withUtf8(name, [&](QByteArrayView utf8) {
            script.insert(kScriptNameAt, utf8);
            return 0;
        });
    });
    return script;
}

// Reads the script with its name put back while the flag is still set, then clears the flag.
void TableData::keepScriptName(int row, int scriptIndex)
{
    const ScriptNaming naming = *scriptNaming(scriptIndex);
    if (!(m_derived[size_t(row)] & naming.flag))
        return;
    Column& column = m_columns[size_t(scriptIndex)];
    column.data.set(size_t(row), field(row, scriptIndex).bytes());
    m_derived[size_t(row)] &= std::uint8_t(~naming.flag);
}

// E.g. "5:42" gives device 5, inode 42, birth kind " "; "5:42:g-3" gives birth kind "g" and birth
// -3; "" gives "-". Text that would not print back the same, such as "5:042", gives none.
std::optional<TableData::Identity> TableData::compactIdentity(const QString& text)
{
    Identity identity;
    identity.birthKind = u' ';
    if (text.isEmpty()) {
        identity.birthKind = u'-'; // the unknown identity, ""
        return identity;
    }
    qsizetype at = 0;
    // A number is kept only when printing it gives its text back: no leading zero, at most 19
    // digits (which always fit).
    const auto number = [&](quint64& value) {
        const qsizetype start = at;
        value = 0;
        // Stops after 19 digits, so the value cannot overflow; more digits leave text behind,
        // which fails below.
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - start < 19)
            value = value * 10 + quint64(text[at++].unicode() - u'0');
        // "0" alone is a number; "00" and "07" are not.
        return at > start && (at - start == 1 || text[start] != u'0');
    };
    quint64 device = 0;
    // A device over 32 bits, a missing ":" or a bad inode keeps the identity as text.
    if (!number(device) || device > UINT32_MAX || at >= text.size() || text[at++] != u':' ||
        !number(identity.inode))
        return std::nullopt;
    identity.device = std::uint32_t(device);
    if (at < text.size()) {
        // At least ":", the kind letter and one more character must follow.
        if (text.size() - at < 3 || text[at] != u':' || (text[at + 1] != u'b' && text[at + 1] != u'g'))
            return std::nullopt;
        identity.birthKind = text[at + 1].unicode();
        at += 2;
        const bool negative = text[at] == u'-';
        at += negative ? 1 : 0;
        quint64 birth = 0;
        // "-0" is refused, since it would print back as "0".
        if (!number(birth) || birth > quint64(INT64_MAX) || (negative && birth == 0))
            return std::nullopt;
        identity.birth = negative ? -qint64(birth) : qint64(birth);
    }
    // Only a text that comes back the same is kept as numbers (nothing after the last number).
    if (at != text.size())
        return std::nullopt;
    return identity;
}

// Only upper-case digits are taken, so the text worked out later is the same; the first 16 digits
// fill the first number, the last 16 the second.
std::optional<TableData::RandomKeyNumbers> TableData::randomKeyNumbers(const QString& text)
{
    if (text.size() != 32)
        return std::nullopt;
    RandomKeyNumbers numbers{0, 0};
    for (qsizetype i = 0; i < 32; ++i) {
        const char16_t unit = text.at(i).unicode();
        quint64 digit = 0;
        if (unit >= u'0' && unit <= u'9')
            digit = quint64(unit - u'0');
        else if (unit >= u'A' && unit <= u'F')
            digit = quint64(unit - u'A' + 10);
        else
            return std::nullopt;
        quint64& half = numbers[size_t(i / 16)];
        half = (half << 4) | digit;
    }
    return numbers;
}

// Writes each number's 16 hexadecimal digits, most significant first: the reverse of
// `randomKeyNumbers`.
QString TableData::randomKeyText(const RandomKeyNumbers& numbers)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(32, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < 16; ++i) {
        out[i] = kDigits[(numbers[0] >> (60 - 4 * i)) & 0xF];
        out[16 + i] = kDigits[(numbers[1] >> (60 - 4 * i)) & 0xF];
    }
    return text;
}

// A key already kept as numbers, a null text, or one not of 32 upper-case digits is left as it is.
void TableData::keepRandomKeyAsNumbers(int row)
{
    Column& keys = m_columns[size_t(NodeAttr::random)];
    if (!keys.materialized || (m_derived[size_t(row)] & kNumberedRandomKey))
        return;
    const QString& text = keys.texts[size_t(row)];
    if (const std::optional<RandomKeyNumbers> numbers =
            text.isNull() ? std::nullopt : randomKeyNumbers(text)) {
        randomKeySlot(row) = *numbers;
        m_derived[size_t(row)] |= kNumberedRandomKey;
        keys.texts.set(size_t(row), QString());
    }
}

TableData::RandomKeyNumbers& TableData::randomKeySlot(int row)
{
    // The first key a table keeps gives every row its slot; rows added later take theirs as they come.
    while (m_randomKeys.size() < m_ids.size())
        m_randomKeys.emplace_back();
    return m_randomKeys[size_t(row)];
}

// Birth kind " " gives "device:inode" only.
QString TableData::identityText(const Identity& identity)
{
    if (identity.birthKind == u'-')
        return QStringLiteral("");
    QString text = QString::number(identity.device) + u':' + QString::number(identity.inode);
    if (identity.birthKind == u'b' || identity.birthKind == u'g')
        text += u':' + QChar(identity.birthKind) + QString::number(identity.birth);
    return text;
}

// Checks that the path is the folder's path, "/" and the name on disk. No parent, a folder not
// live, or a folder whose own path is worked out gives false.
bool TableData::pathFollowsFolder(int row, const QString& path) const
{
    const FieldRef parent = field(row, NodeAttr::parent);
    if (parent.kind != FieldRef::Kind::Integer)
        return false;
    const int folder = rowOf(parent.integer);
    if (folder < 0 || (m_derived[size_t(folder)] & kDerivedPath))
        return false;
    const qsizetype nameSize =
        m_columns[size_t(NodeAttr::name)].texts.visit(size_t(row), [](auto name) { return name.size(); });
    return m_columns[size_t(NodeAttr::fullPath)].texts.visit(size_t(folder), [&](auto folderPath) {
        return !folderPath.isEmpty() && path.size() == folderPath.size() + 1 + nameSize &&
               QStringView(path).startsWith(folderPath) && nameEndsPath(row, path);
    });
}

// For example, folder "/x" and name "a/b" give "/x/a:b". A folder with no live row gives an empty
// path.
QString TableData::derivedPathOf(int row) const
{
    const qint64 parent = integerAt(m_columns[size_t(NodeAttr::parent)], size_t(row));
    const int folder = rowOf(parent);
    if (folder < 0)
        return {};
    const TextColumn& folderPaths = m_columns[size_t(NodeAttr::fullPath)].texts;
    const TextColumn& names = m_columns[size_t(NodeAttr::name)].texts;
    const auto sizeOf = [](auto text) { return text.size(); };
    QString path;
    path.reserve(folderPaths.visit(size_t(folder), sizeOf) + 1 + names.visit(size_t(row), sizeOf));
    folderPaths.visit(size_t(folder), [&](auto folderPath) { path.append(folderPath); });
    path.append(u'/');
    const qsizetype at = path.size();
    names.visit(size_t(row), [&](auto name) { path.append(name); });
    // Only the name's characters change; the folder's slashes stay.
    for (qsizetype i = at; i < path.size(); ++i) {
        if (path[i] == u'/')
            path[i] = u':';
    }
    return path;
}

// Does nothing for a row that keeps its path; otherwise the worked-out path is stored before the
// flag and the count drop.
void TableData::keepPath(int row)
{
    if (!(m_derived[size_t(row)] & kDerivedPath))
        return;
    m_columns[size_t(NodeAttr::fullPath)].texts.set(size_t(row), derivedPathOf(row));
    m_derived[size_t(row)] &= std::uint8_t(~kDerivedPath);
    --m_derivedCount;
}

// The parent index may give dead or stale rows, so each row's liveness and parent are checked
// again before its path is kept.
void TableData::keepPathsBelow(int row)
{
    const qint64 id = m_ids[size_t(row)];
    for (int below : rowsWithParent(id)) {
        if ((m_derived[size_t(below)] & kDerivedPath) && m_live_rows[size_t(below)] &&
            integerAt(m_columns[size_t(NodeAttr::parent)], size_t(below)) == id)
            keepPath(below);
    }
}

} // namespace corvantis
