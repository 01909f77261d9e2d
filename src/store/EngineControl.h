/*
 * Gives typed access to one managed record that holds the engine's run counts and a redo flag.
 * Each getter reads its attribute through ManagedObject's unsignedAt or boolAt, and each setter
 * writes that same attribute through setIntegerAt or setBoolAt.
 */
#pragma once

#include "store/ManagedObject.h"

namespace corvantis {

// The engine's counts of the last run; exactly one record per store.
class EngineControl : public ManagedObject {
public:
    [[nodiscard]] quint64 totalNumberOfFiles() { return unsignedAt(EngineControlAttr::totalNumberOfFiles); }
    // Attributes hold signed integers, so a count goes in through a qint64 cast and comes back out
    // through unsignedAt.
    void setTotalNumberOfFiles(quint64 count)
    {
        setIntegerAt(EngineControlAttr::totalNumberOfFiles, qint64(count));
    }
    [[nodiscard]] quint64 totalNumberOfFilesSelectedOrNot()
    {
        return unsignedAt(EngineControlAttr::totalNumberOfFilesSelectedOrNot);
    }
    void setTotalNumberOfFilesSelectedOrNot(quint64 count)
    {
        setIntegerAt(EngineControlAttr::totalNumberOfFilesSelectedOrNot, qint64(count));
    }
    [[nodiscard]] quint64 numberOfFilesThatNeedRenaming()
    {
        return unsignedAt(EngineControlAttr::numberOfFilesThatNeedRenaming);
    }
    void setNumberOfFilesThatNeedRenaming(quint64 count)
    {
        setIntegerAt(EngineControlAttr::numberOfFilesThatNeedRenaming, qint64(count));
    }
    [[nodiscard]] quint64 numberOfFolders() { return unsignedAt(EngineControlAttr::numberOfFolders); }
    void setNumberOfFolders(quint64 count)
    {
        setIntegerAt(EngineControlAttr::numberOfFolders, qint64(count));
    }
    [[nodiscard]] quint64 numberOfActuallyRenamedFiles()
    {
        return unsignedAt(EngineControlAttr::numberOfActuallyRenamedFiles);
    }
    void setNumberOfActuallyRenamedFiles(quint64 count)
    {
        setIntegerAt(EngineControlAttr::numberOfActuallyRenamedFiles, qint64(count));
    }
    [[nodiscard]] bool needToRedoConflictResolution()
    {
        return boolAt(EngineControlAttr::needToRedoConflictResolution);
    }
    // Written through setBoolAt to the same attribute that needToRedoConflictResolution reads with
    // boolAt.
    void setNeedToRedoConflictResolution(bool redo)
    {
        setBoolAt(EngineControlAttr::needToRedoConflictResolution, redo);
    }

protected:
    // Gives StoreContext the inherited constructors, which stay protected from other outside code.
    friend class StoreContext;
    using ManagedObject::ManagedObject;
};

} // namespace corvantis
