/*
 * Finds the list files that the steps of an outside action list read, can blank them, and lets the
 * user choose between the two through a warning alert. listFilesReadBy reads the parsed steps,
 * while withoutListFiles edits the raw entries of the composite actions array. Both decide with
 * readsAFile, so a step reported by the first is a step the second blanks.
 */
#include "presets/OutsideListFiles.h"

#include "actions/FlatParameterList.h"
#include "platform/Prompter.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kListFilePathKey = u"listFilePath"_s;
// This marks a step that reads no list file. withoutListFiles writes it, so readsAFile is false
// for that step afterwards.
const QString kNoFile = u"<no file>"_s;

QString listFilesTr(const char* text)
{
    return QCoreApplication::translate("OutsideListFiles", text);
}

bool readsAFile(const QVariantMap& parameters)
{
    const QVariant path = parameters.value(kListFilePathKey);
    // A missing key, an empty path or the marker each count as reading no file.
    return path.isValid() && path.toString() != kNoFile && !path.toString().isEmpty();
}

} // namespace

QStringList OutsideListFiles::listFilesReadBy(const QVariantMap& flatParameterList)
{
    QStringList files;
    for (const FlatParameterListStep& step : FlatParameterList::steps(flatParameterList)) {
        // A path named by several steps is listed once, at its first step. Paths are compared as
        // plain strings, so two spellings of one file stay two entries.
        if (readsAFile(step.parameters) &&
            !files.contains(step.parameters.value(kListFilePathKey).toString()))
            files.append(step.parameters.value(kListFilePathKey).toString());
    }
    return files;
}

QVariantMap OutsideListFiles::withoutListFiles(const QVariantMap& flatParameterList)
{
    QVariantList entries = flatParameterList.value(FlatParameterList::kCompositeActionsArrayKey).toList();
    // An entry that is not a map converts to an empty map. It reads no file and is left as it was.
    for (QVariant& entry : entries) {
        QVariantMap step = entry.toMap();
        QVariantMap parameters = step.value(FlatParameterList::kActionParameterListKey).toMap();
        if (!readsAFile(parameters))
            continue;
        parameters.insert(kListFilePathKey, kNoFile);
        step.insert(FlatParameterList::kActionParameterListKey, parameters);
        entry = step;
    }
    QVariantMap list = flatParameterList;
    // The array is put back only when the list had one, so a list without it does not gain an
    // empty array. All other keys of the list are kept.
    if (list.contains(FlatParameterList::kCompositeActionsArrayKey))
        list.insert(FlatParameterList::kCompositeActionsArrayKey, entries);
    return list;
}

QVariantMap OutsideListFiles::confirmed(Prompter& prompter, const QVariantMap& flatParameterList,
                                        const QString& source)
{
    const QStringList files = listFilesReadBy(flatParameterList);
    // When no list file is read there is no alert, and the list comes back unchanged.
    if (files.isEmpty())
        return flatParameterList;
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = listFilesTr("\"%1\" reads new names from these files:").arg(displayedText(source));
    QStringList shownFiles;
    for (const QString& file : files)
        shownFiles.append(displayedText(file));
    alert.informativeText = shownFiles.join(u'\n') + u"\n\n"_s +
                            listFilesTr("The lines of a list file become file names. Keep these files only if you "
                               "know them.");
    alert.buttons = {listFilesTr("Remove the Files"), listFilesTr("Keep the Files")};
    // Button 1 is "Keep the Files". Any other answer, "Remove the Files" included, returns the
    // list with its list paths replaced by the marker.
    if (prompter.runAlert(alert) == 1)
        return flatParameterList;
    return withoutListFiles(flatParameterList);
}

} // namespace corvantis
