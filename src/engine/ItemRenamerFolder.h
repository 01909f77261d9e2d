#pragma once

// The folder the renamer works in and how one move ended, shared by the files that implement the
// renamer.

#include "engine/ItemRenamer.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace corvantis {

// An open descriptor of a folder and what is known about its file system.
class ItemRenamer::Folder {
public:
    Folder() = default;
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    QString path;
    int fd = -1;
    dev_t device = 0;
    bool refusesFlags = false;
    bool refusesExchange = false;
};

// How one move ended: done, failed with the item where it was, or failed with the item left under a
// temporary name (`strandedAt`) because the undo failed too.
struct ItemRenamer::MoveResult {
    int error = 0;
    QByteArray strandedAt;

    [[nodiscard]] bool ok() const { return error == 0; }
    [[nodiscard]] bool stranded() const { return !strandedAt.isEmpty(); }
};

} // namespace corvantis
