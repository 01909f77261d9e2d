#pragma once

#include <QtGlobal>

#include <array>
#include <concepts>
#include <optional>
#include <type_traits>

namespace corvantis {

// An enumeration whose cases are stored by an integer raw value (parameter dictionaries, user
// defaults). Specialise for each such enumeration, listing its cases; the case's underlying value is
// its raw value:
//
//     template <> struct RawRepresentation<WhichEndEnum> {
//         static constexpr std::array cases{WhichEndEnum::fromStart, WhichEndEnum::fromEnd};
//     };
template <typename E> struct RawRepresentation;

template <typename E>
concept RawRepresentableEnum = std::is_enum_v<E> && requires { RawRepresentation<E>::cases; };

template <RawRepresentableEnum E> [[nodiscard]] constexpr qint64 rawValue(E value)
{
    return static_cast<qint64>(static_cast<std::underlying_type_t<E>>(value));
}

// The case with the raw value; none when no case has it.
template <RawRepresentableEnum E> [[nodiscard]] constexpr std::optional<E> enumFromRawValue(qint64 raw)
{
    for (const E candidate : RawRepresentation<E>::cases) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace corvantis
