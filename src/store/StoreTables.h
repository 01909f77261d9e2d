#pragma once

// The saved records of a table, column by column, and the new node rows a reader appends. The kinds of
// column live in files of their own: FieldRef.h, ChunkedColumn.h, BitColumn.h, PlaceColumn.h,
// PackedTexts.h, SlotColumn.h, ByteColumn.h, KeyIndex.h and HashedRows.h.

#include "store/BitColumn.h"
#include "store/ByteColumn.h"
#include "store/ChunkedColumn.h"
#include "store/FieldRef.h"
#include "store/HashedRows.h"
#include "store/KeyIndex.h"
#include "store/SlotColumn.h"
#include "store/StoreSchema.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

struct NewNodeRow;

// The saved records of one table, column by column: a column that no record ever set keeps no
// storage, so the many attributes that most files never use cost nothing. Rows stay where they are
// when records are deleted (they are marked dead) until the table is compacted; the indexes (folded
// full path and parent for the node table, the exact path for the source item table) may hold stale
// rows, so their users check each row.
class TableData {
public:
    explicit TableData(StoreTable table);

    [[nodiscard]] StoreTable table() const { return m_table; }
    [[nodiscard]] int rowCount() const { return int(m_ids.size()); }
    [[nodiscard]] int liveCount() const { return m_live; }
    // The row of a live record; -1 when there is none.
    [[nodiscard]] int rowOf(qint64 id) const;
    [[nodiscard]] bool isLive(int row) const { return m_live_rows[size_t(row)] != 0; }
    [[nodiscard]] qint64 idAt(int row) const { return m_ids[size_t(row)]; }
    [[nodiscard]] Entity entityAt(int row) const { return Entity(m_entities[size_t(row)]); }
    // Whether rows ascend by id, so a scan gives insertion order without sorting.
    [[nodiscard]] bool rowsAscendById() const { return m_ascending; }

    [[nodiscard]] FieldRef field(int row, int index) const;
    // The bytes the row's text attribute is kept as or worked out from (see `TextKey`); false for a
    // null text and for texts worked out from more than one attribute.
    [[nodiscard]] bool textKey(int row, int index, TextKey& key) const;
    // Grows whenever a value of the attribute may have changed in a record the table already held
    // (texts worked out from other attributes included), or a record came back under an id the
    // table had seen: an order of records by the attribute found earlier still holds while it stays
    // the same.
    [[nodiscard]] quint64 changesOf(int index) const;
    [[nodiscard]] StoredValue valueAt(int row, int index) const;
    [[nodiscard]] RecordValues rowValues(int row) const;
    // The same without the attributes in `skipped` (by index), which the values mark as not loaded,
    // with room for `headroom` more values to be written.
    [[nodiscard]] RecordValues rowValues(int row, quint64 skipped, size_t headroom) const;
    // Gives the values every attribute they did not load from the row.
    void fillNotLoaded(int row, RecordValues& values) const;

    void append(qint64 id, Entity entity, const RecordValues& values);
    // The same, taking the values over rather than copying them.
    void append(qint64 id, Entity entity, RecordValues&& values);
    void set(int row, int index, StoredValue value);
    // A change script (not null) packed ahead, off the store's lock: appends to `packed` its packed
    // form for a row whose name (source script) or new name (result script) is `name`; answers the
    // length of the name it leaves out, for `setPackedScript`.
    [[nodiscard]] static qsizetype packScript(int index, const QByteArray& script, const QString& name,
                                              std::string& packed);
    // Writes the script as `set` would, taking what `packScript` gave while the row's name is still
    // `name`, the whole way through `set` otherwise.
    void setPackedScript(int row, int index, const QByteArray& script, std::string_view packed,
                         qsizetype nameLength, const QString& name);
    void kill(int row);
    // Drops dead rows and stale index entries once they outweigh the live ones.
    void compactIfWorthIt();

    // A change script (node table) whose first step's name is left out of its column, with that name
    // as UTF-8 put back: the bytes as they were written.
    [[nodiscard]] QByteArray scriptWithName(size_t row, int nameIndex, QByteArray script) const;

    // Whether the node's full path is not kept but worked out from its folder's path and its name.
    [[nodiscard]] bool hasDerivedPath(int row) const { return (m_derived[size_t(row)] & kDerivedPath) != 0; }

    // Rows whose full path folds to the same key as `path` (node table), or whose parent is `parentId`;
    // possibly with dead or stale rows, and with repeats.
    [[nodiscard]] std::vector<int> rowsWithFoldedPathOf(const QString& path) const;
    [[nodiscard]] std::vector<int> rowsWithParent(qint64 parentId) const;
    // Rows whose `cannotBeRenamedBefore` is `nodeId` (node table); possibly with dead or stale rows.
    [[nodiscard]] std::vector<int> rowsWaitingFor(qint64 nodeId) const;
    [[nodiscard]] bool hasIndexes() const { return m_table == StoreTable::Node; }
    // Rows of the source item table whose path is `path`; possibly with dead rows and repeats.
    [[nodiscard]] std::vector<int> rowsWithSourcePath(const QString& path) const;
    // Whether a live row of the source item table has exactly `path`, whose `sourcePathKey` is `key`.
    [[nodiscard]] bool hasLiveSourcePath(const QString& path, quint64 key) const;
    // Appends new source items with these paths (whose `sourcePathKey`s are `keys`, as many), taken
    // over, and default flags, as `append` would one by one, each with the id `nextId` gives next. The
    // rows, the path column and the path index of a long list are filled side by side.
    void appendSourceItems(std::span<QString> paths, std::span<const quint64> keys,
                           const std::function<qint64()>& nextId);
    // Makes room in the source item table's path index for `count` more rows.
    void reserveSourcePaths(size_t count);
    // Starts fetching the index's place for a path with this key, ahead of a look or an append.
    void prefetchSourcePath(quint64 key) const { m_sourcePathIndex.prefetch(key); }
    // The key of a source item's path in the table's index.
    [[nodiscard]] static quint64 sourcePathKey(QStringView path) { return quint64(qHash(path, size_t(0))); }
    // Makes room for `count` more rows, ahead of appending them one by one.
    void reserveRows(size_t count);

    // Appends new records of the node table as `append` would with the same values, column by
    // column; their texts are taken over. Random keys are kept as numbers where they are 32
    // upper-case hexadecimal digits, as `set` and `append` keep them.
    void appendNodeRows(std::vector<NewNodeRow>& rows);

private:
    struct Column {
        AttributeType type = AttributeType::String;
        StoredValue defaultValue;
        // Only the vector of the column's kind is used, and only once a record set a value.
        TextColumn texts;
        DataColumn data;
        // Integers in the narrowest width that holds every value so far (1, 4 or 8 bytes): flags and
        // small numbers, most of the table, take a byte or four.
        ChunkedColumn<std::int8_t> bytes;
        ChunkedColumn<std::int32_t> words;
        ChunkedColumn<qint64> integers;
        std::uint8_t width = 1;
        ChunkedColumn<double> reals;
        BitColumn present; // numbers and data: whether the record has a value
        bool materialized = false;
    };

    void materialize(Column& column, size_t rows);
    [[nodiscard]] static qint64 integerAt(const Column& column, size_t row);
    static void appendInteger(Column& column, qint64 value);
    static void appendValue(Column& column, StoredValue value);
    // A live row for the record, its values still to be appended to the columns; answers the row.
    int addRow(qint64 id, Entity entity);
    template <class Values> void appendRow(qint64 id, Entity entity, Values& values);
    static void setInteger(Column& column, size_t row, qint64 value);
    static void widen(Column& column, std::uint8_t width);
    void indexRow(int row);
    void indexParent(qint64 parent, int row);
    void rebuild();
    // A file's full path is kept only where it is not its folder's path, "/" and its name on disk (the
    // name with every "/" as ":"); the folders' paths are kept once each. Its sort name is kept only
    // where it is not the one its name on disk gives.
    static constexpr std::uint8_t kDerivedPath = 1;
    static constexpr std::uint8_t kDerivedSortName = 2;
    // A random sort key (32 upper-case hexadecimal digits) is kept as two numbers, its text worked out
    // on reading.
    static constexpr std::uint8_t kNumberedRandomKey = 4;
    // A new name that is the name itself is not kept but read from the name.
    static constexpr std::uint8_t kSameFinalName = 8;
    // A change script whose first step names the item as its name (the source script) or its new name
    // (the result script of a one-step list) keeps that name out, to be put back on reading.
    static constexpr std::uint8_t kSourceScriptNamed = 16;
    static constexpr std::uint8_t kResultScriptNamed = 32;
    struct ScriptNaming {
        int nameIndex;
        std::uint8_t flag;
    };
    [[nodiscard]] static std::optional<ScriptNaming> scriptNaming(int scriptIndex);
    // Whether the script's first step names the item as the row's text `nameIndex`; answers how many
    // bytes that name takes (none when it does not, or is empty).
    [[nodiscard]] qsizetype scriptNameLength(int row, int nameIndex, const QByteArray& script) const;
    // Whether the row's text `nameIndex` that a script's name is read from is `name` (empty for none).
    [[nodiscard]] bool scriptNameIs(int row, int nameIndex, const QString& name) const;
    // Keeps the script's name in its column, before the text it is put back from changes.
    void keepScriptName(int row, int scriptIndex);
    using RandomKeyNumbers = std::array<quint64, 2>;
    [[nodiscard]] static std::optional<RandomKeyNumbers> randomKeyNumbers(const QString& text);
    [[nodiscard]] static QString randomKeyText(const RandomKeyNumbers& numbers);
    void keepRandomKeyAsNumbers(int row);
    [[nodiscard]] RandomKeyNumbers& randomKeySlot(int row);
    [[nodiscard]] bool pathFollowsFolder(int row, const QString& path) const;
    [[nodiscard]] QString derivedPathOf(int row) const;
    [[nodiscard]] QString derivedSortNameOf(int row) const;
    // The attributes of the row that are worked out on reading, by index.
    [[nodiscard]] quint64 workedOutAt(int row) const;
    // The attribute's text as it is worked out; none when the row keeps it (or it is no text).
    [[nodiscard]] std::optional<QString> workedOutText(int row, int index) const;
    [[nodiscard]] bool nameEndsPath(int row, const QString& path) const;
    // `name` is a QString, QStringView or QLatin1StringView.
    template <class Name> [[nodiscard]] static bool nameEndsPath(Name name, const QString& path);
    // An item's identity ("device:inode", then ":b" or ":g" and a number, or "") kept as numbers.
    // A device number that does not fit 32 bits keeps the identity as text.
    struct Identity {
        quint64 inode = 0;
        qint64 birth = 0;
        std::uint32_t device = 0;
        // u'b' or u'g', u' ' for no birth, u'-' for ""; 0 when the text column holds the identity
        char16_t birthKind = 0;
    };
    [[nodiscard]] static std::optional<Identity> compactIdentity(const QString& text);
    [[nodiscard]] static QString identityText(const Identity& identity);
    // Keeps the row's worked-out path as its own, before what it is worked out from changes.
    void keepPath(int row);
    // The same for a text worked out while the row has `flag` (its sort name, its new name).
    void keepWorkedOutText(int row, int index, std::uint8_t flag);
    // Whether the row's name is `text`.
    [[nodiscard]] bool nameIs(int row, const QString& text) const;
    // The same for the rows whose paths are worked out from this row's path.
    void keepPathsBelow(int row);
    [[nodiscard]] static quint64 pathKey(const QString& path);
    // Source item table: indexes the row by its path; makes room by indexing every row again.
    void indexSourcePath(int row, quint64 key);
    void reindexSourcePaths(size_t room);
    // Whether the source item row's path is `path`.
    [[nodiscard]] bool sourcePathIs(int row, QStringView path) const;

    StoreTable m_table;
    std::vector<Column> m_columns;
    std::vector<qint64> m_ids;
    std::vector<std::uint8_t> m_entities;
    std::vector<std::uint8_t> m_live_rows;
    std::vector<std::uint8_t> m_derived;          // node table: which texts are worked out (see above)
    size_t m_derivedCount = 0;                    // rows whose paths are
    ChunkedColumn<Identity> m_identities;         // node table, by row
    ChunkedColumn<RandomKeyNumbers> m_randomKeys; // node table, by row; empty until a key is kept
    std::vector<int> m_rowOfId;                   // by id - m_idBase; -1 for none
    qint64 m_idBase = 1;
    int m_live = 0;
    int m_staleIndexEntries = 0;
    bool m_ascending = true;
    RowIndex m_pathIndex;
    // Rows by parent, a run of consecutive rows each: a folder's items mostly come one after another.
    struct RowRun {
        int first;
        int count;
    };
    KeyIndex<RowRun> m_parentIndex;
    RowIndex m_waitingIndex;
    HashedRows m_sourcePathIndex; // by `sourcePathKey`
    // For `changesOf`: changes by attribute, of the attributes worked out from others (node table),
    // and records appended with an id not above every id appended before.
    std::vector<quint64> m_changes;
    quint64 m_workedOutChanges = 0;
    quint64 m_lateRecords = 0;
    qint64 m_largestId = std::numeric_limits<qint64>::min();
};

// A new record of the node table (a `File` or a `GhostNode`) as a reader makes it, for appending many
// at once (`StoreContext::appendNewNodes`): the values it gives, every other attribute keeping its
// default. A null text is no value.
struct NewNodeRow {
    qint64 id = 0;
    Entity entity = Entity::File;
    QString fullPath;
    QString name;
    QString finalName;
    bool treatAsFolder = false;
    bool root = false;
    qint64 parent = 0; // none when 0
    QString fileIdentity;
    std::optional<qint64> manualOrder;
    // With the sort values: the dates, and the texts that are not null.
    bool sortingInformationLoaded = false;
    double modDate = 0;
    double crDate = 0;
    QString size;
    QString smartName;
    QString random;
    // The random key as the two numbers its first and last sixteen upper-case hexadecimal digits spell,
    // rather than as the text `random`, which is then left null.
    std::optional<std::array<quint64, 2>> randomNumbers;
    // foldedPathHash(fullPath) when it was worked out ahead; 0 otherwise.
    quint64 pathKey = 0;
    // With the sort values: the sort name is the one the name on disk gives, for the store to work
    // out when it is read (`smartName` is left null).
    bool smartNameFromName = false;
    // The identity as numbers rather than as the text `fileIdentity` ("device:inode", then ":b" or
    // ":g" and the birth), which is then left null; `birthKind` is u'b' or u'g' with a birth, u' '
    // without, 0 when no numbers were given.
    struct IdentityNumbers {
        quint64 inode = 0;
        qint64 birth = 0;
        std::uint32_t device = 0;
        char16_t birthKind = 0;
    };
    IdentityNumbers identityNumbers;
    // Gives the identity as numbers when the store keeps them so (each number written back gives the
    // same text); answers NO, giving nothing, when only the text can hold it.
    bool giveIdentityNumbers(quint64 device, quint64 inode, char16_t birthKind, qint64 birth)
    {
        constexpr quint64 kLargestKept = 9999999999999999999ULL; // 19 digits
        if (device > UINT32_MAX || inode > kLargestKept || birth == INT64_MIN)
            return false;
        identityNumbers = {inode, birth, std::uint32_t(device), birthKind};
        return true;
    }
};

} // namespace corvantis
