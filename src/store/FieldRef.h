#pragma once

// How queries and sort orders read one stored value without copying it.

#include "store/StoreSchema.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <utility>

namespace corvantis {

class ByteColumn;
class TableData;

// The bytes a record keeps a text attribute's value as, or works it out from: two records whose keys
// for one attribute are alike have equal texts there. `wide`: UTF-16 units, otherwise Latin-1;
// `workedOut`: the text is worked out from these bytes, not the bytes themselves.
struct TextKey {
    const void* bytes = nullptr;
    size_t size = 0;
    bool wide = false;
    bool workedOut = false;
};

// One value of a record as queries and sort orders read it, without copying the texts the store
// keeps. A text the store works out on reading (a file's full path or sort name, an identity) is held
// by the reference itself. Bytes are read out only when asked for (`bytes`): a byte column keeps
// them packed.
struct FieldRef {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Data };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const QString* text = nullptr;
    // Data: the bytes of a value, or the row of a byte column that holds them.
    const QByteArray* data = nullptr;
    const ByteColumn* dataColumn = nullptr;
    size_t dataRow = 0;
    // A change script whose first step's name the column leaves out: the table and attribute whose
    // text in the same row puts it back (see `TableData`).
    const TableData* namingTable = nullptr;
    int namingAttribute = -1;
    QString derived; // what `text` points at for a worked-out text

    FieldRef() = default;
    FieldRef(const FieldRef& other) { *this = other; }
    FieldRef& operator=(const FieldRef& other)
    {
        if (this == &other)
            return *this;
        kind = other.kind;
        integer = other.integer;
        real = other.real;
        data = other.data;
        dataColumn = other.dataColumn;
        dataRow = other.dataRow;
        namingTable = other.namingTable;
        namingAttribute = other.namingAttribute;
        derived = other.derived;
        text = other.text == &other.derived ? &derived : other.text;
        return *this;
    }
    ~FieldRef() = default;

    [[nodiscard]] static FieldRef of(const StoredValue& value);
    // The value as a record object reads it: a text ("" for none), a number (0 for none).
    [[nodiscard]] QString textValue() const { return kind == Kind::Text ? *text : QString(); }
    [[nodiscard]] qint64 integerValue() const
    {
        return kind == Kind::Integer ? integer : kind == Kind::Real ? qint64(real) : qint64(0);
    }
    // The bytes of a Data value (a copy); a null array for any other kind.
    [[nodiscard]] QByteArray bytes() const;
    // Whether `bytes` would give an array that is not null, without making it.
    [[nodiscard]] bool hasBytes() const;
    [[nodiscard]] static FieldRef ofDerivedText(QString text)
    {
        FieldRef ref;
        ref.kind = Kind::Text;
        ref.derived = std::move(text);
        ref.text = &ref.derived;
        return ref;
    }
};

} // namespace corvantis
