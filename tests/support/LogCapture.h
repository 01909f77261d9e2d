#pragma once

#include <QMutex>
#include <QStringList>

namespace corvantis::test {

// Collects the program's log lines for as long as it lives, instead of writing them to standard error.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] bool contains(const QString& fragment) const;
    void clear();

private:
    static void collect(const QString& line, void* self);
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace corvantis::test
