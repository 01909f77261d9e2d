// "Rename from list" with a pair list of 100,000 lines applied to 100,000 names in memory, the list file
// loaded by the action itself (read, checked, parsed, folded for case, indexed) and every name run
// through the action's driver the way the compute stage runs a step. Prints the best of three runs
// against a bare loop measured in the same run (read the file, split it, fill a hash, look every name
// up), and what a linear search of the list per name would cost.
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/RenameFromListAction.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPairs = 100'000;
constexpr double kTargetSeconds = 1.0;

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

QString stemOf(int i)
{
    static const QString stems[] = {u"IMG_"_s, u"holiday photo "_s, u"Café_menu_"_s, u"scan-"_s, u"DSC"_s};
    return stems[i % 5] + QString::number(i).rightJustified(6, u'0');
}

// Current names as they are on disk: upper-case extensions on some, so case folding has work to do.
QString fileNameOf(int i)
{
    return stemOf(i) + (i % 3 == 0 ? u".JPG"_s : u".jpg"_s);
}

QByteArray listText()
{
    QByteArray text;
    text.reserve(kPairs * 48);
    for (int i = 0; i < kPairs; ++i) {
        text += fileNameOf(i).toLower().toUtf8();
        text += '\t';
        text += (u"Trip 2024 "_s + QString::number(i).rightJustified(6, u'0')).toUtf8();
        text += i % 2 == 0 ? "\n" : "\r\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);

    QTemporaryDir folder;
    const QString listPath = folder.filePath(u"names.txt"_s);
    {
        QFile file(listPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(listText()) < 0) {
            std::fprintf(stderr, "namelist: could not write the list file\n");
            return 1;
        }
    }

    // The files in another order than the list, as a sorted batch would visit them.
    std::vector<QString> paths;
    paths.reserve(kPairs);
    for (int i = 0; i < kPairs; ++i)
        paths.push_back(u"/photos/trip/"_s + fileNameOf(i));
    std::shuffle(paths.begin(), paths.end(), std::mt19937(42));

    // Bare loop: read the file, split it into lines and fields, fill a hash, look every name up.
    std::vector<QString> bareNames(paths.size());
    const double baseline = bestOfThree([&] {
        QFile file(listPath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromUtf8(file.readAll());
        QHash<QString, QString> pairs;
        pairs.reserve(kPairs);
        for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(u'\t');
            if (tab > 0)
                pairs.insert(line.left(tab).toString(), line.mid(tab + 1).trimmed().toString());
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const QString name = paths[i].mid(paths[i].lastIndexOf(u'/') + 1);
            const qsizetype dot = name.lastIndexOf(u'.');
            bareNames[i] = pairs.value(name.toLower(), name.left(dot)) + name.mid(dot);
        }
    });

    // The action: a back-end given its parameters (which loads the list), then every name.
    std::vector<QString> newNames(paths.size());
    QString status;
    const double measured = bestOfThree([&] {
        std::unique_ptr<Action> action = registry.newActionBackendForName(u"Rename from list"_s);
        action->setParameterList({{u"listFilePath"_s, listPath}});
        status = action->parameterList().value(u"status"_s).toString();
        InputContext input;
        OutputContext output;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            input.inputPath = paths[i];
            input.currentName = paths[i].mid(paths[i].lastIndexOf(u'/') + 1);
            input.rank = qint64(i) + 1;
            output.clear();
            action->executeWithInputContext(input, output);
            newNames[i] = output.newName;
        }
    });
    const double loadOnly = bestOfThree([&] {
        std::unique_ptr<Action> action = registry.newActionBackendForName(u"Rename from list"_s);
        action->setParameterList({{u"listFilePath"_s, listPath}});
    });

    // A linear search of the list per name, measured on a hundredth of the names and scaled.
    auto loaded = createAction<RenameFromListAction>();
    loaded->setParameterList({{u"listFilePath"_s, listPath}});
    const QStringList& listed = loaded->fileNames();
    const double linear = 100.0 * secondsFor([&] {
                              qsizetype found = 0;
                              for (std::size_t i = 0; i < paths.size(); i += 100) {
                                  const QString key = paths[i].mid(paths[i].lastIndexOf(u'/') + 1).toLower();
                                  found += listed.indexOf(key) >= 0 ? 1 : 0;
                              }
                              if (found == 0)
                                  std::fprintf(stderr, "namelist: the linear search found nothing\n");
                          });

    const bool same = newNames == bareNames;
    std::printf("namelist: %s\n", qPrintable(status));
    std::printf("namelist: %d pairs loaded and applied to %d names: %.3f s (target %.3f s: %s)\n", kPairs,
                kPairs, measured, kTargetSeconds, measured <= kTargetSeconds ? "met" : "missed");
    std::printf("namelist: of which loading the list: %.3f s\n", loadOnly);
    std::printf("namelist: ratio to a bare read-split-hash-look-up loop (%.3f s): %.1fx\n", baseline,
                baseline > 0 ? measured / baseline : 0.0);
    std::printf("namelist: a linear search of the list per name would take about %.1f s\n", linear);
    std::printf("namelist: %s -> %s; names agree with the bare loop: %s\n", qPrintable(paths[0]),
                qPrintable(newNames[0]), same ? "yes" : "no");
    return same ? 0 : 1;
}
