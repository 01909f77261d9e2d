#pragma once

#include <QStringList>
#include <QVariantMap>

namespace corvantis {

class Prompter;

// The list files ("listFilePath") that the steps of a stored action list read. An action list that
// comes from a preset or a droplet someone else made is outside input: its list paths could name any
// readable file, whose lines would become file names. So the user sees them before they are kept.
class OutsideListFiles {
public:
    // The list files the steps read, in step order, each once.
    [[nodiscard]] static QStringList listFilesReadBy(const QVariantMap& flatParameterList);
    // The action list with no step reading a list file.
    [[nodiscard]] static QVariantMap withoutListFiles(const QVariantMap& flatParameterList);
    // Shows the list files the action list from `source` reads and asks whether to keep them: the list
    // as it is when the user keeps them (or it reads none), else without them.
    [[nodiscard]] static QVariantMap confirmed(Prompter& prompter, const QVariantMap& flatParameterList,
                                               const QString& source);
};

} // namespace corvantis
