#pragma once

#include "toolkit/BuildDirectivesCore.h"
#include "toolkit/LayoutDirectives.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace corvantis {

// Views stored by key while a panel is built, for its layout to name afterwards.
class ViewCaptures : public std::enable_shared_from_this<ViewCaptures> {
public:
    void capture(QWidget* view, const QString& key) { m_capturedViews.insert(key, view); }
    [[nodiscard]] QWidget* view(const QString& key) const { return m_capturedViews.value(key); }
    // A layout subject that looks the key up only when the layout is applied.
    [[nodiscard]] LayoutDirective reference(const QString& key);

private:
    QHash<QString, QPointer<QWidget>> m_capturedViews;
};

template <typename V, typename B>
TypedDirective<V, B> TypedDirective<V, B>::capture(const std::shared_ptr<ViewCaptures>& captures,
                                                   const QString& key) const
{
    return codeBlock([captures, key](V* view, B*, Assembly*) { captures->capture(view, key); });
}

} // namespace corvantis
