// The command window's ranking as typing drives it: every action of the registry ranked for each of
// 1,000 typed prefixes (1 to 12 characters of titles, synonyms and stray letters), one full update of
// the list per prefix. Prints the best of three runs against the target of 0.2 s for all 1,000, and
// against a bare loop measured in the same run (lower-case each title and look for the prefix with
// QString::contains, no grapheme or canonical-equivalence work). Also the first opening (the items
// built from the registry and their compared forms made), and the same typing with the diagnostic
// lines formatted and dropped.
#include "commandwindow/BrennicMatchingItemList.h"
#include "commandwindow/RankingTrace.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernTextActions.h"
#include "processing/ProcessingActions.h"
#include "toolkit/commons/StringHelpers.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPrefixes = 1000;
constexpr double kTargetSeconds = 0.2;

template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F> double bestOfThree(F&& work)
{
    double best = secondsFor(work);
    for (int round = 1; round < 3; ++round)
        best = std::min(best, secondsFor(work));
    return best;
}

QStringList typedPrefixes(const BrennicMatchingItemList& list)
{
    QStringList words;
    for (const MatchingItemPtr& item : list.allMatchingOptionsAsMatchingItems()) {
        words.append(item->title());
        words.append(item->eStrings());
    }
    words.append({u"xqz"_s, u"ad fr zz"_s, u"cafe\u0301 date"_s, u"REMOVE vowels"_s, u"   "_s});
    std::mt19937 random(7);
    QStringList prefixes;
    prefixes.reserve(kPrefixes);
    while (prefixes.size() < kPrefixes) {
        const QString& word = words.at(qsizetype(random() % std::uint32_t(words.size())));
        if (word.isEmpty())
            continue;
        const qsizetype length =
            1 + qsizetype(random() % std::uint32_t(std::min<qsizetype>(12, word.size())));
        prefixes.append(word.left(length));
    }
    return prefixes;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    rankingtrace::setSink({});
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    registerModernActions(registry);
    registerModernTextActions(registry);

    const auto list = std::make_shared<BrennicMatchingItemList>(nullptr);
    const double opening = bestOfThree([&] {
        list->prepareMatchingItems();
        list->prepareEvaluators();
        list->resetSearch();
    });
    const QStringList prefixes = typedPrefixes(*list);

    std::size_t matches = 0;
    const double typing = bestOfThree([&] {
        matches = 0;
        for (const QString& prefix : prefixes) {
            list->clearSearchString();
            list->appendToSearchString(prefix);
            matches += list->matchingItems().size();
        }
    });

    std::size_t bareMatches = 0;
    const double bare = bestOfThree([&] {
        bareMatches = 0;
        for (const QString& prefix : prefixes) {
            const QString term = prefix.toLower();
            for (const MatchingItemPtr& item : list->allMatchingOptionsAsMatchingItems())
                bareMatches += item->title().toLower().contains(term) ? 1 : 0;
        }
    });

    std::size_t traceLines = 0;
    rankingtrace::setSink([&](const QString&) { ++traceLines; });
    const double traced = bestOfThree([&] {
        for (const QString& prefix : prefixes) {
            list->clearSearchString();
            list->appendToSearchString(prefix);
        }
    });
    rankingtrace::setSink({});

    const std::size_t items = list->allMatchingOptionsAsMatchingItems().size();
    std::printf("command window ranking: %zu actions, %d typed prefixes\n", items, kPrefixes);
    std::printf("  first opening (items and compared forms):  %8.2f ms\n", opening * 1e3);
    std::printf(
        "  ranking all prefixes:                      %8.2f ms  (%.1f us per keystroke, %zu matches)\n",
        typing * 1e3, typing * 1e6 / kPrefixes, matches);
    std::printf("  target for all prefixes:                   %8.2f ms  -> %.1f%% of the target used\n",
                kTargetSeconds * 1e3, 100.0 * typing / kTargetSeconds);
    std::printf("  bare lower-case contains loop (baseline):  %8.2f ms  -> ranking is %.1fx the baseline\n",
                bare * 1e3, typing / bare);
    std::printf("  ranking with trace lines formatted:        %8.2f ms  (%zu lines per run)\n", traced * 1e3,
                traceLines / 3);
    return typing <= kTargetSeconds ? 0 : 1;
}
