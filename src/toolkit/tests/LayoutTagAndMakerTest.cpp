/*
 * Tests layout tags and the constraint maker. Tags compare and hash by their description, but
 * finding a view goes by the identity of the tag object applied to it; searches visit every view
 * on one level before any deeper one, and a deleted view's tags are forgotten. The maker returns
 * its constraints in the order the calls were made, with the priority each call chain set.
 */
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/LayoutTag.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(LayoutTag, EqualityIsByDescriptionSearchIsByIdentity)
{
    // Two distinct tag objects with the same description.
    auto first = std::make_shared<LayoutTag>(u"x"_s);
    auto second = std::make_shared<LayoutTag>(u"x"_s);
    EXPECT_TRUE(*first == *second);
    EXPECT_EQ(qHash(*first), qHash(*second));

    QWidget root;
    auto* view = new QWidget(&root);
    EXPECT_FALSE(LayoutTagManager::shared().tags(view).has_value());
    applyTags({first, LayoutTag::b()}, view);
    // The object name is taken from the last tag applied.
    EXPECT_EQ(view->objectName(), u"b"_s);
    EXPECT_EQ(LayoutTagManager::shared().tags(view)->size(), 2u);
    EXPECT_EQ(subviewWithTag(&root, first), view);
    // Equal to first but not the same object, so no view is found for it.
    EXPECT_EQ(subviewWithTag(&root, second), nullptr);

    std::vector<LayoutTag> sorted{*LayoutTag::b(),   *LayoutTag::a1(),    *LayoutTag::a(),
                                  *LayoutTag::two(), *LayoutTag::three(), *LayoutTag::ten()};
    std::sort(sorted.begin(), sorted.end());
    QStringList order;
    for (const LayoutTag& tag : sorted)
        order << tag.description();
    // Sorting goes by description as text, so ten, three and two come out alphabetically.
    EXPECT_EQ(order, QStringList({u"a"_s, u"a1"_s, u"b"_s, u"ten"_s, u"three"_s, u"two"_s}));
}

TEST(LayoutTag, SearchesLookAtEachLevelBeforeGoingDeeper)
{
    QWidget root;
    auto* early = new QWidget(&root);
    auto* grandchild = new QWidget(early);
    auto* late = new QWidget(&root);
    auto& manager = LayoutTagManager::shared();
    manager.addTag(LayoutTag::c1(), grandchild);
    manager.addTag(LayoutTag::c1(), late);
    // Tagging late twice records it twice, so views() below returns it twice.
    manager.addTag(LayoutTag::c1(), late);
    // late, one level down, is found before grandchild, two levels down, even though early comes
    // before late.
    EXPECT_EQ(manager.view(&root, LayoutTag::c1().get()), late);
    EXPECT_EQ(manager.views(&root, LayoutTag::c1().get()), (std::vector<QWidget*>{late, late, grandchild}));
    const auto [found] = LayoutTagManager::requiredViews(&root, LayoutTag::c1());
    EXPECT_EQ(found, late);

    const QWidget* gone = grandchild;
    delete grandchild;
    // Only the address is kept in gone; after the delete the manager no longer has tags for it.
    EXPECT_FALSE(manager.tags(gone).has_value());
}

TEST(LayoutConstraintMaker, MakesConstraintsInCallOrder)
{
    using D = SmartLayoutDirectionsType;
    using A = LayoutAttribute;
    QWidget root;
    auto* subject = new QWidget(&root);
    auto* other = new QWidget(&root);
    const LayoutConstraintList list =
        LayoutConstraintMaker::makeConstraints(subject, [&](LayoutConstraintMaker& m) {
            m.highPriority(); // nothing to change yet
            m.widthEqual(560).highPriority();
            m.relation(other).width(0.5).fittingSizePriority();
            m.relation(other)
                .smartAlign(D::below, 12)
                .smartAlign(D::baseline, 0)
                .smartAlign(D::lastBaseline, 0);
            m.edges();
        });
    // Nine constraints: the width, the relative width, the three smart alignments and the four
    // edges.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0]->firstAttribute(), A::Width);
    EXPECT_EQ(list[0]->constant(), 560);
    // highPriority is expected to leave the fixed width at 750.
    EXPECT_EQ(list[0]->priority(), 750);
    EXPECT_EQ(list[1]->multiplier(), 0.5);
    EXPECT_EQ(list[1]->priority(), 50);
    EXPECT_EQ(list[2]->firstAttribute(), A::Top);
    EXPECT_EQ(list[2]->secondAttribute(), A::Bottom);
    EXPECT_EQ(list[2]->constant(), 12);
    EXPECT_EQ(list[3]->firstAttribute(), A::FirstBaseline);
    EXPECT_EQ(list[4]->firstAttribute(), A::LastBaseline);
    const A edges[] = {A::Top, A::Bottom, A::Left, A::Right};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[5 + i]->firstAttribute(), edges[i]);
        EXPECT_EQ(list[5 + i]->secondItem(), &root);
        // edges() pins all four sides to root, the subject's parent, at 1000.
        EXPECT_EQ(list[5 + i]->priority(), 1000);
    }
}

} // namespace corvantis
