#include "actions/classic/ListFileReader.h"

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace corvantis {

Result<QString> ListFileReader::readText(const QString& path)
{
    const Result<QByteArray> bytes = readRegularFile(path, kMaximumSize);
    if (!bytes)
        return bytes.error();
    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes.value());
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
