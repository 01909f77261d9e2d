#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace corvantis {

// The texts the actions show. Plain texts are looked up with their English text as key; description
// phrases are dotted keys ("RenameActionHelper.only1st") of the table "UserDescriptions", whose English
// texts live here. Both go through Qt's translation lookup, so a loaded translation replaces them.
class ActionStrings {
public:
    [[nodiscard]] static QString localized(const char* englishText);
    // The text behind a key of the table "UserDescriptions"; a key the table lacks shows as itself.
    [[nodiscard]] static QString userDescription(const char* key);

    // Fills a format's placeholders ("%@", "%d", "%ld", "%lu", "%s", and "%1$@" style positions) with
    // the arguments in order. Formats come from the string tables, never from a name or a parameter;
    // arguments are inserted as they are, so a "%" inside an argument stays text.
    [[nodiscard]] static QString format(const QString& format, const QStringList& arguments);

    // A stored parameter's value as a step's problem shows it: short and on one line, for it comes from
    // a file and ends up in a warning line.
    [[nodiscard]] static QString shownParameterValue(const QVariant& value);
    // The problem of a step whose stored parameters cannot be used, each given as `"key" = value`.
    [[nodiscard]] static QString unusableParametersProblem(const QStringList& keysAndValues);
};

} // namespace corvantis
