#pragma once

#include "store/ManagedObject.h"

namespace corvantis {

// A problem a stage reported, listed to the user after the run.
class ProcessingError : public ManagedObject {
public:
    [[nodiscard]] QString title() { return stringAt(ProcessingErrorAttr::title); }
    void setTitle(const QString& title) { setStringAt(ProcessingErrorAttr::title, title); }
    [[nodiscard]] QString message() { return stringAt(ProcessingErrorAttr::message); }
    void setMessage(const QString& message) { setStringAt(ProcessingErrorAttr::message, message); }
    [[nodiscard]] QString path() { return stringAt(ProcessingErrorAttr::path); }
    void setPath(const QString& path) { setStringAt(ProcessingErrorAttr::path, path); }

protected:
    friend class StoreContext;
    using ManagedObject::ManagedObject;
};

} // namespace corvantis
