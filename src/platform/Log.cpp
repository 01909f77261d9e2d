/*
 * Formats printf-like log text from arguments already converted to strings, and writes each
 * finished line either to standard error with a local timestamp or to a test sink. One mutex
 * guards the sink and its data and is held for each write, so lines written from several threads
 * never interleave.
 */
#include "platform/Log.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace corvantis::log {

namespace {

QMutex& logMutex()
{
    // Function-local static: it is created on first use, so it exists even for log calls made
    // during static initialisation.
    static QMutex mutex;
    return mutex;
}

Sink g_sink = nullptr;
void* g_sinkData = nullptr;

bool isConversion(char c)
{
    switch (c) {
    case '@': case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'f': case 'F': case 'e':
    case 'E': case 'g': case 'G': case 's': case 'S': case 'c': case 'C': case 'p': case 'a': case 'A':
        return true;
    default:
        return false;
    }
}

// Flag, width, precision and length characters that may stand between the percent sign and the
// conversion. They are skipped, not applied, because the arguments arrive already converted.
bool isModifier(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ' || c == '#' || c == 'l'
           || c == 'h' || c == 'q' || c == 'z' || c == 'j' || c == 't' || c == 'L' || c == '\'';
}

} // namespace

QString toLogText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts << toLogText(item);
        return u'(' + parts.join(u", ") + u')';
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + u" = " + toLogText(it.value());
        return u'{' + parts.join(u"; ") + u'}';
    }
    if (value.typeId() == QMetaType::Bool)
        return toLogText(value.toBool());
    return value.toString();
}

// Copies literal runs in one piece and replaces each placeholder with the next argument. Example:
// "%d of %d%%" with the single argument "3" gives "3 of %d%", because the second placeholder has
// no argument left and keeps its own text.
QString fill(Format format, const QStringList& arguments)
{
    const std::string_view text = format.text();
    QString out;
    out.reserve(int(text.size()) + 16 * int(arguments.size()));
    qsizetype next = 0;
    std::size_t literalStart = 0;
    auto flushLiteral = [&](std::size_t end) {
        if (end > literalStart)
            out += QString::fromUtf8(text.data() + literalStart, qsizetype(end - literalStart));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        flushLiteral(i);
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += u'%';
            ++i;
            literalStart = i + 1;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && isModifier(text[j]))
            ++j;
        if (j < text.size() && isConversion(text[j])) {
            if (next < arguments.size())
                out += arguments[next++];
            else
                out += QString::fromUtf8(text.data() + i, qsizetype(j - i + 1));
            i = j;
            literalStart = j + 1;
        } else {
            // No conversion follows, so the percent sign stays part of the literal text; "100%" at
            // the end is kept as written.
            literalStart = i;
        }
    }
    flushLiteral(text.size());
    return out;
}

void writeLine(const QString& line)
{
    QMutexLocker locker(&logMutex());
    // A sink takes the line instead of standard error and gets it without the timestamp.
    if (g_sink) {
        g_sink(line, g_sinkData);
        return;
    }
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s corvantis: %s\n", stamp.constData(), bytes.constData());
    std::fflush(stderr);
}

bool isTracing(const QLoggingCategory& category)
{
    // Checked without the lock; the lock is taken only to read the sink.
    if (category.isDebugEnabled())
        return true;
    QMutexLocker locker(&logMutex());
    return g_sink != nullptr;
}

void setSink(Sink sink, void* userData)
{
    QMutexLocker locker(&logMutex());
    g_sink = sink;
    g_sinkData = userData;
}

} // namespace corvantis::log
