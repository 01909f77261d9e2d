// "Move range anywhere" and "Remove anywhere" over 100,000 names of mixed scripts (Latin, accented,
// Greek, Hebrew, Arabic, Chinese, emoji sequences, decomposed accents), each action as one step of a
// list the way the compute stage runs it. Prints the seconds of each against a bare loop that cuts the
// same number of code units out of each name with plain string operations, measured in the same run.
#include "actions/ActionContext.h"
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/modern/ModernActions.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNames = 100'000;
constexpr double kTargetSeconds = 0.5;

template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<QString> makeNames()
{
    static const QString stems[] = {
        u"IMG_"_s,
        u"Caf\u00e9_cr\u00e8me_"_s,
        u"\u03a6\u03c9\u03c4\u03bf_"_s,
        u"\u05ea\u05de\u05d5\u05e0\u05d4_"_s,
        u"\u0635\u0648\u0631\u0629_"_s,
        u"\u7167\u7247_"_s,
        u"trip \U0001F1E9\U0001F1EA \U0001F468\u200D\U0001F469\u200D\U0001F467_"_s,
        u"Re\u0301sume\u0301_"_s,
    };
    static const QString extensions[] = {u".jpg"_s, u".pdf"_s, u".tar.gz"_s, QString()};
    std::vector<QString> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i)
        names.push_back(stems[i % 8] + QString::number(i).rightJustified(6, u'0') + extensions[(i / 8) % 4]);
    return names;
}

double runStep(ActionList& registry, const QString& actionName, const QVariantMap& parameters,
               const std::vector<QString>& originals, qsizetype& changed)
{
    CompositeActionBackend backend(registry);
    const FlatParameterListReport report = backend.initializeBackendWithFlatParameterList(
        FlatParameterList::make({FlatParameterListStep{actionName, parameters}}, 0));
    if (!report.allStepsRead() || backend.count() != 1) {
        std::fprintf(stderr, "range actions: the list for %s did not load\n", qPrintable(actionName));
        return -1;
    }
    Action& action = *backend.actionAtIndex(0);
    InputContext input;
    OutputContext output;
    changed = 0;
    return secondsFor([&] {
        for (std::size_t i = 0; i < originals.size(); ++i) {
            input.inputPath = originals[i];
            input.currentName = originals[i];
            input.rank = qint64(i) + 1;
            output.clear();
            action.executeWithInputContext(input, output);
            changed += output.newName != originals[i] ? 1 : 0;
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    ActionList& registry = ActionList::sharedActionList();
    registerModernActions(registry);
    const std::vector<QString> names = makeNames();

    // Bare loop: cut four code units after the first and put them in front, plain string operations.
    qsizetype bareChanged = 0;
    const double baseline = secondsFor([&] {
        for (const QString& name : names) {
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString stem = dot < 0 ? name : name.left(dot);
            const QString moved = stem.mid(1, 4);
            const QString result = moved + stem.left(1) + stem.mid(5) + (dot < 0 ? QString() : name.mid(dot));
            bareChanged += result != name ? 1 : 0;
        }
    });

    // Everything from the last "_" on moves to the front of the name before its extension.
    const QVariantMap move{{u"fromMode"_s, qint64(1)},       {u"fromSearchTerm"_s, u"_"_s},
                           {u"fromWhichOccurence"_s, qint64(6)}, {u"toMode"_s, qint64(3)},
                           {u"moveToPositionNumber"_s, qint64(0)}, {u"fragmentSelection"_s, qint64(1)}};
    // Characters 2 to 5 of the name before its extension go.
    const QVariantMap remove{{u"fromPosition"_s, qint64(2)}, {u"toPositionNumber"_s, qint64(5)},
                             {u"fragmentSelection"_s, qint64(1)}};
    qsizetype moved = 0;
    qsizetype removed = 0;
    const double moving = runStep(registry, u"Move range anywhere"_s, move, names, moved);
    const double removing = runStep(registry, u"Remove anywhere"_s, remove, names, removed);

    std::printf("names: %d of mixed scripts\n", kNames);
    std::printf("bare cut-and-join loop:    %.3f s (%lld changed)\n", baseline, static_cast<long long>(bareChanged));
    std::printf("Move range anywhere:       %.3f s (%lld changed), %.1f x bare, %.2f us per name\n", moving,
                static_cast<long long>(moved), moving / baseline, moving * 1e6 / kNames);
    std::printf("Remove anywhere:           %.3f s (%lld changed), %.1f x bare, %.2f us per name\n", removing,
                static_cast<long long>(removed), removing / baseline, removing * 1e6 / kNames);
    const bool within = moving >= 0 && removing >= 0 && moving <= kTargetSeconds && removing <= kTargetSeconds;
    std::printf("target: each within %.1f s: %s\n", kTargetSeconds, within ? "yes" : "NO");
    return within ? 0 : 1;
}
