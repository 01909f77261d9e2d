// The property-list loader as a fuzz target: built with libFuzzer when the compiler has it, and run
// over the seed corpus by the platform tests otherwise.
#include "platform/PropertyList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = corvantis::plist::parse(bytes);
    // What was read must also write back.
    if (parsed.ok()) {
        (void)corvantis::plist::toXml(parsed.value());
        (void)corvantis::plist::toBinary(parsed.value());
    }
    return 0;
}
