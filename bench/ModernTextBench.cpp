// The newer text actions over many names in memory, each against a bare loop measured in the same run:
// "Reg Ex Replacement" over 100,000 names against a plain QRegularExpression loop doing the same
// replacement, the lexical case conversion over 100,000 names of three words (in a child process of
// its own, reading the word classes included, for its time and peak memory), and a pattern that
// backtracks without end over 1,000 names, after which the same action must still rename a name at once.
#include "actions/ActionContext.h"
#include "actions/modern/EnglishTagger.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"

#include "BenchNames.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The lexical case conversion on its own, as the child process runs it: reading the word classes, then
// every name. Prints the names changed; exit status 0 when the word classes could be read.
int runLexicalOnly()
{
    const std::vector<QString> threeWords = makeThreeWordNames();
    const auto start = std::chrono::steady_clock::now();
    if (!EnglishTagger::shared()) {
        std::printf("English word classes unavailable: %s\n",
                    EnglishTagger::shared().error().describe().toStdString().c_str());
        return 1;
    }
    const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto lexical = createAction<LexicalCaseConversionAction>();
    lexical->setParameterList({{u"active"_s, true}});
    int changed = 0;
    const double convert = runAll(*lexical, threeWords, changed);
    std::printf("%d %.3f %.3f\n", changed, load, convert);
    return 0;
}

struct LexicalRun {
    double seconds = -1;
    long peakKilobytes = 0;
    int changed = 0;
    double load = 0;
    double convert = 0;
};

// This program again with "--lexical-only", its output read back.
LexicalRun runLexicalChild(const char* self)
{
    LexicalRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--lexical-only"), nullptr};
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    QByteArray output;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    if (!spawned || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    if (std::sscanf(output.constData(), "%d %lf %lf", &run.changed, &run.load, &run.convert) != 3)
        run.seconds = -1;
    return run;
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
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--lexical-only") == 0)
        return runLexicalOnly();
    bool allMet = true;

    // Reg Ex Replacement: the digits of every name in brackets.
    const std::vector<QString> names = makeNames(kNames);
    auto replacement = createAction<ModernRegExReplacementAction>();
    replacement->setParameterList({{u"searchPattern"_s, uR"((\d+))"_s},
                                   {u"replacementTerm"_s, u"[$1]"_s},
                                   {u"fragmentSelection"_s, qint64(1)}});
    // The same replacement by hand: the digits of the name before its last "." in brackets.
    int changed = 0;
    const QRegularExpression digits(uR"((\d+))"_s);
    const double bareReplace = secondsFor([&] {
        for (const QString& name : names) {
            const qsizetype dot = name.lastIndexOf(u'.');
            QString stem = dot < 0 ? name : name.left(dot);
            stem.replace(digits, u"[\\1]"_s);
            if (dot >= 0)
                stem += QStringView(name).mid(dot);
            changed += stem != name;
        }
    });
    const int bareChanged = changed;
    const double regex = runAll(*replacement, names, changed);
    report("Reg Ex Replacement, 100,000 names", regex, bareReplace, 0.5, changed);
    allMet = allMet && regex <= 0.5 && changed == bareChanged;

    // Lexical case conversion with every mode at its default, reading the word classes included, in a
    // process of its own; against changing the case of every name.
    const std::vector<QString> threeWords = makeThreeWordNames();
    const double bareCase = secondsFor([&] {
        changed = 0;
        for (const QString& name : threeWords)
            changed += name.toUpper() != name;
    });
    const LexicalRun lexical = runLexicalChild(argv[0]);
    if (lexical.seconds < 0) {
        std::printf("the lexical case conversion failed\n");
        return 1;
    }
    std::printf("English word classes read in %.3f s; the names converted in %.3f s\n", lexical.load,
                lexical.convert);
    report("Lexical case conversion, 100,000 names", lexical.seconds, bareCase, 0.8, lexical.changed);
    std::printf("%-44s %8.1f MB (target 80 MB: %s)\n", "Lexical case conversion, peak memory",
                double(lexical.peakKilobytes) / 1024.0,
                lexical.peakKilobytes <= 80 * 1024 ? "met" : "MISSED");
    allMet = allMet && lexical.seconds <= 0.8 && lexical.peakKilobytes <= 80 * 1024;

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
