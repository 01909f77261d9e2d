/*
 * Looks up the actions' display texts and fills their placeholders. Plain texts go straight to
 * Qt's translator, with their English wording as the key. Description phrases are first found by
 * dotted key in a fixed table, and the table's English is then translated under the
 * "UserDescriptions" context. format then fills "%@"-style placeholders in whichever text was
 * chosen. shownParameterValue and unusableParametersProblem build on these to word a step's
 * parameter warnings.
 */
#include "actions/ActionStrings.h"

#include "platform/Log.h"

#include <QCoreApplication>

#include <cstring>

namespace corvantis {

namespace {

// Pairs a dotted key with its English wording; the wording, not the key, is what the translator is
// asked for.
struct UserDescriptionText {
    const char* key;
    const char* english;
};

// The English wording of the "UserDescriptions" table.
constexpr UserDescriptionText kUserDescriptions[] = {
    {"RenameActionHelper.fromTheStart", "from the start"},
    {"RenameActionHelper.fromTheEnd", "from the end"},
    {"RenameActionHelper.1", "the first occurrence of"},
    {"RenameActionHelper.2", "the second occurrence of"},
    {"RenameActionHelper.3", "the third occurrence of"},
    {"RenameActionHelper.4", "the fourth occurrence of"},
    {"RenameActionHelper.5", "the fifth occurrence of"},
    {"RenameActionHelper.6", "the sixth occurrence of"},
    {"RenameActionHelper.7", "the last occurrence of"},
    {"RenameActionHelper.8", "the second to last occurrence of"},
    {"RenameActionHelper.9", "the third to last occurrence of"},
    {"RenameActionHelper.10", "the fourth to last occurrence of"},
    {"RenameActionHelper.11", "the fifth to last occurrence of"},
    {"RenameActionHelper.12", "the sixth to last occurrence of"},
    {"RenameActionHelper.removeAnywhere.1", "the first"},
    {"RenameActionHelper.removeAnywhere.2", "the second"},
    {"RenameActionHelper.removeAnywhere.3", "the third"},
    {"RenameActionHelper.removeAnywhere.4", "the fourth"},
    {"RenameActionHelper.removeAnywhere.5", "the fifth"},
    {"RenameActionHelper.removeAnywhere.6", "the sixth"},
    {"RenameActionHelper.removeAnywhere.7", "the last"},
    {"RenameActionHelper.removeAnywhere.8", "the second to last"},
    {"RenameActionHelper.removeAnywhere.9", "the third to last"},
    {"RenameActionHelper.removeAnywhere.10", "the fourth to last"},
    {"RenameActionHelper.removeAnywhere.11", "the fifth to last"},
    {"RenameActionHelper.removeAnywhere.12", "the sixth to last"},
    {"RenameActionHelper.allOccurences", "all occurrences of"},
    {"RenameActionHelper.only1st", "only the first occurrence of"},
    {"RenameActionHelper.only2nd", "only the second occurrence of"},
    {"RenameActionHelper.only3rd", "only the third occurrence of"},
    {"RenameActionHelper.only4th", "only the fourth occurrence of"},
    {"RenameActionHelper.only5th", "only the fifth occurrence of"},
    {"RenameActionHelper.only6th", "only the sixth occurrence of"},
    {"RenameActionHelper.onlyLast", "only the last occurrence of"},
    {"RenameActionHelper.only2ndLast", "only the second to last occurrence of"},
    {"RenameActionHelper.only3rdLast", "only the third to last occurrence of"},
    {"RenameActionHelper.only4thLast", "only the fourth to last occurrence of"},
    {"RenameActionHelper.only5thLast", "only the fifth to last occurrence of"},
    {"RenameActionHelper.only6thLast", "only the sixth to last occurrence of"},
    {"RenameActionHelper.ignoringCaseAtEndOfDescription", " while ignoring case."},
    {"AddToBeginningAction", "Add '%@' to the front."},
    {"AddToEndAction", "Add '%@' to the end."},
    {"InsertInFrontOfTextAction.1", "Insert '%@' in front of %@ '%@'"},
    {"InsertInFrontOfTextAction.2", " while ignoring case"},
    {"ReplaceCharactersAction.end", "'"},
    {"RemoveCharactersAction.start", "Remove the characters '"},
    {"RemoveCharactersAction.end", "'"},
    {"ChangeNumbersAction.sentenceEnd", "."},
    {"RenameToDateAction.whichDate.fileCreation", "file creation date"},
    {"RenameToDateAction.whichDate.fileModification", "file modification date"},
    {"RenameToDateAction.whichDate.digitalCameraEXIF", "shooting date"},
    {"RenameToDateAction.whichDate.todays", "current date"},
    {"RenameToDateAction.description", "Rename to the %@ in the format '%@'."},
    {"RenameToDateAction.addDateToFrontActionDescription", "Add the %@ to the front in the format '%@'."},
    {"AddDateToEndAction.description", "Add the %@ to the end in the format '%@'."},
    {"AddDateInFrontOfExistingTextAction.description",
     "Insert the %@ in front of %@ '%@' in the format '%@'."},
    {"AddDateAfterExistingTextAction.description", "Insert the %@ after %@ '%@' in the format '%@'."},
    {"AddDateAtPositionAction.positionFromFront.description",
     "Insert the %@ at position %@ from the front in the format '%@'."},
    {"AddDateAtPositionAction.positionFromEnd.description",
     "Insert the %@ at position %@ from the end in the format '%@'."},
};

} // namespace

// Every plain text shares one fixed translation context, so two identical English texts always get
// the same translation.
QString ActionStrings::localized(const char* englishText)
{
    return QCoreApplication::translate("Corvantis", englishText);
}

// Linear search over the whole table: the first entry whose key matches exactly wins.
QString ActionStrings::userDescription(const char* key)
{
    // The table has a few dozen entries, so a scan per call is cheap.
    for (const UserDescriptionText& entry : kUserDescriptions) {
        if (std::strcmp(entry.key, key) == 0)
            return QCoreApplication::translate("UserDescriptions", entry.english);
    }
    // A key missing from the table comes back unchanged, e.g. "RenameActionHelper.99" shows as
    // that text rather than as an empty string.
    return QString::fromUtf8(key);
}

// Walks the format once, copying text and substituting arguments. For example, "%2$@ of %1$@" with
// ["a", "b"] gives "b of a", "%ld items" with ["5"] gives "5 items", and "100%%" gives "100%".
QString ActionStrings::format(const QString& format, const QStringList& arguments)
{
    QString result;
    // The 16 characters per argument are only a size guess for reserve; longer arguments just make
    // the string grow.
    result.reserve(format.size() + 16 * arguments.size());
    // The index of the next argument for placeholders that have no "n$" position; positional
    // placeholders do not advance it.
    qsizetype next = 0;
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = format.at(i);
        // A '%' that is the last character cannot start a placeholder, so it is copied as text.
        if (c != u'%' || i + 1 >= size) {
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        // "%%" becomes a single '%', and both characters are consumed.
        if (format.at(j) == u'%') {
            result += u'%';
            i = j;
            continue;
        }
        // An explicit position: "%2$@".
        qsizetype position = -1;
        qsizetype k = j;
        while (k < size && format.at(k).isDigit())
            ++k;
        // Digits count as a position only when '$' follows them; in "%5d" the digits are not
        // followed by '$', so the check at the conversion character then fails and "%5d" stays as
        // text.
        if (k > j && k < size && format.at(k) == u'$') {
            // Positions in the format are 1-based, so "%1$@" selects arguments[0].
            position = format.mid(j, k - j).toLongLong() - 1;
            j = k + 1;
        }
        // Any run of 'l', 'q' and 'h' length modifiers is skipped, so "%ld", "%lu" and "%qd" all
        // take one argument.
        while (j < size && (format.at(j) == u'l' || format.at(j) == u'q' || format.at(j) == u'h'))
            ++j;
        // An unknown conversion such as "%z" keeps the '%'; i is not advanced, so the 'z' is
        // copied on the next pass.
        if (j >= size || !QStringView(u"@dDiuUsSxX").contains(format.at(j))) {
            result += c;
            continue;
        }
        const qsizetype index = position >= 0 ? position : next++;
        // A placeholder without a matching argument adds nothing; the format's text around it is
        // still kept.
        if (index >= 0 && index < arguments.size())
            result += arguments.at(index);
        // Resumes after the conversion character; the loop's ++i moves past it.
        i = j;
    }
    return result;
}

// Makes a value fit on one warning line. Control, format and line or paragraph separator
// characters become '?', so a stored newline cannot split the line.
QString ActionStrings::shownParameterValue(const QVariant& value)
{
    constexpr qsizetype kShownLength = 40;
    QString shown = log::toLogText(value);
    for (QChar& character : shown) {
        if (character.category() == QChar::Other_Control || character.category() == QChar::Separator_Line ||
            character.category() == QChar::Separator_Paragraph || character.category() == QChar::Other_Format)
            character = u'?';
    }
    // A 50-character value becomes its first 40 characters plus "…", 41 characters in all; values
    // of 40 or fewer stay whole.
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength) + QStringLiteral("…");
    return shown;
}

// All pairs share the one placeholder, e.g. ["\"a\" = 1", "\"b\" = x"] fills it with "\"a\" = 1,
// \"b\" = x".
QString ActionStrings::unusableParametersProblem(const QStringList& keysAndValues)
{
    return format(localized("The parameter %@ cannot be used; the step leaves names unchanged."),
                  {keysAndValues.join(QStringLiteral(", "))});
}

} // namespace corvantis
