#pragma once

#include <QString>

namespace corvantis {

// Random identifiers for the random sort key of each file.
class UUIDGenerator {
public:
    virtual ~UUIDGenerator() = default;

    [[nodiscard]] static UUIDGenerator& sharedInstance();

    // A version-4 UUID in canonical form, upper-case: 8-4-4-4-12 hexadecimal digits.
    [[nodiscard]] virtual QString createUUID() const;
    // The same without dashes: 32 upper-case hexadecimal digits.
    [[nodiscard]] virtual QString stringWithoutDashes() const;
};

} // namespace corvantis
