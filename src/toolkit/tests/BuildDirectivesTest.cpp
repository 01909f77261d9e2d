/*
 * Builds widget trees from directives and checks the build and its phases. `buildAssembly` builds
 * depth first: `onBuild` runs before a wall's children exist, and `configure` blocks see their
 * parent already set. The returned assembly finds views by tag. `finalize` activates every
 * binding, and on its first run also puts fragment rows into their stack; `unbindAll` then undoes
 * the bindings that can be undone. Two small helpers supply leaves: a label whose binding counts
 * activations and unbinds, and a label with no binding. Other tests cover tag copies, trace order,
 * scroll views, fatal misuse and captured references.
 */
#include "toolkit/BuildDirectives.h"
#include "toolkit/ViewCaptures.h"

#include "support/LogCapture.h"
#include "toolkit/commons/StraightVariable.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace bd = BuildDirectivesNamespace;

namespace {

// A bound leaf: a label whose binding counts what happens to it.
struct CountingBinding : Binding, Unbindable {
    // Points at the test's counters, so every copy of the binding adds to the same totals.
    int* activations;
    int* unbinds;
    CountingBinding(int* a, int* u)
        : activations(a)
        , unbinds(u)
    {
    }
    Binding& activate() override
    {
        ++*activations;
        return *this;
    }
    void unbind() override { ++*unbinds; }
};

TypedDirective<QLabel, CountingBinding> countingLabel(int* activations, int* unbinds)
{
    // Each build makes a new label and a new counting binding; the empty braces give it no
    // children.
    return TypedDirective<QLabel, CountingBinding>(
        makeNode("CountingLabel", false,
                 [=] {
                     return std::pair<QWidget*, std::shared_ptr<Binding>>(
                         new QLabel(u"bound"_s), std::make_shared<CountingBinding>(activations, unbinds));
                 },
                 {}));
}

TypedDirective<QLabel, NullBinding> label(const QString& text)
{
    // Returns no binding, so this leaf never appears in `bindingsByView`.
    return TypedDirective<QLabel, NullBinding>(makeNode(
        "Label", false,
        [text] { return std::pair<QWidget*, std::shared_ptr<Binding>>(new QLabel(text), nullptr); }, {}));
}

} // namespace

TEST(BuildDirectives, BuildsDepthFirstWithTagsCodeBlocksAndPhases)
{
    int activations = 0;
    int unbinds = 0;
    QStringList seen;
    ::corvantis::Wall* root = nullptr;
    auto mode = makeVariable(1);
    const auto block = [&] {
        return directives(
            bd::Wall([&] {
                return directives(
                    countingLabel(&activations, &unbinds).tag(LayoutTag::a()).tag(LayoutTag::b()),
                    label(u"child"_s).configure([&](QLabel* l) {
                        // Records 1: the child already sits in the root wall when `configure`
                        // runs.
                        seen << u"child in wall: %1"_s.arg(l->parentWidget() == root);
                    }),
                    bd::FragmentStackView([&] {
                        return directives(bd::FragmentWall([] { return directives(); }).tag(LayoutTag::one()),
                                          bd::DynamicFragmentWall<int>::hiddenWhenEqualTo(mode, 1, [] {
                                              return directives();
                                          }).tag(LayoutTag::two()));
                    }).edgeInsets(8, 0));
            }).onBuild([&](::corvantis::Wall* wall) {
                root = wall;
                // Counts 0, because `onBuild` runs before the wall's children are built.
                seen << u"wall children: %1"_s.arg(subviews(wall).size());
            }));
    };
    std::unique_ptr<Assembly> assembly = buildAssembly(evaluateBuilderClosure(block));
    ASSERT_TRUE(root);
    EXPECT_EQ(assembly->rootView(), root);
    EXPECT_EQ(seen, QStringList({u"wall children: 0"_s, u"child in wall: 1"_s}));

    QWidget* bound = (*assembly)[LayoutTag::a()];
    // Both tags find the view, and its object name is the last tag applied, b.
    EXPECT_EQ(bound->objectName(), u"b"_s);
    EXPECT_EQ(assembly->bindingsByTag().count(u"a"_s), 1u);
    // Two views have bindings, the counting label and the dynamic row.
    EXPECT_EQ(assembly->bindingsByView().size(), 2u); // the counting label and the dynamic row

    auto* one = (*assembly)[LayoutTag::one()];
    auto* fragments = qobject_cast<::corvantis::FragmentStackView*>(one->parentWidget());
    ASSERT_TRUE(fragments);
    EXPECT_EQ(fragments->edgeInsets().top(), 8);
    EXPECT_TRUE(fragments->arrangedSubviews().empty()); // rows join the stack in the prepare phase

    assembly->finalize();
    ASSERT_EQ(fragments->arrangedSubviews().size(), 2u);
    EXPECT_EQ(fragments->arrangedSubviews()[0], one);
    // The mode is 1, the value that hides the row, so it is not visible; 2 makes it visible again,
    // detached only when needed.
    EXPECT_EQ(fragments->visibilityPriority((*assembly)[LayoutTag::two()]),
              ::corvantis::FragmentStackView::visibilityNotVisible);
    mode->setValue(2);
    EXPECT_EQ(fragments->visibilityPriority((*assembly)[LayoutTag::two()]),
              ::corvantis::FragmentStackView::visibilityDetachOnlyIfNecessary);
    // The first `finalize` activated the counting binding once.
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(assembly->unbindables().size(), 1u); // the row binding cannot be undone

    // A second finalize runs no code block again but activates every binding again.
    assembly->finalize();
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(fragments->arrangedSubviews().size(), 2u);
    assembly->unbindAll();
    // After two finalizes, unbinding reaches the counting binding twice.
    EXPECT_EQ(unbinds, 2);
    // The assembly does not delete the root, so the test does.
    delete root;
}

TEST(BuildDirectives, ModifiersReturnChangedCopies)
{
    const auto plain = label(u"x"_s);
    const auto twice = plain.tag(LayoutTag::a()).tag(LayoutTag::c());
    // `tag` returns a changed copy, leaving the original untagged.
    EXPECT_TRUE(plain.node().tags.empty());
    EXPECT_EQ(twice.node().tags.size(), 2u);
}

TEST(BuildDirectives, TraceLinesAndEmptyContainers)
{
    test::LogCapture log;
    std::unique_ptr<Assembly> empty = buildAssembly({});
    EXPECT_TRUE(empty->views().empty());
    // An empty assembly must still go through `prepare` and `finalize`.
    empty->prepare().finalize();

    std::unique_ptr<Assembly> assembly = buildAssembly(directives(bd::Wall([] { return directives(); })));
    const QStringList lines = log.lines();
    const auto at = [&](const QString& line) { return lines.indexOf(line); };
    // Trace lines come in build order: start, container, children, node end, build end.
    EXPECT_LT(at(u"[BuildDirective] build [start]"_s), at(u"trying to build container"_s));
    EXPECT_LT(at(u"child directives"_s), at(u"buildnode [end]"_s));
    EXPECT_LT(at(u"buildnode [end]"_s), lines.lastIndexOf(u"[BuildDirective] build [end]"_s));
    delete assembly->rootView();
}

TEST(BuildDirectives, ScrollViewsTakeClipViewsAndDocuments)
{
    std::unique_ptr<Assembly> assembly = buildAssembly(directives(bd::ScrollView([] {
        return directives(bd::ClipView(
            [] { return directives(bd::Wall([] { return directives(); }).tag(LayoutTag::inner())); }));
    })));
    auto* scrollArea = qobject_cast<QScrollArea*>(assembly->rootView());
    ASSERT_TRUE(scrollArea);
    // The scroll area's viewport is the clip view, and its document is the wall inside it.
    EXPECT_TRUE(qobject_cast<FlippedClipView*>(scrollArea->viewport()));
    EXPECT_EQ(scrollArea->widget(), (*assembly)[LayoutTag::inner()]);
    delete scrollArea;
}

TEST(BuildDirectivesDeathTest, ProgrammingErrorsNameTheProblem)
{
    // Runs each death statement in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto assembly = buildAssembly(directives(bd::Wall([] { return directives(); })));
            (void)(*assembly)[LayoutTag::h1()];
        },
        "assembly subscript can't find tag: h1");
    // A scroll view whose first child is not a clip view ends the build.
    EXPECT_DEATH(
        {
            auto assembly = buildAssembly(
                directives(bd::ScrollView([] { return directives(bd::Wall([] { return directives(); })); })));
        },
        "ScrollView Directive needs to have ClipView Directive as first child");
}

TEST(ViewCaptures, ReferencesResolveWhenApplied)
{
    auto captures = std::make_shared<ViewCaptures>();
    // Taken before anything is captured; it resolves only when applied to a root.
    const LayoutDirective reference = captures->reference(u"field"_s);
    std::unique_ptr<Assembly> assembly = buildAssembly(directives(bd::Wall([&] {
        return directives(label(u"first"_s).capture(captures, u"field"_s),
                          label(u"second"_s).capture(captures, u"field"_s));
    })));
    QWidget* root = assembly->rootView();
    // Two captures under one key: the later one, "second", wins.
    EXPECT_EQ(qobject_cast<QLabel*>(reference.subjectView(root))->text(), u"second"_s);
    EXPECT_EQ(reference.targetView(root), root);
    // The message's parentheses are escaped because death tests match it as a regular expression.
    EXPECT_DEATH((void)captures->reference(u"missing"_s).subjectView(root),
                 "View not captured for key 'missing'. Make sure you called .capture\\(V.missing\\)");
    delete root;
}

} // namespace corvantis
