/*
 * Loads a list file and hands out new names from it while renaming. setParameterList merges the
 * parameters and then calls load. load forgets the previous list, reads the file, tries the
 * tab-delimited pair format first, and falls back to the plain name list only when the pair loader
 * returns 1. The outcome is written to the "status" parameter, and a failure also becomes
 * parameterProblem. processNameWithPathWithInputContext looks pairs up through two hash indexes by
 * the on-disk name or path, or takes plain names by input.rank.
 */
#include "actions/classic/RenameFromListAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ListFileReader.h"
#include "actions/classic/RenameListLoader.h"
#include "actions/classic/TabDelimitedFileListLoader.h"
#include "core/QVStringUtilities.h"
#include "toolkit/commons/StringHelpers.h"

#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kListFilePathKey = u"listFilePath"_s;
const QString kStatusKey = u"status"_s;
const QString kListIgnoreCaseKey = u"ignoreCase"_s;

// Maps a read error to the status text; PermissionDenied is split by whether ListFileReader
// refused the file as outside input.
QString statusOfReadError(const Error& error)
{
    switch (error.code) {
    case ErrorCode::NotFound:
        return ActionStrings::localized("File does not exist. Nothing loaded.");
    case ErrorCode::TooLarge:
        return ActionStrings::localized("The file is too large. Nothing loaded.");
    case ErrorCode::InvalidData:
        return ActionStrings::localized("The file is not UTF-8. Nothing loaded.");
    case ErrorCode::PermissionDenied:
        if (ListFileReader::isRefusedAsOutsideInput(error))
            return ActionStrings::localized(
                "A droplet reads only a list file of your own that others may read too, with a "
                "single name, neither hidden nor in a hidden or system folder. Nothing loaded.");
        return ActionStrings::localized("The file could not be read. Nothing loaded.");
    case ErrorCode::Unsupported:
        return ActionStrings::localized("Not a regular file (a folder, device or pipe is never read). "
                                        "Nothing loaded.");
    default:
        return ActionStrings::localized("The file could not be read. Nothing loaded.");
    }
}

// Whether the file's folder also holds its name in the other canonical form (composed or decomposed) as
// another file: two names that only their spelling tells apart.
bool hasOtherSpellingBeside(const QString& path)
{
    // With no slash, slash is -1, so name is the whole path and sibling spellings are probed under
    // an empty folder prefix.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QByteArray encoded = QFile::encodeName(path);
    struct stat own {};
    bool ownKnown = false;
    // Probes each canonical form that differs from the name; forms equal to it are skipped.
    for (const QString& spelling : {composedForm(name), decomposedForm(name)}) {
        if (spelling == name)
            continue;
        struct stat other {};
        // lstat compares the entries themselves without following links; a spelling with no entry
        // is ignored.
        if (::lstat(QFile::encodeName(path.left(slash + 1) + spelling).constData(), &other) != 0)
            continue;
        // The file's own status is read once, lazily. If it cannot be read while another spelling
        // exists, that spelling counts as a separate file.
        if (!ownKnown && ::lstat(encoded.constData(), &own) != 0)
            return true;
        ownKnown = true;
        // A volume that keeps one spelling finds the file itself under the other.
        if (other.st_dev != own.st_dev || other.st_ino != own.st_ino)
            return true;
    }
    // No other spelling exists, or every one resolves to the same device and inode.
    return false;
}

} // namespace

QString RenameFromListAction::actionName() const
{
    return u"Rename from list"_s;
}

QVariantMap RenameFromListAction::defaultParameters() const
{
    QVariantMap parameters = SortBasedAction::defaultParameters();
    // clear loads this same placeholder path.
    parameters.insert(kListFilePathKey, u"<no file>"_s);
    parameters.insert(kStatusKey, ActionStrings::localized("Nothing loaded."));
    parameters.insert(kListIgnoreCaseKey, qint64(1));
    return parameters;
}

void RenameFromListAction::prepareParameters()
{
    SortBasedAction::prepareParameters();
    m_paramListFilePath = getParamString(kListFilePathKey);
    m_paramIgnoreCase = getParamInt(kListIgnoreCaseKey, 1) == 1;
    // The pair mode follows whether pairs are loaded; load sets it again after reading.
    m_paramIsTabDelimitedList = !m_fileNames.isEmpty();
}

void RenameFromListAction::setParameterList(const QVariantMap& parameters)
{
    SortBasedAction::setParameterList(parameters);
    // Prepares the parameters first so the path and ignoreCase of the new dictionary are used; the
    // file is therefore re-read on every parameter change.
    ensureParametersPrepared();
    load(m_paramListFilePath);
}

void RenameFromListAction::forgetList()
{
    m_fileNames.clear();
    m_newNames.clear();
    m_indexOfFileName.clear();
    m_indexOfWrittenName.clear();
    m_paramIsTabDelimitedList = false;
}

void RenameFromListAction::setStatus(const QString& status, bool failed)
{
    // A successful load clears any earlier problem.
    m_loadProblem = failed ? status : QString();
    setValueForKey(kStatusKey, status);
}

void RenameFromListAction::load(const QString& path)
{
    ensureParametersPrepared();
    // Forgetting first means that any failure below leaves no names in effect.
    forgetList();
    const Result<QString> text = ListFileReader::readText(path);
    if (!text) {
        setStatus(statusOfReadError(text.error()), true);
    } else {
        TabDelimitedFileListLoader pairs;
        pairs.setIgnoreCase(m_paramIgnoreCase);
        // 0 means pairs were loaded. 1 means retry as a plain list. Any other value is reported as
        // the failing line.
        int status = pairs.loadFromText(text.value());
        if (status == 0) {
            m_fileNames = pairs.getFileArray();
            m_newNames = pairs.getNewNameArray();
            m_usesFullPosixPath = pairs.usesFullPosixPath();
            m_indexOfFileName.reserve(m_fileNames.size());
            for (qsizetype i = 0; i < m_fileNames.size(); ++i) {
                // Only the first index of a duplicated key is kept, so the first pair wins.
                if (!m_indexOfFileName.contains(m_fileNames.at(i)))
                    m_indexOfFileName.insert(m_fileNames.at(i), i);
            }
            // Nearly every list is composed already: then the composed keys are the written ones.
            if (pairs.getWrittenFileArray() != m_fileNames) {
                const QStringList& written = pairs.getWrittenFileArray();
                for (qsizetype i = 0; i < written.size(); ++i) {
                    if (!m_indexOfWrittenName.contains(written.at(i)))
                        m_indexOfWrittenName.insert(written.at(i), i);
                }
            }
            m_paramIsTabDelimitedList = !m_fileNames.isEmpty();
            setStatus(ActionStrings::format(
                          ActionStrings::localized(m_usesFullPosixPath
                                                       ? "%lu \"file path, new name\" pairs loaded."
                                                       : "%lu \"current name, new name\" pairs loaded."),
                          {QString::number(m_fileNames.size())}),
                      false);
        } else {
            // A plain list loads only m_newNames, so m_fileNames stays empty and names are handed
            // out by rank.
            if (status == 1) {
                RenameListLoader names;
                status = names.loadFromText(text.value());
                if (status == 0) {
                    m_newNames = names.getFileArray();
                    setStatus(ActionStrings::format(ActionStrings::localized("%lu new names loaded."),
                                                    {QString::number(m_newNames.size())}),
                              false);
                }
            }
            // Either loader's failing line number is reported, and the names stay cleared.
            if (status != 0)
                setStatus(ActionStrings::format(ActionStrings::localized("Error on line %d. Nothing loaded."),
                                                {QString::number(status)}),
                          true);
        }
    }
    // The path is stored even after a failure, so reload retries the same file.
    setValueForKey(kListFilePathKey, path);
}

void RenameFromListAction::reload()
{
    ensureParametersPrepared();
    load(m_paramListFilePath);
}

void RenameFromListAction::clear()
{
    // Loading the placeholder path forgets the list and sets the status from that read.
    load(u"<no file>"_s);
}

std::optional<QString> RenameFromListAction::newNameForKey(const QString& key, const QString& path) const
{
    const QHash<QString, qsizetype>& written =
        m_indexOfWrittenName.isEmpty() ? m_indexOfFileName : m_indexOfWrittenName;
    if (const auto found = written.constFind(key); found != written.cend())
        return m_newNames.at(*found);
    const auto found = m_indexOfFileName.constFind(composedForm(key));
    // A match through the composed form alone is refused when the folder holds the name in another
    // spelling as a separate file.
    if (found == m_indexOfFileName.cend() || hasOtherSpellingBeside(path))
        return std::nullopt;
    return m_newNames.at(*found);
}

QString RenameFromListAction::processNameWithPathWithInputContext(const QString& fragment,
                                                                  const QString& path, InputContext& input)
{
    ensureParametersPrepared();
    if (m_paramIsTabDelimitedList) {
        // The key is the file as it is on disk, whatever earlier steps did to its name.
        QString key = m_usesFullPosixPath ? path : lastPathComponent(path);
        // The pair loader was given the same ignoreCase flag, so both sides are compared
        // lowercased.
        if (m_paramIgnoreCase)
            key = lowerCased(key);
        // A ":" of a name on disk is matched by a ":" in the list, as the name is shown.
        if (std::optional<QString> newName = newNameForKey(key, path))
            return *newName;
        // A full-path list gets no slash retry.
        if (m_usesFullPosixPath)
            return fragment;
        // A saved file list writes a ":" as "/", which no name on disk holds: such a list still matches.
        return newNameForKey(QVStringUtilities::replaceColonWithForwardSlash(key), path).value_or(fragment);
    }
    // The rank is 1-based: rank 3 takes m_newNames[2]. A rank below 1 or past the list leaves the
    // fragment unchanged.
    const qint64 place = input.rank;
    if (place < 1 || place > m_newNames.size())
        return fragment;
    return m_newNames.at(place - 1);
}

QString RenameFromListAction::userDescription2()
{
    return ActionStrings::localized("Rename from file list.");
}

} // namespace corvantis
