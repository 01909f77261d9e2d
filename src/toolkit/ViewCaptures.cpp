/*
 * Builds layout directives that name a captured view by key and find it only when the layout asks.
 * reference packs a shared handle to the captures and the key into a node. The node's subject is
 * the looked-up view and its target is that view's parent.
 */
#include "toolkit/ViewCaptures.h"

#include "toolkit/ProgrammingError.h"

namespace corvantis {

namespace {

class ViewCaptureReference : public LayoutDirectiveNode {
public:
    ViewCaptureReference(std::shared_ptr<ViewCaptures> captures, QString key)
        : m_captures(std::move(captures))
        , m_key(std::move(key))
    {
    }
    LayoutConstraintList constraints(QWidget*) const override { return {}; }
    QWidget* subjectView(QWidget*) const override
    {
        QWidget* view = m_captures->view(m_key);
        if (!view)
            programmingError("ViewCaptures",
                             QStringLiteral("View not captured for key '") + m_key +
                                 QStringLiteral("'. Make sure you called .capture(V.") + m_key +
                                 QStringLiteral(") on the directive during the build phase."));
        return view;
    }
    QWidget* targetView(QWidget* container) const override
    {
        QWidget* parent = subjectView(container)->parentWidget();
        if (!parent)
            programmingError("ViewCaptures");
        return parent;
    }

private:
    std::shared_ptr<ViewCaptures> m_captures;
    QString m_key;
};

} // namespace

LayoutDirective ViewCaptures::reference(const QString& key)
{
    // shared_from_this needs this object to be owned by a std::shared_ptr already; the node's copy
    // keeps the captures alive.
    return LayoutDirective(std::make_shared<ViewCaptureReference>(shared_from_this(), key));
}

} // namespace corvantis
