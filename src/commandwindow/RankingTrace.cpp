/*
 * Routes ranking diagnostics to standard output, gated by a debug logging category, or to a sink a
 * program installs. Once setSink is called the category no longer matters: an empty sink turns the
 * lines off and a non-empty one receives every line. Also supplies the quoting used on standard
 * output and a shortest round-trip decimal form for numbers in those lines.
 */
#include "commandwindow/RankingTrace.h"

#include <QLoggingCategory>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace corvantis::rankingtrace {

namespace {

// The lines of every search are many: standard output gets them only when asked for with
// QT_LOGGING_RULES="corvantis.commandwindow.ranking.debug=true".
Q_LOGGING_CATEGORY(lcRanking, "corvantis.commandwindow.ranking", QtInfoMsg)

bool g_defaultSink = true;

void writeToStandardOutput(const QString& line)
{
    const QByteArray bytes = quoted(line).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

Sink& currentSink()
{
    // A function-local static, so the sink is set up on first use.
    static Sink sink = writeToStandardOutput;
    return sink;
}

} // namespace

void setSink(Sink sink)
{
    g_defaultSink = false;
    currentSink() = std::move(sink);
}

bool isEnabled()
{
    if (g_defaultSink)
        return lcRanking().isDebugEnabled();
    // An empty std::function converts to false, so an empty sink also spares callers the cost of
    // formatting.
    return bool(currentSink());
}

void write(const QString& line)
{
    if (!isEnabled())
        return;
    if (const Sink& sink = currentSink())
        sink(line);
}

QString quoted(const QString& line)
{
    QString result;
    result.reserve(line.size() + 2);
    result.append(u'"');
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'"':
            result.append(QStringLiteral("\\\""));
            break;
        case u'\\':
            result.append(QStringLiteral("\\\\"));
            break;
        case u'\n':
            result.append(QStringLiteral("\\n"));
            break;
        case u'\r':
            result.append(QStringLiteral("\\r"));
            break;
        case u'\t':
            result.append(QStringLiteral("\\t"));
            break;
        case u'\0':
            result.append(QStringLiteral("\\0"));
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                result.append(QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16));
            else
                result.append(c);
        }
    }
    result.append(u'"');
    return result;
}

QString shortestDecimal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    // std::to_chars without a format gives the shortest form that reads back as the same double;
    // 64 bytes is ample.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // Example: 4.0 prints as "4" and becomes "4.0"; "1e+300" already has an "e" and is left as it
    // is.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text.append(QStringLiteral(".0"));
    return text;
}

} // namespace corvantis::rankingtrace
