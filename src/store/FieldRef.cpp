// Making a field reference from a value and reading its bytes.

#include "store/FieldRef.h"

#include "store/StoreTables.h"

namespace corvantis {

// Text and Data keep pointers into `value`, so the reference is good only while that value lives;
// numbers are copied. Any other alternative leaves the kind Null.
FieldRef FieldRef::of(const StoredValue& value)
{
    FieldRef ref;
    if (const auto* text = std::get_if<QString>(&value)) {
        ref.kind = Kind::Text;
        ref.text = text;
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        ref.kind = Kind::Integer;
        ref.integer = *integer;
    } else if (const auto* real = std::get_if<double>(&value)) {
        ref.kind = Kind::Real;
        ref.real = *real;
    } else if (const auto* data = std::get_if<QByteArray>(&value)) {
        ref.kind = Kind::Data;
        ref.data = data;
    }
    return ref;
}

QByteArray FieldRef::bytes() const
{
    if (kind != Kind::Data)
        return {};
    // With a naming table, the column leaves out the first step's name, so the table rebuilds the
    // script from the row's text in namingAttribute.
    if (dataColumn && namingTable)
        return namingTable->scriptWithName(dataRow, namingAttribute, (*dataColumn)[dataRow]);
    if (dataColumn)
        return (*dataColumn)[dataRow];
    return data ? *data : QByteArray();
}

bool FieldRef::hasBytes() const
{
    if (kind != Kind::Data)
        return false;
    // Asks the column for nullness, so no packed value is unpacked and copied.
    return dataColumn ? !dataColumn->isNull(dataRow) : data && !data->isNull();
}

} // namespace corvantis
