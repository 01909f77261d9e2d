#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvantis::log {

// A log format must be a string literal, so no text from a file, a tag or a user can ever become a
// format. Placeholders are printf-like ("%@", "%d", "%ld", "%s", "%f", "%.2f", "%x", ...); each one
// takes the next argument, converted by its type, never by the placeholder. "%%" is a percent sign.
class Format {
public:
    template <std::size_t N>
    consteval Format(const char (&text)[N]) : m_text(text, N - 1) {}

    [[nodiscard]] std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
};

inline QString toLogText(const QString& value) { return value; }
inline QString toLogText(QStringView value) { return value.toString(); }
inline QString toLogText(const char* value) { return value ? QString::fromUtf8(value) : QStringLiteral("(null)"); }
inline QString toLogText(const std::string& value) { return QString::fromStdString(value); }
inline QString toLogText(const QByteArray& value) { return QString::fromUtf8(value); }
inline QString toLogText(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }
inline QString toLogText(const QStringList& value) { return u'(' + value.join(u", ") + u')'; }
QString toLogText(const QVariant& value);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
QString toLogText(T value)
{
    return QString::number(value);
}
inline QString toLogText(char value) { return QString(QLatin1Char(value)); }
inline QString toLogText(double value) { return QString::number(value, 'g', 10); }
inline QString toLogText(const void* value)
{
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(value), 16);
}

// Fills the placeholders of a format with already converted arguments. Missing arguments leave the
// placeholder's text; surplus arguments are dropped.
QString fill(Format format, const QStringList& arguments);

template <typename... Args>
QString format(Format format, const Args&... args)
{
    return fill(format, QStringList{toLogText(args)...});
}

// Writes one line to the system log (standard error; the journal collects it for desktop launches).
void writeLine(const QString& line);

// Lets tests collect log lines. The sink runs on the logging thread, under the log's lock.
using Sink = void (*)(const QString& line, void* userData);
void setSink(Sink sink, void* userData);

// Whether trace lines of the category are written: when its debug messages are on (they are off unless
// QT_LOGGING_RULES asks for them, e.g. "corvantis.toolkit.build.debug=true"), or while a sink collects
// the log, so that what a test captures does not depend on the environment.
[[nodiscard]] bool isTracing(const QLoggingCategory& category);

} // namespace corvantis::log

namespace corvantis {

// Always-on log line.
template <typename... Args>
void logLine(log::Format format, const Args&... args)
{
    log::writeLine(log::format(format, args...));
}

// A line that follows the program's inner workings step by step; written only while the category is
// traced, and formatted only then.
template <typename... Args>
void traceLine(const QLoggingCategory& category, log::Format format, const Args&... args)
{
    if (log::isTracing(category))
        log::writeLine(log::format(format, args...));
}

} // namespace corvantis
