// The newer text actions over many names in memory, each against a bare loop measured in the same run:
// "Reg Ex Replacement" over 100,000 names, the lexical case conversion over 100,000 names of three
// words, and a pattern that backtracks without end over 1,000 names, after which the same action must
// still rename a name at once.
#include "actions/ActionContext.h"
#include "actions/modern/EnglishTagger.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"

#include "BenchNames.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvantis;
using corvantis::bench::makeNames;
using corvantis::bench::secondsFor;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNames = 100'000;
constexpr int kSlowNames = 1'000;

std::vector<QString> makeThreeWordNames()
{
    static const QString words[] = {u"the"_s,   u"quick"_s, u"brown"_s,  u"fox"_s,    u"jumps"_s, u"over"_s,
                                    u"lazy"_s,  u"dog"_s,   u"summer"_s, u"beach"_s,  u"party"_s, u"in"_s,
                                    u"paris"_s, u"old"_s,   u"family"_s, u"photos"_s, u"i"_s,     u"said"_s};
    constexpr int count = int(std::size(words));
    std::vector<QString> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i)
        names.push_back(words[i % count] + u' ' + words[(i / count) % count] + u' ' +
                        words[(i / 7 + 3) % count] + u".jpg"_s);
    return names;
}

double runAll(Action& action, const std::vector<QString>& names, int& changed)
{
    changed = 0;
    InputContext input;
    OutputContext output;
    return secondsFor([&] {
        for (const QString& name : names) {
            input.currentName = name;
            input.inputPath = name;
            output.clear();
            action.executeWithInputContext(input, output);
            changed += output.newName != name;
        }
    });
}

void report(const char* label, double seconds, double bare, double target, int changed)
{
    std::printf("%-44s %8.3f s (bare loop %.3f s, ratio %.1f), %d names changed, target %.1f s: %s\n", label,
                seconds, bare, bare > 0 ? seconds / bare : 0.0, changed, target,
                seconds <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool allMet = true;

    // Reg Ex Replacement: the digits of every name in brackets.
    const std::vector<QString> names = makeNames(kNames);
    auto replacement = createAction<ModernRegExReplacementAction>();
    replacement->setParameterList({{u"searchPattern"_s, uR"((\d+))"_s},
                                   {u"replacementTerm"_s, u"[$1]"_s},
                                   {u"fragmentSelection"_s, qint64(1)}});
    int changed = 0;
    const double bareReplace = secondsFor([&] {
        for (const QString& name : names) {
            QString copy = name;
            copy.replace(u"0"_s, u"[0]"_s);
            changed += copy != name;
        }
    });
    const double regex = runAll(*replacement, names, changed);
    report("Reg Ex Replacement, 100,000 names", regex, bareReplace, 0.5, changed);
    allMet = allMet && regex <= 0.5;

    // Lexical case conversion with every mode at its default; the tagger is read before timing.
    double load = secondsFor([] { (void)EnglishTagger::shared(); });
    if (!EnglishTagger::shared()) {
        std::printf("English word classes unavailable: %s\n",
                    EnglishTagger::shared().error().describe().toStdString().c_str());
        return 1;
    }
    std::printf("English word classes read in %.3f s\n", load);
    const std::vector<QString> threeWords = makeThreeWordNames();
    auto lexical = createAction<LexicalCaseConversionAction>();
    lexical->setParameterList({{u"active"_s, true}});
    const double bareCase = secondsFor([&] {
        changed = 0;
        for (const QString& name : threeWords)
            changed += name.toUpper() != name;
    });
    const double lexicalSeconds = runAll(*lexical, threeWords, changed);
    report("Lexical case conversion, 100,000 names", lexicalSeconds, bareCase, 2.0, changed);
    allMet = allMet && lexicalSeconds <= 2.0;

    // A pattern that backtracks without end: every name stops at the time limit, the next one works.
    const std::vector<QString> slowNames(kSlowNames, QString(40, u'a') + u"!.txt"_s);
    replacement->setParameterList({{u"searchPattern"_s, u"(a+)+$"_s},
                                   {u"replacementTerm"_s, u"x"_s},
                                   {u"fragmentSelection"_s, qint64(1)}});
    int problems = 0;
    const double slow = secondsFor([&] {
        InputContext input;
        OutputContext output;
        for (const QString& name : slowNames) {
            input.currentName = name;
            output.clear();
            replacement->executeWithInputContext(input, output);
            problems += !output.problem.isEmpty();
        }
    });
    InputContext input;
    input.currentName = u"baa.txt"_s;
    OutputContext output;
    const double next = secondsFor([&] { replacement->executeWithInputContext(input, output); });
    // The limit of one match measured on one name of its own.
    const double one = secondsFor([&] {
        InputContext single;
        single.currentName = slowNames.front();
        OutputContext singleOutput;
        replacement->executeWithInputContext(single, singleOutput);
    });
    std::printf("%-44s %8.3f s for %d names, %d stopped with a problem; one stop %.4f s, budget %.3f s: %s\n",
                "Catastrophic pattern, 1,000 names", slow, kSlowNames, problems, one, one * 1.5 * kSlowNames,
                slow <= one * 1.5 * kSlowNames ? "met" : "MISSED");
    std::printf("%-44s %8.6f s, new name \"%s\"\n", "Next name after it", next,
                output.newName.toStdString().c_str());
    allMet = allMet && problems == kSlowNames && output.newName == u"bx.txt"_s;
    return allMet ? 0 : 1;
}
