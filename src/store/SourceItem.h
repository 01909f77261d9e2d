#pragma once

#include "store/ManagedObject.h"

namespace corvantis {

// A path the user added to the list.
class SourceItem : public ManagedObject {
public:
    [[nodiscard]] QString path() { return stringAt(SourceItemAttr::path); }
    void setPath(const QString& path) { setStringAt(SourceItemAttr::path, path); }
    // The item itself has been read into a `File` record.
    [[nodiscard]] bool readInRoot() { return boolAt(SourceItemAttr::readInRoot); }
    void setReadInRoot(bool read) { setBoolAt(SourceItemAttr::readInRoot, read); }
    // The folder's contents have been read.
    [[nodiscard]] bool readInSubfolders() { return boolAt(SourceItemAttr::readInSubfolders); }
    void setReadInSubfolders(bool read) { setBoolAt(SourceItemAttr::readInSubfolders, read); }

protected:
    friend class StoreContext;
    using ManagedObject::ManagedObject;
};

} // namespace corvantis
