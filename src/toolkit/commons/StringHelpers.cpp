#include "toolkit/commons/StringHelpers.h"

#include <QLocale>

#include <algorithm>

namespace corvantis {

namespace {

bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) ||
           c == QChar(0x2028) || c == QChar(0x2029);
}

QString trimmedOfNewlines(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isNewline(text.at(start)))
        ++start;
    while (end > start && isNewline(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString standardized(QString path)
{
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QStringList trimmedCommaSeparatedComponents(const QString& text)
{
    QStringList result;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        result << piece.trimmed();
    return result;
}

QString appendingPathComponent(const QString& path, const QString& component)
{
    if (path.isEmpty())
        return standardized(component);
    if (component.isEmpty())
        return standardized(path);
    return standardized(path + u'/' + component);
}

QString lastPathComponent(const QString& path)
{
    const QString clean = standardized(path);
    if (clean == u"/")
        return clean;
    return clean.section(u'/', -1);
}

QString deletingPathExtension(const QString& path)
{
    const QString clean = standardized(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const qsizetype dot = clean.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= slash + 1)
        return clean;
    return clean.left(dot);
}

QString firstLineOf(const QString& text)
{
    const auto end = std::find_if(text.cbegin(), text.cend(), isNewline);
    return text.first(end - text.cbegin());
}

QString joinedWithCommaSpace(const QStringList& list)
{
    QStringList trimmed;
    trimmed.reserve(list.size());
    for (const QString& element : list)
        trimmed << trimmedOfNewlines(element);
    return trimmed.join(u", ");
}

QString quotedJoinedWithCommaSpace(const QStringList& list)
{
    QStringList quoted;
    quoted.reserve(list.size());
    for (const QString& element : list)
        quoted << u'"' + trimmedOfNewlines(element) + u'"';
    return quoted.join(u", ");
}

LocalizationManager::LocalizationManager()
    : LocalizationManager(QLocale().uiLanguages())
{
}

LocalizationManager::LocalizationManager(const QStringList& preferredLanguages)
{
    for (const QString& language : preferredLanguages) {
        const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (code == u"de" || code == u"en") {
            m_german = code == u"de";
            m_english = !m_german;
            return;
        }
    }
}

bool isEscapedWhenPrinted(char16_t unit)
{
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == u'\\')
        return true;
    // Marks that reorder or break the text shown after them: the bidirectional controls and the
    // Unicode line and paragraph separators.
    return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x2028 && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

QString escapedControlCharacters(const QString& text)
{
    const auto needsEscape = [](QChar c) { return isEscapedWhenPrinted(c.unicode()); };
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            result += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\\':
            result += u"\\\\";
            break;
        case u'\t':
            result += u"\\t";
            break;
        case u'\n':
            result += u"\\n";
            break;
        case u'\r':
            result += u"\\r";
            break;
        default:
            if (c.unicode() <= 0xFF)
                result += u"\\x" + QString::number(c.unicode(), 16).rightJustified(2, u'0');
            else
                result += u"\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            break;
        }
    }
    return result;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return u"<p style='white-space:pre'>" + text.toHtmlEscaped() + u"</p>";
}

QString menuTitleFromData(const QString& text)
{
    QString title = text;
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace corvantis
