#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QWidget;

namespace corvantis {

// A name for a built view. Tags are equal when their descriptions are; the tree searches compare the
// objects themselves, so a tag made anew with the same description finds nothing.
class LayoutTag {
public:
    explicit LayoutTag(QString description)
        : m_description(std::move(description))
    {
    }

    [[nodiscard]] const QString& description() const { return m_description; }
    void setDescription(QString description) { m_description = std::move(description); }

    friend bool operator==(const LayoutTag& a, const LayoutTag& b)
    {
        return a.m_description == b.m_description;
    }
    friend bool operator<(const LayoutTag& a, const LayoutTag& b)
    {
        return a.m_description < b.m_description;
    }
    friend bool operator<=(const LayoutTag& a, const LayoutTag& b) { return !(b < a); }
    friend bool operator>(const LayoutTag& a, const LayoutTag& b) { return b < a; }
    friend bool operator>=(const LayoutTag& a, const LayoutTag& b) { return !(a < b); }

// clang-format off
#define CORVANTIS_LAYOUT_TAGS(X)                                                                                     \
    X(one) X(two) X(three) X(four) X(five) X(six) X(seven) X(eight) X(nine) X(ten) X(eleven) X(twelve) X(thirteen)   \
    X(fourteen) X(label) X(label1) X(label2) X(label3) X(label4) X(input) X(input1) X(input2) X(input3) X(input4)    \
    X(button1) X(button2) X(popupButton) X(popupButton1) X(popupButton2) X(popupButton3) X(pullDownButton)           \
    X(checkbox) X(segmentedControl) X(container) X(inner) X(divider) X(tableView) X(a) X(a1) X(a2) X(b) X(b1) X(b2) \
    X(b3) X(b4) X(b5) X(b6) X(c) X(c1) X(c2) X(c3) X(c4) X(d) X(d1) X(d2) X(d3) X(d4) X(e) X(e1) X(e2) X(e3) X(f)    \
    X(f1) X(f2) X(f3) X(f4) X(g) X(g1) X(g2) X(g3) X(g4) X(h) X(h1) X(i)
// clang-format on
#define CORVANTIS_DECLARE_TAG(name) [[nodiscard]] static const std::shared_ptr<LayoutTag>& name();
    CORVANTIS_LAYOUT_TAGS(CORVANTIS_DECLARE_TAG)
#undef CORVANTIS_DECLARE_TAG

private:
    QString m_description;
};

using LayoutTagPtr = std::shared_ptr<LayoutTag>;

inline size_t qHash(const LayoutTag& tag, size_t seed = 0)
{
    return ::qHash(tag.description(), seed);
}

// Remembers which tags were attached to which view, without keeping the views alive, and searches
// view trees for a tag.
class LayoutTagManager {
public:
    [[nodiscard]] static LayoutTagManager& shared();

    void addTag(const LayoutTagPtr& tag, QWidget* view);
    // Absent when the view was never tagged.
    [[nodiscard]] std::optional<std::vector<LayoutTagPtr>> tags(const QWidget* view) const;
    // The first view below `view` carrying the tag: direct subviews before deeper ones.
    [[nodiscard]] QWidget* view(const QWidget* in, const LayoutTag* tag) const;
    [[nodiscard]] std::vector<QWidget*> views(const QWidget* in, const LayoutTag* tag) const;

    // The views of several tags at once; a missing one is a programming error.
    template <typename... Tags>
    [[nodiscard]] static auto requiredViews(const QWidget* in, const Tags&... tags)
    {
        return std::make_tuple(required(in, tags)...);
    }

private:
    static QWidget* required(const QWidget* in, const LayoutTagPtr& tag);
    QHash<const QWidget*, std::vector<LayoutTagPtr>> m_tagsByView;
};

// The tagged-view search of the shared manager.
[[nodiscard]] QWidget* subviewWithTag(const QWidget* view, const LayoutTagPtr& tag);
// Registers each tag for the view and names the view after the tag (the last one wins).
void applyTags(const std::vector<LayoutTagPtr>& tags, QWidget* view);

} // namespace corvantis
