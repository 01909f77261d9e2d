/*
 * Keeps one process-wide optional text behind a mutex. captureContents replaces it, and
 * contentAsString returns a copy taken under the same lock, so a reader on another thread sees
 * either the old value or the new one.
 */
#include "metadata/ClipboardContentsAtLaunchHelper.h"

#include <QMutex>
#include <QMutexLocker>

namespace corvantis {

namespace {

QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QString>& contents()
{
    static std::optional<QString> text;
    return text;
}

} // namespace

void ClipboardContentsAtLaunchHelper::captureContents(const std::optional<QString>& text)
{
    const QMutexLocker locker(&lock());
    contents() = text;
}

std::optional<QString> ClipboardContentsAtLaunchHelper::contentAsString()
{
    const QMutexLocker locker(&lock());
    return contents();
}

} // namespace corvantis
