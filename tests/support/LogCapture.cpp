/*
 * Routes the program's log lines here through log::setSink while the object lives, passing this as
 * the context pointer that collect casts back, and clears the sink on destruction. The mutex keeps
 * appends from logging threads apart from the test's reads.
 */
#include "support/LogCapture.h"

#include "platform/Log.h"

namespace corvantis::test {

LogCapture::LogCapture()
{
    log::setSink(&LogCapture::collect, this);
}

LogCapture::~LogCapture()
{
    log::setSink(nullptr, nullptr);
}

void LogCapture::collect(const QString& line, void* self)
{
    auto* capture = static_cast<LogCapture*>(self);
    QMutexLocker locker(&capture->m_mutex);
    capture->m_lines << line;
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy, so the caller reads it without holding the lock.
    return m_lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    QMutexLocker locker(&m_mutex);
    for (const QString& line : m_lines)
        if (line.contains(fragment))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_lines.clear();
}

} // namespace corvantis::test
