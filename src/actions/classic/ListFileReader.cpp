#include "actions/classic/ListFileReader.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

Error openError(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return fail(ErrorCode::NotFound, u"No file at the path"_s, path);
    case EACCES:
    case EPERM:
        return fail(ErrorCode::PermissionDenied, u"The file may not be read"_s, path);
    default:
        return fail(ErrorCode::Io, u"The file could not be opened"_s, path);
    }
}

} // namespace

Result<QString> ListFileReader::readText(const QString& path)
{
    if (path.isEmpty())
        return fail(ErrorCode::NotFound, u"No file at the path"_s, path);
    const QByteArray encoded = QFile::encodeName(path);
    // Opening a device can itself have effects: look first, and check again what was opened.
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0)
        return openError(errno, path);
    if (!S_ISREG(status.st_mode))
        return fail(ErrorCode::Unsupported, u"Not a regular file"_s, path);
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return openError(errno, path);

    if (::fstat(file.get(), &status) != 0)
        return fail(ErrorCode::Io, u"The file could not be examined"_s, path);
    if (!S_ISREG(status.st_mode))
        return fail(ErrorCode::Unsupported, u"Not a regular file"_s, path);
    if (status.st_size > kMaximumSize)
        return fail(ErrorCode::TooLarge, u"The file is too large"_s, path);

    // The file may grow while it is read: never read more than one byte past the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(ErrorCode::Io, u"The file could not be read"_s, path);
        }
        if (count == 0)
            break;
        bytes.append(buffer, qsizetype(count));
        if (bytes.size() > kMaximumSize)
            return fail(ErrorCode::TooLarge, u"The file is too large"_s, path);
    }

    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(ErrorCode::InvalidData, u"The file is not UTF-8"_s, path);
    return text;
}

namespace {

bool isWhiteSpaceOrLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return c.isSpace();
}

} // namespace

bool ListLineScanner::skipWhiteSpace()
{
    while (m_position < m_text.size() && isWhiteSpaceOrLineBreak(m_text.at(m_position)))
        ++m_position;
    return m_position < m_text.size();
}

QStringView ListLineScanner::scanUpToTab()
{
    const qsizetype start = m_position;
    while (m_position < m_text.size() && m_text.at(m_position) != u'\t')
        ++m_position;
    return m_text.mid(start, m_position - start);
}

QStringView ListLineScanner::scanUpToLineBreak()
{
    const qsizetype start = m_position;
    while (m_position < m_text.size() && m_text.at(m_position) != u'\n' && m_text.at(m_position) != u'\r')
        ++m_position;
    return m_text.mid(start, m_position - start);
}

void ListLineScanner::skipLineFeed()
{
    if (m_position < m_text.size() && m_text.at(m_position) == u'\n')
        ++m_position;
}

QStringView ListLineScanner::strippingQuotes(QStringView field)
{
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.mid(1, field.size() - 2);
    return field;
}

bool ListLineScanner::containsLineBreak(QStringView field)
{
    return field.contains(u'\n') || field.contains(u'\r');
}

} // namespace corvantis
