/*
 * Defines the named tag singletons and the shared registry of which tags are attached to which
 * views. Each named tag is a function-local static that is made once, so every call answers the
 * same object. applyTags writes to the registry, and view and views read it by walking a widget
 * subtree: they check all direct children first and then descend into each child in turn. A view's
 * entry is dropped when the view is destroyed. programmingError ends the process through qFatal.
 */
#include "toolkit/LayoutTag.h"

#include "toolkit/LayoutConstraint.h"
#include "toolkit/ProgrammingError.h"

#include <QWidget>

namespace corvantis {

// The static is built on the first call, and its description is the macro argument spelled as a
// string.
#define CORVANTIS_DEFINE_TAG(name)                                                                           \
    const std::shared_ptr<LayoutTag>& LayoutTag::name()                                                      \
    {                                                                                                        \
        static const auto tag = std::make_shared<LayoutTag>(QStringLiteral(#name));                          \
        return tag;                                                                                          \
    }
// Expands to one definition for each name in the list declared with LayoutTag.
CORVANTIS_LAYOUT_TAGS(CORVANTIS_DEFINE_TAG)
#undef CORVANTIS_DEFINE_TAG

LayoutTagManager& LayoutTagManager::shared()
{
    // Built on first use and kept for the rest of the program, which keeps the `this` captured by
    // the destroy handlers valid.
    static LayoutTagManager manager;
    return manager;
}

void LayoutTagManager::addTag(const LayoutTagPtr& tag, QWidget* view)
{
    auto it = m_tagsByView.find(view);
    // The handler is connected only when the entry is created, so each view gets exactly one.
    if (it == m_tagsByView.end()) {
        it = m_tagsByView.insert(view, {});
        // The entry goes with its view.
        QObject::connect(view, &QObject::destroyed, [this, view] { m_tagsByView.remove(view); });
    }
    // Duplicates are kept: tagging a view twice with one tag stores it twice, and views reports
    // that view twice.
    it->push_back(tag);
}

std::optional<std::vector<LayoutTagPtr>> LayoutTagManager::tags(const QWidget* view) const
{
    auto it = m_tagsByView.find(view);
    if (it == m_tagsByView.end())
        return std::nullopt;
    // Answers a copy of the stored vector.
    return *it;
}

namespace {

// Compares by pointer identity, not by description; an untagged view counts 0.
int occurrences(const std::optional<std::vector<LayoutTagPtr>>& tags, const LayoutTag* tag)
{
    int count = 0;
    if (tags)
        for (const LayoutTagPtr& t : *tags)
            count += t.get() == tag ? 1 : 0;
    return count;
}

} // namespace

// The search order means that if both a grandchild under child A and the later child B carry the
// tag, B is found first.
QWidget* LayoutTagManager::view(const QWidget* in, const LayoutTag* tag) const
{
    const std::vector<QWidget*> children = subviews(in);
    for (QWidget* child : children)
        if (occurrences(tags(child), tag) > 0)
            return child;
    // Only after no direct child matches does the search descend, one child's whole subtree at a
    // time.
    for (QWidget* child : children)
        if (QWidget* found = view(child, tag))
            return found;
    return nullptr;
}

// Each matching view appears once per time it was tagged. The order is direct children first, then
// each child's subtree.
std::vector<QWidget*> LayoutTagManager::views(const QWidget* in, const LayoutTag* tag) const
{
    std::vector<QWidget*> result;
    const std::vector<QWidget*> children = subviews(in);
    for (QWidget* child : children)
        for (int i = occurrences(tags(child), tag); i > 0; --i)
            result.push_back(child);
    for (QWidget* child : children) {
        const std::vector<QWidget*> deeper = views(child, tag);
        result.insert(result.end(), deeper.begin(), deeper.end());
    }
    return result;
}

// Always uses the shared manager; when no view is found it raises a programming error instead of
// returning null.
QWidget* LayoutTagManager::required(const QWidget* in, const LayoutTagPtr& tag)
{
    QWidget* found = shared().view(in, tag.get());
    if (!found)
        programmingError("LayoutTag");
    return found;
}

QWidget* subviewWithTag(const QWidget* view, const LayoutTagPtr& tag)
{
    return LayoutTagManager::shared().view(view, tag.get());
}

void applyTags(const std::vector<LayoutTagPtr>& tags, QWidget* view)
{
    for (const LayoutTagPtr& tag : tags) {
        // Each tag is registered in the order given.
        LayoutTagManager::shared().addTag(tag, view);
        view->setObjectName(tag->description());
    }
}

void programmingError(const char* sourceFile, const QString& message)
{
    // qFatal ends the process, so callers never see a return from a failed lookup.
    qFatal("Fatal error: %s: file %s", qUtf8Printable(message), sourceFile);
}

} // namespace corvantis
