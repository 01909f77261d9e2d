#pragma once

#include "store/ManagedObject.h"

namespace corvantis {

// A problem a stage reported, listed to the user after the run.
class ProcessingError : public ManagedObject {
public:
    // The title of a report that says why a step left a name as it was by design (a tag without a
    // value for the file): told with the file, not a failure of the run.
    [[nodiscard]] static QString leftUnchangedTitle() { return QStringLiteral("Name left unchanged"); }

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
