// The reasons the renamer gives when it refuses or fails to rename an item.

#include "engine/ItemRenamer.h"
#include "engine/ItemRenamerFolder.h"

#include "core/VolumeNameRules.h"

#include <QFile>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace corvantis {

// Each text goes through tr(), so translations are looked up under the renamer's context.
QString ItemRenamer::accessReasonText()
{
    return tr(
        "You may not have sufficient access privileges to rename the file, the file may be on a read-only "
        "medium, an incompatible external drive or unsupported remote file system or it may be locked.");
}

QString ItemRenamer::alreadyExistsReasonText()
{
    return tr("Another file with this name already exists in this folder.");
}

QString ItemRenamer::noLongerExistsReasonText()
{
    return tr("The file no longer exists under this name: it was moved, renamed or deleted after the "
              "preview.");
}

// Unlike the text above, this one is for a name that a different file or folder now holds.
QString ItemRenamer::changedSinceThePreviewReasonText()
{
    return tr("The file changed since the preview: another file or folder now has this name, so it was "
              "not renamed.");
}

QString ItemRenamer::folderChangedReasonText()
{
    return tr("The folder holding the file changed since the preview (it was replaced, moved or made a "
              "link to another place), so nothing in it was renamed.");
}

// Maps an errno value to a reason text. ENOSPC and EDQUOT share the full-volume text, and any
// other value gives an empty string.
QString ItemRenamer::reasonForError(int error)
{
    switch (error) {
    case EIO:
        return tr(
            "An input/output error occurred on the volume, so the file was not renamed. The volume or its "
            "connection may be failing.");
    case ENOSPC:
    case EDQUOT:
        return tr("The volume is full, so the file could not be renamed.");
    case EXDEV:
        return tr("The file and its new name are on different volumes, and a rename cannot move a file to "
                  "another volume.");
    case EROFS:
        return tr("The volume is read-only, so nothing on it can be renamed.");
    default:
        return QString();
    }
}

QString ItemRenamer::folderRenameRefusedReasonText(const QString& volumeType)
{
    // An empty type, which volumeTypeOf returns when it cannot learn one, drops the parenthesised
    // part of the text.
    if (volumeType.isEmpty())
        return tr("The volume refused to rename the folder: its driver does not rename folders this way, "
                  "so the folder keeps its name.");
    return tr("The volume (%1) refused to rename the folder: its driver does not rename folders this way, "
              "so the folder keeps its name.")
        .arg(volumeType);
}

QString ItemRenamer::volumeTypeOf(const Folder& folder)
{
    // The type comes from the process's mount table, matched by the folder's device number; if the
    // table cannot be opened, the result is empty.
    QFile mounts(u"/proc/self/mountinfo"_s);
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    return VolumeNameRules::typeInMountInfo(mounts.readAll(), folder.device);
}

QString ItemRenamer::nameNotAcceptedReasonText()
{
    return tr("The volume does not accept the new name: it may hold characters that this file system "
              "does not allow.");
}

QString ItemRenamer::symbolicLinkReasonText()
{
    return tr(
        "This file is a symbolic link and for safety reasons, Corvantis will not rename symbolic links.");
}

QString ItemRenamer::reasonAgainstNewName(const QString& newName)
{
    // A lone surrogate has no UTF-8 form: the name on disk would hold a "?" in its place.
    if (!newName.isValidUtf16())
        return tr("The new file name holds a broken character (an unpaired UTF-16 surrogate).");
    // Once the text converts cleanly, the same checks as for on-disk names apply.
    return reasonAgainstNewName(onDisk(newName));
}

QString ItemRenamer::reasonAgainstNewName(const QByteArray& fileSystemName)
{
    // Checks run in this order, and the first that matches gives the reason; an empty result means
    // the name is accepted. "." and ".." are tested before the leading-dot rule so that they get
    // their own text.
    if (fileSystemName.isEmpty())
        return tr("The new file name is empty.");
    if (fileSystemName == "." || fileSystemName == "..")
        return tr("The names \".\" and \"..\" are reserved by the file system.");
    // A null byte would end the name early in a C-string system call.
    if (fileSystemName.contains('\0'))
        return tr("The new file name contains a null character, which file names cannot hold.");
    if (fileSystemName.startsWith('.'))
        return tr("The new file name begins with a '.' character, which would make the file invisible in the "
                  "file manager.");
    // The limit counts bytes of the on-disk name, so a character that takes several bytes counts
    // several times.
    if (fileSystemName.size() > kMaximumNameBytes)
        return tr("The new file name is longer than the 255 bytes a file name can hold.");
    return {};
}

} // namespace corvantis
