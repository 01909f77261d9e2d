/*
 * Builds the tag library once from the tag table and resolves patterns against file records. Each
 * row becomes a TagItem whose value function reads the clipboard text captured at launch, a
 * desktop-metadata key of the record, or a named record getter followed by an optional letter-case
 * change. Patterns are walked one user-perceived character at a time through a per-thread ICU
 * character break iterator, so resolvePattern and decomposeStringIntoTokenArray find brackets the
 * same way. A tag without a value makes the whole result none; informUser then copies the notifier
 * installed under a mutex, runs it on the main thread and sets a process-wide flag that makes
 * later requests return early.
 */
#include "tags/TagLibraryHelper.h"

#include "store/FileMO.h"
#include "core/QVStringUtilities.h"
#include "metadata/ClipboardContentsAtLaunchHelper.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Values come from the files themselves: a line feed, a tab or any other control character in one
// (U+0000 to U+001F, U+007F) becomes a space before it can reach a file name.
QString withControlCharactersAsSpaces(const QString& value)
{
    // Checked per UTF-16 code unit; surrogate halves are never below 0x20, so characters outside
    // the BMP pass unchanged.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(value.cbegin(), value.cend(), isControl))
        return value;
    QString cleaned = value;
    // Replaced in place, so the length stays the same: "a\nb" becomes "a b", still three
    // characters.
    for (QChar& c : cleaned) {
        if (isControl(c))
            c = u' ';
    }
    return cleaned;
}

QString fromIcu(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16 code units, so the buffer is only reinterpreted; the QString copies
    // it, so the ICU temporary may go away afterwards.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Full case mappings of the root locale, so the result does not depend on the user's language.
QString lowerCased(QStringView text)
{
    return fromIcu(toIcu(text).toLower(icu::Locale::getRoot()));
}

QString upperCased(QStringView text)
{
    // Full mappings may change the length: the tests expect "straße" to become "STRASSE".
    return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

// The first character of every white-space separated word in upper case, the rest in lower case.
QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        // Reads a whole code point when a surrogate pair starts at i, so a word's first character
        // outside the BMP is upper-cased as one unit.
        const char32_t first = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                   ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                   : text.at(i).unicode();
        // Each white-space character is copied alone, so runs of spaces or tabs are kept as they
        // are.
        if (u_isUWhiteSpace(UChar32(first))) {
            result += text.at(i++);
            continue;
        }
        i += first > 0xFFFF ? 2 : 1;
        const qsizetype firstEnd = i;
        while (i < text.size() && !u_isUWhiteSpace(UChar32(text.at(i).unicode())))
            ++i;
        // "the BEATLES" gives "T" + "he", the space, then "B" + "eatles": "The Beatles".
        result += upperCased(QStringView(text).sliced(start, firstEnd - start));
        result += lowerCased(QStringView(text).sliced(firstEnd, i - firstEnd));
    }
    return result;
}

std::optional<QString> withCase(std::optional<QString> value, TagCase letterCase)
{
    // None stays none whatever the case, so a missing value never turns into empty text.
    if (!value)
        return value;
    switch (letterCase) {
    case TagCase::None:
        return value;
    case TagCase::Lower:
        return lowerCased(*value);
    case TagCase::Upper:
        return upperCased(*value);
    case TagCase::SentenceCase:
        return QVStringUtilities::sentenceCase(*value);
    case TagCase::Capitalized:
        return capitalized(*value);
    }
    // Reached only for a value outside the enumeration; the text is returned unchanged.
    return value;
}

// The file-record getter a row names, resolved once while the library is built.
std::function<std::optional<QString>(FileMO&)> getterFor(const QString& name)
{
    if (name == u"fileNameAsString"_s)
        return [](FileMO& file) { return std::optional<QString>(file.fileNameAsString()); };
    if (name == u"fileExtensionAsStringOrNil"_s)
        return [](FileMO& file) { return file.fileExtensionAsStringOrNil(); };
    if (const std::optional<FileDateValues::Getter> date = FileDateValues::getterNamed(name)) {
        // A date getter without a part reads the sub-second value: two digits pick
        // exifDateSubSecond, any other count exifDate0SubSecond.
        if (!date->part)
            return [digits = date->subSecondDigits](FileMO& file) {
                return digits == 2 ? file.exifDateSubSecond() : file.exifDate0SubSecond();
            };
        return [base = date->base, part = *date->part](FileMO& file) { return file.dateValue(base, part); };
    }
    if (FileMO::isMetadataGetterName(name))
        return [name](FileMO& file) { return file.metadataValueForKey(name); };
    // An empty function tells transformFor that the name is unknown.
    return nullptr;
}

TagItem::TransformValue transformFor(const TagTableRow& row)
{
    const QString key = QString::fromUtf16(row.key);
    switch (row.source) {
    // Ignores its argument, so this tag resolves even without a record.
    case TagSource::Clipboard:
        return [](FileMO*) { return ClipboardContentsAtLaunchHelper::contentAsString(); };
    case TagSource::Spotlight:
        return [key](FileMO* file) {
            // A null record yields none instead of being dereferenced.
            return file ? file->spotlightItemStringForKey(key) : std::optional<QString>();
        };
    case TagSource::Getter:
        break;
    }
    // Getter rows fall through the switch; the getter is looked up here once per row, not once per
    // file.
    auto getter = getterFor(key);
    if (!getter) {
        // The tag still exists but never has a value, so any pattern using it resolves to none.
        logLine("Tag %@ names the unknown getter %@", QString::fromUtf16(row.name), key);
        return [](FileMO*) { return std::optional<QString>(); };
    }
    return [getter = std::move(getter), letterCase = row.letterCase](FileMO* file) {
        return file ? withCase(getter(*file), letterCase) : std::optional<QString>();
    };
}

// A character break iterator per thread: making one costs far more than using one.
icu::BreakIterator* characterBreaks()
{
    // Initialised once per thread; a failed creation is kept as null and not retried on that
    // thread.
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaks.get();
}

// Calls `visit` with each user-perceived character of the text, in order.
template <typename Visit> void forEachCharacter(const QString& text, Visit&& visit)
{
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = breaks ? utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()),
                                             int64_t(text.size()), &status)
                          : nullptr;
    if (utext && U_SUCCESS(status)) {
        // The iterator's offsets are UTF-16 indices into the same buffer, so they slice the
        // QString directly; "<" followed by U+0338 comes out as one slice and so never equals "<".
        breaks->setText(utext, status);
        for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
             start = end, end = breaks->next())
            visit(QStringView(text).sliced(start, end - start));
        utext_close(utext);
        return;
    }
    // Closes a UText that was opened although the status reports failure.
    if (utext)
        utext_close(utext);
    // Without the break tables each code unit stands alone, which still finds every bracket.
    for (qsizetype i = 0; i < text.size(); ++i)
        visit(QStringView(text).sliced(i, 1));
}

// Function-local statics shared by every call in the process; the flag is atomic, while the
// notifier is guarded by the lock below.
std::atomic<bool>& informedUser()
{
    static std::atomic<bool> informed{false};
    return informed;
}

QMutex& notifierLock()
{
    static QMutex lock;
    return lock;
}

std::function<void()>& missingTagNotifier()
{
    static std::function<void()> notifier;
    return notifier;
}

} // namespace

TagItem::TagItem(QString name, QString description, TransformValue transformValue, QString category,
                 bool hidden)
    : m_name(std::move(name))
    , m_description(std::move(description))
    , m_transformValue(std::move(transformValue))
    , m_category(std::move(category))
    , m_hidden(hidden)
{
}

std::optional<QString> TagItem::extractStringFromFile(FileMO* file) const
{
    // A tag without a value function behaves like one whose value is missing.
    return m_transformValue ? m_transformValue(file) : std::nullopt;
}

const TagLibraryHelper& TagLibraryHelper::sharedInstance()
{
    // The language initialises this once, on the first call from any thread.
    static const TagLibraryHelper library;
    return library;
}

TagLibraryHelper::TagLibraryHelper()
{
    const std::span<const TagTableRow> rows = tagTableRows();
    m_availableTags.reserve(rows.size());
    for (const TagTableRow& row : rows) {
        m_availableTags.emplace_back(QString::fromUtf16(row.name),
                                     QCoreApplication::translate("Tags", row.descriptionKey),
                                     transformFor(row), QString::fromUtf16(row.category), row.hidden);
        // The later of two rows of one name is the one that resolves.
        const QString name = QString::fromUtf16(row.name);
        // A later row of the same name overwrites the flag, so the set agrees with the row
        // tagItemNamed returns.
        if (row.source == TagSource::Getter && QStringView(row.key).startsWith(u"uuid"))
            m_randomKeyTags.insert(name);
        else
            m_randomKeyTags.remove(name);
    }
    // The pointers are taken only after the vector has stopped growing, so no reallocation can
    // invalidate them.
    for (const TagItem& item : m_availableTags) {
        m_validTags << item.name();
        // insert replaces an existing key, so with a repeated name the later row's address stays,
        // while validTags keeps both names.
        m_tagItemsByName.insert(item.name(), &item);
    }
}

const TagItem* TagLibraryHelper::tagItemNamed(const QString& name) const
{
    return m_tagItemsByName.value(name, nullptr);
}

bool TagLibraryHelper::patternReadsRandomKey(const QString& pattern) const
{
    // Without "<" there can be no tag, so the split is skipped.
    if (!pattern.contains(u'<'))
        return false;
    const QStringList pieces = decomposeStringIntoTokenArray(pattern);
    return std::any_of(pieces.cbegin(), pieces.cend(),
                       [this](const QString& piece) { return m_randomKeyTags.contains(piece); });
}

std::optional<QString> TagLibraryHelper::resolvePattern(const QString& pattern, FileMO* fileMo,
                                                        bool interactiveWarningIfNecessary,
                                                        QStringList* missingTags) const
{
    if (pattern.isEmpty())
        return std::nullopt;
    QString result;
    QString tag;
    bool open = false;
    bool missing = false;
    // Text outside a tag goes to result; from "<" on, characters collect in tag, and at ">" the
    // collected name is replaced by the file's value.
    forEachCharacter(pattern, [&](QStringView character) {
        // After the first missing value the rest is skipped, so one call adds at most one tag to
        // missingTags.
        if (missing)
            return;
        // A second "<" inside an open tag stays part of it: "<A<ImageWidth>" is looked up whole
        // and finds nothing.
        if (character == u"<")
            open = true;
        (open ? tag : result) += character;
        // A ">" outside a tag is already in result; looking up the empty tag finds nothing, so
        // "a>b" stays "a>b".
        if (character != u">")
            return;
        // Unknown names add nothing: "<NoSuchTag>-<ImageWidth>" gives "-640".
        if (const TagItem* item = tagItemNamed(tag)) {
            if (const std::optional<QString> value = item->extractStringFromFile(fileMo)) {
                result += withControlCharactersAsSpaces(*value);
            } else {
                missing = true;
                if (missingTags && !missingTags->contains(tag))
                    missingTags->append(tag);
            }
        }
        tag.clear();
        open = false;
    });
    // A tag still open at the end is discarded with its text: "x<ImageWidth" gives "x".
    if (missing) {
        if (interactiveWarningIfNecessary)
            informUser();
        return std::nullopt;
    }
    return result;
}

QStringList TagLibraryHelper::decomposeStringIntoTokenArray(const QString& pattern)
{
    QStringList pieces;
    QString text;
    QString tag;
    bool open = false;
    forEachCharacter(pattern, [&](QStringView character) {
        // A "<" ends the pending text piece; inside an open tag it only joins the tag, so "<A<B>"
        // is one piece.
        if (character == u"<") {
            if (!text.isEmpty())
                pieces << std::exchange(text, QString());
            open = true;
            tag += character;
        } else {
            (open ? tag : text) += character;
        }
        // Only ">" inside a tag ends a piece: "a>b<>" gives "a>b" and "<>".
        if (character == u">" && open) {
            pieces << std::exchange(tag, QString());
            open = false;
        }
    });
    // Leftover text becomes the last piece, while an unfinished tag is dropped: "a<b" gives only
    // "a".
    if (!text.isEmpty())
        pieces << text;
    return pieces;
}

QString TagLibraryHelper::missingValueProblem(const QStringList& missingTags)
{
    // {"<A>", "<B>"} fills %1 with "<A>, <B>".
    return QCoreApplication::translate("TagLibraryHelper", "The file has no value for %1.")
        .arg(missingTags.join(u", "_s));
}

void TagLibraryHelper::informUser()
{
    // Once the flag is set, later calls return before taking the lock.
    if (informedUser().load())
        return;
    // Copied under the lock and run after releasing it, so the notifier may itself call
    // setMissingTagNotifier without deadlocking on the non-recursive mutex.
    std::function<void()> notifier;
    {
        const QMutexLocker locker(&notifierLock());
        notifier = missingTagNotifier();
    }
    // Without a notifier the flag is still set, so one installed later is not called until the
    // flag is reset.
    if (notifier)
        performOnMainThreadAndWait(notifier);
    informedUser().store(true);
}

void TagLibraryHelper::setMissingTagNotifier(std::function<void()> notifier)
{
    const QMutexLocker locker(&notifierLock());
    missingTagNotifier() = std::move(notifier);
}

void TagLibraryHelper::resetInformedUserForTesting()
{
    informedUser().store(false);
}

} // namespace corvantis
