#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace corvantis {

// Why an expected operation failed.
enum class ErrorCode {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidArgument,
    InvalidData,
    TooLarge,
    Io,
    Unsupported,
    ProcessFailed,
    TimedOut,
    Cancelled,
    Other,
};

struct Error {
    ErrorCode code = ErrorCode::Other;
    QString message;
    QString path;

    [[nodiscard]] QString describe() const { return path.isEmpty() ? message : message + u": " + path; }
};

// A value or the error that prevented it. Used for every failure a caller is expected to handle.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] const T& value() const& { return std::get<T>(m_state); }
    [[nodiscard]] T& value() & { return std::get<T>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<T>(std::move(m_state)); }
    [[nodiscard]] T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    [[nodiscard]] const Error& error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    [[nodiscard]] bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

// Shorthand for building an error result: `return fail(ErrorCode::NotFound, u"No such file"_s, path);`
[[nodiscard]] inline Error fail(ErrorCode code, QString message, QString path = {})
{
    return Error{code, std::move(message), std::move(path)};
}

} // namespace corvantis
