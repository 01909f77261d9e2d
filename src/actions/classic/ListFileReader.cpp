/*
 * Reads a list file as UTF-8 text under process-wide rules, and scans such text field by field.
 * setRules replaces the rules under a mutex. readText copies them once per call, so a concurrent
 * change does not alter a read already in progress. With outsideInput set, the file is refused
 * unless its path is absolute, not hidden and outside system folders, and, for the superuser,
 * readable by everyone. Every refusal carries a fixed prefix that isRefusedAsOutsideInput looks
 * for.
 */
#include "actions/classic/ListFileReader.h"

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

QMutex g_rulesMutex;
ListFileReader::Rules g_rules;

const QString kRefusedPrefix = u"Not read for a droplet: "_s;
// What the action shows for a path it has none for.
const QString kNoFile = u"<no file>"_s;

Error refused(const QString& why, const QString& path)
{
    // isRefusedAsOutsideInput matches this prefix, so every refusal must be built here.
    return fail(ErrorCode::PermissionDenied, kRefusedPrefix + why, path);
}

bool hasHiddenComponent(const QString& path)
{
    // Empty parts from "//" or a trailing slash are skipped. "." and ".." components start with a
    // dot, so "/a/../b" counts as hidden.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(components.cbegin(), components.cend(),
                       [](const QString& component) { return component.startsWith(u'.'); });
}

std::optional<Error> refusedAsOutsideInput(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return refused(u"the list file's path is not absolute"_s, path);
    // Through links too: a link to ~/.ssh/id_ed25519 is as hidden as the key.
    const QString canonical = info.canonicalFilePath();
    if (hasHiddenComponent(path) || hasHiddenComponent(canonical))
        return refused(u"the list file is hidden or in a hidden folder"_s, path);
    // Not even opened: a file there may be a device, or the user's mail (/var/mail).
    if (isInSystemFolder(path) || isInSystemFolder(canonical))
        return refused(u"the list file lies in a folder of the system"_s, path);
    // The superuser owns the system's secrets too (/etc/shadow): it reads only a list anyone may read.
    if (::geteuid() == 0 && !info.permission(QFileDevice::ReadOther))
        return refused(u"as the superuser a droplet reads only a list file that everyone may read"_s, path);
    return std::nullopt;
}

} // namespace

void ListFileReader::setRules(Rules rules)
{
    QMutexLocker locker(&g_rulesMutex);
    g_rules = std::move(rules);
}

bool ListFileReader::isRefusedAsOutsideInput(const Error& error)
{
    return error.code == ErrorCode::PermissionDenied && error.message.startsWith(kRefusedPrefix);
}

Result<QString> ListFileReader::readText(const QString& path)
{
    Rules rules;
    {
        QMutexLocker locker(&g_rulesMutex);
        // The rules are copied under the lock so the rest of the read runs without holding it.
        rules = g_rules;
    }
    // An empty path or the placeholder fails as NotFound before any rule hook runs.
    if (path.isEmpty() || path == kNoFile)
        return fail(ErrorCode::NotFound, u"No file at the path"_s, path);
    // The hook sees every other path, including ones that are refused afterwards.
    if (rules.reading)
        rules.reading(path);
    if (rules.outsideInput) {
        if (auto refusal = refusedAsOutsideInput(path))
            return *refusal;
    }
    // Outside input uses the smaller size limit and also passes the effective user id to
    // readRegularFile.
    const Result<QByteArray> bytes = rules.outsideInput
                                         ? readRegularFile(path, kMaximumOutsideInputSize, ::geteuid())
                                         : readRegularFile(path, kMaximumSize);
    if (!bytes) {
        // A permission failure is rewritten as a refusal with the prefix, so
        // isRefusedAsOutsideInput recognizes it too.
        if (rules.outsideInput && bytes.error().code == ErrorCode::PermissionDenied)
            return refused(bytes.error().message.toLower(), path);
        return bytes.error();
    }
    // A NUL byte is taken to mean the file is not text.
    if (rules.outsideInput && bytes.value().contains('\0'))
        return refused(u"the list file is no text file"_s, path);
    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes.value());
    // Any invalid or truncated UTF-8 fails the whole read rather than letting replacement
    // characters through.
    if (decoder.hasError())
        return fail(ErrorCode::InvalidData, u"The file is not UTF-8"_s, path);
    return text;
}

namespace {

bool isWhiteSpaceOrLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    // In ASCII this covers space plus tab, line feed, vertical tab, form feed and carriage return
    // (0x09 to 0x0D); other characters go to QChar::isSpace.
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return c.isSpace();
}

} // namespace

bool ListLineScanner::skipWhiteSpace()
{
    while (m_position < m_text.size() && isWhiteSpaceOrLineBreak(m_text.at(m_position)))
        ++m_position;
    // Returns true when something other than white space remains.
    return m_position < m_text.size();
}

QStringView ListLineScanner::scanUpToTab()
{
    const qsizetype start = m_position;
    while (m_position < m_text.size() && m_text.at(m_position) != u'\t')
        ++m_position;
    // The scan stops on the tab without consuming it, so the caller has to step over it.
    return m_text.mid(start, m_position - start);
}

QStringView ListLineScanner::scanUpToLineBreak()
{
    const qsizetype start = m_position;
    // The scan stops before either a CR or an LF and leaves it in place.
    while (m_position < m_text.size() && m_text.at(m_position) != u'\n' && m_text.at(m_position) != u'\r')
        ++m_position;
    return m_text.mid(start, m_position - start);
}

void ListLineScanner::skipLineFeed()
{
    // Only an LF is consumed here; a CR left by scanUpToLineBreak stays.
    if (m_position < m_text.size() && m_text.at(m_position) == u'\n')
        ++m_position;
}

QStringView ListLineScanner::strippingQuotes(QStringView field)
{
    // One pair of quotes is stripped only when both ends are quotes: "\"\"" gives an empty field,
    // while a lone '"' is left as it is.
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.mid(1, field.size() - 2);
    return field;
}

bool ListLineScanner::containsLineBreak(QStringView field)
{
    return field.contains(u'\n') || field.contains(u'\r');
}

} // namespace corvantis
