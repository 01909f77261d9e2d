#include "actions/FlatParameterList.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/SortNumberBasedAction.h"
#include "engine/AddFileSortingDataStage.h"
#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/ProgressInfo.h"
#include "core/QVStringUtilities.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/tests/StagesTestSupport.h"
#include "processing/ProcessingActions.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// Appends "-<rank>" to the name; sorts by name, per folder unless "global" is set.
class RankAction : public BaseAction {
public:
    QString actionName() const override { return u"Test rank"_s; }
    bool requiresSorting() override { return true; }
    bool shouldUseGlobalSorting() override { return getParamInt(u"global"_s, 0) != 0; }
    int getSortingMode() override { return getParamInt(u"mode"_s, 0); }
    QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                InputContext& input) override
    {
        return fragment + u'-' + QString::number(input.rank);
    }
};

// "colon": appends ":z"; otherwise the name as it came (which the classic actions compose). Notes
// every name it sees.
class TransformAction : public BaseAction {
public:
    static inline QStringList seen;
    static inline std::mutex mutex;
    QString actionName() const override { return u"Test transform"_s; }
    QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                InputContext& input) override
    {
        {
            const std::lock_guard lock(mutex);
            seen.append(input.currentName);
        }
        if (getParamString(u"mode"_s) == u"colon")
            return fragment + u":z"_s;
        if (getParamString(u"mode"_s) == u"half")
            return QChar(0xD83D) + fragment; // the first half of an emoji
        return fragment;
    }
};

// Passes the names holding "keep" (or the text "holding"); leaves names unchanged. Counts the names it
// filtered and notes the threads it ran on.
class KeepFilter : public BaseAction {
public:
    static inline std::atomic<int> filtered = 0;
    static inline std::mutex mutex;
    static inline std::set<std::thread::id> threads;
    QString actionName() const override { return u"Test filter"_s; }
    bool isFilter() const override { return true; }
    QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                InputContext& input) override
    {
        ++filtered;
        {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        const QString holding = getParamString(u"holding"_s);
        if (input.fileMo)
            input.fileMo->setPassedFilter(fragment.contains(holding.isEmpty() ? u"keep"_s : holding));
        return fragment;
    }
};

// Appends "-<rank>" without asking for an order; a name holding "7" comes back broken, a problem the
// stage reports, and the record of rank "throwAt" makes it throw. Notes the threads it ran on.
class NumberedAction : public BaseAction {
public:
    static inline std::mutex mutex;
    static inline std::set<std::thread::id> threads;
    QString actionName() const override { return u"Test numbered"_s; }
    QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                InputContext& input) override
    {
        {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        if (getParamInt(u"throwAt"_s, -1) == input.rank)
            ProcessingException::raise(u"step failed"_s);
        if (fragment.contains(u'7'))
            return QChar(0xD83D) + fragment;
        return fragment + u'-' + QString::number(input.rank);
    }
};

// The numbered list, noting the threads it ran on.
class ThreadNotingNumbers : public ProduceNumberedListAction {
public:
    static inline std::mutex mutex;
    static inline std::set<std::thread::id> threads;
    QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                InputContext& input) override
    {
        {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        return ProduceNumberedListAction::processNameWithPathWithInputContext(fragment, path, input);
    }
};

// Loads the file's record and appends "+" when the record says it passed the filter, "-" otherwise.
class ReadsVerdict : public BaseAction {
public:
    QString actionName() const override { return u"Test reads verdict"_s; }
    QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                InputContext& input) override
    {
        FileMO* record = input.file();
        return fragment + (record && record->passedFilter() ? u'+' : u'-');
    }
};

template <class T> ActionList::Factory factory()
{
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

class ProvisionalNamesTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        registerClassicActions(registry);
        registry.registerActionFactory(u"Test rank"_s, factory<RankAction>());
        registry.registerActionFactory(u"Test transform"_s, factory<TransformAction>());
        registry.registerActionFactory(u"Test filter"_s, factory<KeepFilter>());
        registry.registerActionFactory(u"Test numbered"_s, factory<NumberedAction>());
        registry.registerActionFactory(u"Test numbers"_s, factory<ThreadNotingNumbers>());
        NumberedAction::threads.clear();
        ThreadNotingNumbers::threads.clear();
        TransformAction::seen.clear();
        KeepFilter::filtered = 0;
        KeepFilter::threads.clear();
        settings.setValue(u"processSubfolders"_s, 1);
    }

    void steps(const std::vector<FlatParameterListStep>& list)
    {
        flatList = FlatParameterList::make(list, 0);
    }

    bool compute(size_t threads = ComputeProvisionalNamesStage::kMaximumThreads)
    {
        ComputeProvisionalNamesStage stage(&registry);
        stage.setProgressInfo(&progress);
        stage.setThreadLimit(threads);
        return run(stage);
    }

    std::shared_ptr<FileMO> file(const QString& path)
    {
        auto found =
            valueOf(worker->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, path))));
        return found.empty() ? nullptr : found.front();
    }

    QString finalName(const QString& relative) { return records().value(tree.path(relative)).finalName; }

    ActionList registry;
    ProgressInfo progress;
};

TEST_F(ProvisionalNamesTest, StepsChainEachStartingFromTheNameTheOneBeforeGave)
{
    readItems({tree.file(u"x.txt"_s)});
    steps({{u"Add to end"_s, {{u"string"_s, u"_a"_s}}}, {u"Add to front"_s, {{u"string"_s, u"b_"_s}}}});
    ASSERT_TRUE(compute());

    auto record = file(tree.path(u"x.txt"_s));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->finalName(), u"b_x_a.txt"_s);
    EXPECT_TRUE(record->diff());
    EXPECT_EQ(record->changeScriptSequence(), QByteArray("[0,1]"));
    const QVariantList source =
        QVStringUtilities::decodeJSON(record->sourceNameChangeScript()).value_or(QVariant()).toList();
    ASSERT_EQ(source.size(), 2);
    EXPECT_EQ(source[0].toList().value(0).toMap().value(u"name"_s), u"x.txt"_s);
    EXPECT_EQ(source[1].toList().value(0).toMap().value(u"name"_s), u"x_a.txt"_s);
    const QVariantList result =
        QVStringUtilities::decodeJSON(record->resultNameChangeScript()).value_or(QVariant()).toList();
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[1].toList().value(0).toMap().value(u"name"_s), u"b_x_a.txt"_s);
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), 1u);

    // A later run starts again from the current name, with fresh scripts.
    steps({{u"Add to end"_s, {{u"string"_s, u"_c"_s}}}});
    ASSERT_TRUE(compute());
    record = file(tree.path(u"x.txt"_s));
    EXPECT_EQ(record->finalName(), u"x_c.txt"_s);
    EXPECT_EQ(record->changeScriptSequence(), QByteArray("[0]"));
}

// Steps that need no order run as one pass that saves once; steps that do keep passes of their own.
// Ranks and names come out as if every step had its own pass.
TEST_F(ProvisionalNamesTest, StepsWithoutOrderShareOnePass)
{
    readItems({tree.file(u"b.txt"_s), tree.file(u"a.txt"_s)});
    std::vector<FlatParameterListStep> list(40, {u"Add to end"_s, {{u"string"_s, u"+"_s}}});
    list.push_back({u"Test rank"_s, {{u"global"_s, 1}}});
    list.push_back({u"Add to end"_s, {{u"active"_s, 0}, {u"string"_s, u"?"_s}}});
    list.push_back({u"Add to front"_s, {{u"string"_s, u"<"_s}}});
    steps(list);
    CountedSaves<ComputeProvisionalNamesStage> stage(&registry);
    stage.setProgressInfo(&progress);
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(stage.saves, 3) << "forty steps, the sorted step, the last step";
    const QString plus(40, u'+');
    EXPECT_EQ(finalName(u"a.txt"_s), u"<a"_s + plus + u"-1.txt"_s);
    EXPECT_EQ(finalName(u"b.txt"_s), u"<b"_s + plus + u"-2.txt"_s);
    auto record = file(tree.path(u"a.txt"_s));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->diff());
    EXPECT_EQ(QVStringUtilities::decodeJSON(record->changeScriptSequence()).value_or(QVariant()).toList().size(),
              42);

    // A run that shows no change scripts makes none.
    keepsChangeScripts = false;
    steps({{u"Add to end"_s, {{u"string"_s, u"_a"_s}}}, {u"Add to end"_s, {{u"string"_s, u"_b"_s}}}});
    ASSERT_TRUE(compute());
    record = file(tree.path(u"a.txt"_s));
    EXPECT_EQ(record->finalName(), u"a_a_b.txt"_s);
    EXPECT_TRUE(record->sourceNameChangeScript().isNull());
    EXPECT_TRUE(record->resultNameChangeScript().isNull());
    EXPECT_TRUE(record->changeScriptSequence().isNull());
}

// With metadata reading on, shooting dates are read for an order that compares them, not for every
// file of every run.
TEST_F(ProvisionalNamesTest, ShootingDatesAreReadOnlyForAnOrderThatComparesThem)
{
    auto metadata = std::make_shared<CountingMetadata>();
    FileMetadataSource::install(metadata);
    readItems({tree.file(u"a.jpg"_s), tree.file(u"b.jpg"_s)});
    steps({{u"Add to end"_s, {{u"string"_s, u"_a"_s}}}});
    AddFileSortingDataStage sorting;
    ASSERT_TRUE(run(sorting));
    ASSERT_TRUE(compute());
    EXPECT_TRUE(metadata->requested.isEmpty()) << metadata->requested.join(u' ').toStdString();

    steps({{u"Test rank"_s, {{u"global"_s, 1}, {u"mode"_s, 8}}}});
    ASSERT_TRUE(compute());
    metadata->requested.sort();
    metadata->requested.removeDuplicates();
    EXPECT_EQ(metadata->requested, (QStringList{tree.path(u"a.jpg"_s), tree.path(u"b.jpg"_s)}));
    auto record = file(tree.path(u"a.jpg"_s));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->exif(), FileMO::kDistantPast);
    FileMetadataSource::install(nullptr);
}

TEST_F(ProvisionalNamesTest, AnEmptyListLeavesEveryNameAsItIs)
{
    readItems({tree.file(u"x.txt"_s)});
    steps({{u"Add to end"_s, {{u"string"_s, u"_a"_s}}}});
    ASSERT_TRUE(compute());

    steps({});
    ASSERT_TRUE(compute());
    auto record = file(tree.path(u"x.txt"_s));
    EXPECT_EQ(record->finalName(), u"x.txt"_s);
    EXPECT_FALSE(record->diff());
    EXPECT_TRUE(record->sourceNameChangeScript().isEmpty());
    EXPECT_TRUE(record->changeScriptSequence().isEmpty());
    EXPECT_EQ(progress.pendingStageText(), u"No renaming action is active..."_s);
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), 0u);
}

// The filter step runs even when switched off; once it ran, later steps only touch what passed.
TEST_F(ProvisionalNamesTest, TheFilterStepAlwaysRuns)
{
    readItems({tree.file(u"keep.txt"_s), tree.file(u"drop.txt"_s)});
    steps({{u"Test filter"_s, {{u"active"_s, 0}}}, {u"Add to end"_s, {{u"string"_s, u"_a"_s}}}});
    ASSERT_TRUE(compute());
    EXPECT_EQ(KeepFilter::filtered.load(), 2);
    EXPECT_EQ(finalName(u"keep.txt"_s), u"keep_a.txt"_s);
    EXPECT_EQ(finalName(u"drop.txt"_s), u"drop.txt"_s);

    steps({{u"Test filter"_s, {{u"active"_s, 0}}},
           {u"Add to end"_s, {{u"active"_s, 0}, {u"string"_s, u"_a"_s}}}});
    ASSERT_TRUE(compute());
    EXPECT_EQ(KeepFilter::filtered.load(), 4);
    EXPECT_EQ(finalName(u"keep.txt"_s), u"keep.txt"_s) << "no renaming step ran: names stay";
}

// The steps behind a filter share its pass; each takes only the records that passed, and a later
// filter judges every record again.
TEST_F(ProvisionalNamesTest, AFilterAndTheStepsBehindItShareOnePass)
{
    readItems({tree.file(u"keep.txt"_s), tree.file(u"drop.txt"_s), tree.file(u"keep2.txt"_s)});
    steps({{u"Test filter"_s, {}},
           {u"Add to end"_s, {{u"string"_s, u"_a"_s}}},
           {u"Add to end"_s, {{u"active"_s, 0}, {u"string"_s, u"?"_s}}},
           {u"Add to front"_s, {{u"string"_s, u"b_"_s}}},
           {u"Test filter"_s, {}},
           {u"Add to end"_s, {{u"string"_s, u"_c"_s}}}});
    CountedSaves<ComputeProvisionalNamesStage> stage(&registry);
    stage.setProgressInfo(&progress);
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(stage.saves, 2) << "one pass per filter";
    EXPECT_EQ(KeepFilter::filtered.load(), 6);
    EXPECT_EQ(finalName(u"keep.txt"_s), u"b_keep_a_c.txt"_s);
    EXPECT_EQ(finalName(u"keep2.txt"_s), u"b_keep2_a_c.txt"_s);
    EXPECT_EQ(finalName(u"drop.txt"_s), u"drop.txt"_s);
    const auto dropped = file(tree.path(u"drop.txt"_s));
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->diff());
    EXPECT_EQ(dropped->changeScriptSequence(), QByteArray("[0,4]"));
    EXPECT_EQ(file(tree.path(u"keep.txt"_s))->changeScriptSequence(), QByteArray("[0,1,3,4,5]"));
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), 2u);
}

TEST_F(ProvisionalNamesTest, FoldersSwitchedOffAreVisitedButNotRenamedAndTakeNoRank)
{
    const QString root = tree.folder(u"d"_s);
    tree.file(u"d/a.txt"_s);
    tree.folder(u"d/b"_s);
    tree.file(u"d/c.txt"_s);
    readItems({root});
    settings.setValue(u"processFolders"_s, 0);
    steps({{u"Test rank"_s, {{u"global"_s, 1}}}});
    ASSERT_TRUE(compute());
    EXPECT_EQ(finalName(u"d/a.txt"_s), u"a-1.txt"_s);
    EXPECT_EQ(finalName(u"d/b"_s), u"b"_s);
    EXPECT_EQ(finalName(u"d/c.txt"_s), u"c-2.txt"_s);
    EXPECT_EQ(finalName(u"d"_s), u"d"_s);
}

// A long list taken by steps that need no order is shared among threads, and comes out as one thread
// leaves it: ranks counted over the whole list in its order (folders switched off take none), every
// record stamped, and the problems reported in the order of the records.
TEST_F(ProvisionalNamesTest, ALongListSharedAmongThreadsComesOutAsOnOneThread)
{
    const QString root = manyFiles(u"many"_s, int(ComputeProvisionalNamesStage::kParallelMinimum) + 900);
    for (int i = 0; i < 40; ++i)
        tree.folder(u"many/sub"_s + QString::number(i));
    readItems({root});
    settings.setValue(u"processFolders"_s, 0);
    steps({{u"Add to end"_s, {{u"string"_s, u"_a"_s}}}, {u"Test numbered"_s, {}}});
    ASSERT_TRUE(compute());
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(NumberedAction::threads.size(), 1u);
    }

    qint64 rank = 0;
    QStringList broken;
    int checked = 0;
    for (const auto& record : valueOf(worker->fetch<FileMO>(FetchRequest(Entity::File)))) {
        SCOPED_TRACE(record->fullPath().toStdString());
        if (record->treatAsFolder()) {
            EXPECT_EQ(record->finalName(), record->name());
            EXPECT_FALSE(record->diff());
            continue;
        }
        ++rank;
        const QString named = record->name() + u"_a"_s;
        if (named.contains(u'7')) {
            broken.append(record->fullPath());
            EXPECT_EQ(record->finalName(), named);
        } else {
            EXPECT_EQ(record->finalName(), named + u'-' + QString::number(rank));
        }
        EXPECT_TRUE(record->diff());
        ++checked;
    }
    EXPECT_EQ(checked, int(ComputeProvisionalNamesStage::kParallelMinimum) + 900);
    EXPECT_EQ(errorPaths(), broken);
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), quint64(checked));

    // A step that throws on a thread ends the stage with its exception, as on the stage's thread.
    steps({{u"Test numbered"_s, {{u"throwAt"_s, 3000}}}});
    try {
        (void)compute();
        ADD_FAILURE() << "the step's exception was lost";
    } catch (const ProcessingException& exception) {
        EXPECT_EQ(exception.reason(), u"step failed"_s);
    }
}

// A long list led by a filter is shared among threads too: every record's verdict, new name, scripts
// and problems come out as on one thread.
TEST_F(ProvisionalNamesTest, ALongListLedByAFilterComesOutAsOnOneThread)
{
    const QString root = manyFiles(u"many"_s, int(ComputeProvisionalNamesStage::kParallelMinimum) + 900);
    readItems({root});
    steps({{u"Test filter"_s, {{u"holding"_s, u"3"_s}}},
           {u"Add to end"_s, {{u"string"_s, u"_a"_s}}},
           {u"Test transform"_s, {{u"mode"_s, u"half"_s}}}});
    const auto outcome = [&] {
        QStringList lines;
        auto reader = store.newContext();
        for (const auto& record : valueOf(reader->fetch<FileMO>(FetchRequest(Entity::File))))
            lines.append(QStringList{record->fullPath(), record->finalName(), QString::number(record->diff()),
                                     QString::number(record->passedFilter()),
                                     QString::fromUtf8(record->changeScriptSequence()),
                                     QString::fromUtf8(record->filterChangeScript()),
                                     QString::fromUtf8(record->resultNameChangeScript())}
                             .join(u'|'));
        return lines;
    };
    ASSERT_TRUE(compute(1));
    EXPECT_EQ(KeepFilter::threads.size(), 1u);
    const QStringList oneThread = outcome();
    const QStringList oneThreadErrors = errorPaths();
    const quint64 oneThreadRenamed = RenameEngine::numberOfFilesThatNeedRenaming(*worker);
    EXPECT_GT(oneThreadErrors.size(), 100);

    KeepFilter::threads.clear();
    ASSERT_TRUE(compute());
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(KeepFilter::threads.size(), 1u);
    }
    EXPECT_EQ(outcome(), oneThread);
    // The second run reports its problems after the first run's.
    EXPECT_EQ(errorPaths().mid(oneThreadErrors.size()), oneThreadErrors);
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), oneThreadRenamed);
}

// The filter's own step with conditions on the name alone decides without loading the records: its
// verdicts are stored, a later step that loads the record sees them, and on threads everything comes
// out as on one thread. Each round filters on another digit, so that no verdict of an earlier round
// can stand in for the round's own.
TEST_F(ProvisionalNamesTest, AFilterOnNamesKeepsItsVerdictsWithoutTheRecords)
{
    registerProcessingActions(registry);
    registry.registerActionFactory(u"Test reads verdict"_s, factory<ReadsVerdict>());
    const int count = int(ComputeProvisionalNamesStage::kParallelMinimum) + 900;
    const QString root = manyFiles(u"many"_s, count);
    readItems({root});
    const auto outcome = [&] {
        QStringList lines;
        auto reader = store.newContext();
        for (const auto& record : valueOf(reader->fetch<FileMO>(FetchRequest(Entity::File))))
            lines.append(QStringList{record->name(), record->finalName(), QString::number(record->passedFilter()),
                                     QString::fromUtf8(record->filterChangeScript())}
                             .join(u'|'));
        return lines;
    };
    const struct {
        QString digit;
        bool loadsRecords; // a step behind the filter loads each record that passed
    } rounds[] = {{u"3"_s, true}, {u"5"_s, false}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(qPrintable(round.digit));
        const QVariantList conditions{QVariantMap{
            {u"selector"_s, u"FileName"_s}, {u"subSelector"_s, u"Contains"_s}, {u"text"_s, round.digit}}};
        std::vector<FlatParameterListStep> list{
            {u"Filter"_s,
             {{u"active"_s, true}, {u"anyOrAll"_s, u"All"_s}, {u"filesFoldersOrBoth"_s, u"Files"_s},
              {u"conditions"_s, conditions}}},
            {u"Add to end"_s, {{u"string"_s, u"_a"_s}}}};
        if (round.loadsRecords)
            list.push_back({u"Test reads verdict"_s, {}});
        steps(list);
        // On threads first: the records hold no verdict of this round yet.
        ASSERT_TRUE(compute());
        const QStringList onThreads = outcome();
        ASSERT_GT(onThreads.size(), count - 10);
        int passed = 0;
        for (const QString& line : onThreads) {
            const QStringList fields = line.split(u'|');
            const bool passes = fields[0].contains(round.digit);
            passed += passes ? 1 : 0;
            const QString renamed = fields[0] + (round.loadsRecords ? u"_a+"_s : u"_a"_s);
            EXPECT_EQ(fields[1], passes ? renamed : fields[0]) << qPrintable(line);
            EXPECT_EQ(fields[2], passes ? u"1"_s : u"0"_s) << qPrintable(line);
        }
        EXPECT_GT(passed, 1000);

        ASSERT_TRUE(compute(1));
        EXPECT_EQ(outcome(), onThreads);
    }
}

// A long list taken by a sorted step whose names follow from the record and its place alone is
// shared among threads as well, across all folders or folder by folder, behind a filter, with side-car
// files left out: names, scripts, ranges, problems, counts and the last progress text come out as on
// one thread. Steps that carry something from file to file (a persistent counter, a number past the
// 64-bit range) keep to one thread and come out the same too.
TEST_F(ProvisionalNamesTest, SortedStepsSharedAmongThreadsComeOutAsOnOneThread)
{
    const QString root = manyFiles(u"many"_s, 3000);
    manyFiles(u"many/a"_s, 3000);
    manyFiles(u"many/b"_s, 2500);
    tree.folder(u"many/empty"_s);
    const QString list = tree.file(u"names.txt"_s);
    {
        QFile names(list);
        ASSERT_TRUE(names.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5000; ++i)
            names.write("L" + QByteArray::number(i) + ".txt\n");
    }
    readItems({root});
    for (const QString& sideCar : {u"many/a/f1"_s, u"many/a/f17"_s, u"many/b/f2"_s, u"many/f1000"_s})
        file(tree.path(sideCar))->setSlaved(true);
    expectOk(worker->save());
    worker->reset();

    const auto outcome = [&] {
        QStringList lines;
        auto reader = store.newContext();
        for (const auto& record : valueOf(reader->fetch<FileMO>(FetchRequest(Entity::File)))) {
            QStringList line{record->fullPath(), record->finalName(), QString::number(record->diff()),
                             QString::fromUtf8(record->changeScriptSequence()),
                             QString::fromUtf8(record->sourceNameChangeScript()),
                             QString::fromUtf8(record->resultNameChangeScript())};
            for (const int range : {NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
                                    NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly})
                line.append(QString::number(record->integerAt(range)));
            lines.append(line.join(u'|'));
        }
        return lines;
    };
    const QString halfPair(QChar(0xD83D));
    const QVariantMap perFolder{{u"sortEachFolderSeparately"_s, 1}};
    struct Case {
        const char* what;
        std::vector<FlatParameterListStep> steps;
        bool folders = true;
        bool files = true;
        bool problems = false;
    };
    const Case cases[] = {
        {"numbered list across all folders", {{u"Test numbers"_s, {}}}},
        {"numbers folder by folder, Z to A, after another step",
         {{u"Add to end"_s, {{u"string"_s, u"_x"_s}}},
          {u"Add number to end"_s,
           {{u"sortEachFolderSeparately"_s, 1}, {u"sortingMode"_s, 1}, {u"padding"_s, 4}, {u"stepValue"_s, 3}}}}},
        {"letters folder by folder behind a filter, folders left alone",
         {{u"Test filter"_s, {{u"holding"_s, u"1"_s}}},
          {u"Add alphabetical sequence to start"_s,
           {{u"sortEachFolderSeparately"_s, 1}, {u"sortingMode"_s, 6}, {u"sortingMode2"_s, 1}}}},
         false},
        {"roman numerals across all folders, files left alone",
         {{u"Insert roman numeral at position"_s, {{u"position"_s, 1}}}},
         true,
         false},
        {"names from a list", {{u"Rename from list"_s, {{u"listFilePath"_s, list}, {u"sortingMode"_s, 0}}}}},
        {"broken names folder by folder behind a filter",
         {{u"Test filter"_s, {{u"holding"_s, u"1"_s}}},
          {u"Produce numbered list"_s, {{u"sortEachFolderSeparately"_s, 1}, {u"prefix"_s, halfPair}}}},
         true,
         true,
         true},
        {"a persistent counter", {{u"Add number to end"_s, {{u"useAutoincrementCounter"_s, 1}}}}},
        {"numbers past the 64-bit range",
         {{u"Add number to end"_s, {{u"startValue"_s, std::numeric_limits<qint64>::max() - 5000}}}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        settings.setValue(u"processFolders"_s, each.folders ? 1 : 0);
        settings.setValue(u"processFiles"_s, each.files ? 1 : 0);
        steps(each.steps);
        // Each run adds its problems to those of the runs before.
        const qsizetype earlierErrors = errorPaths().size();
        ASSERT_TRUE(compute(1));
        const QStringList oneThread = outcome();
        const QStringList oneThreadErrors = errorPaths().mid(earlierErrors);
        const quint64 oneThreadRenamed = RenameEngine::numberOfFilesThatNeedRenaming(*worker);
        const QString oneThreadText = progress.pendingCurrentActionDescription();
        EXPECT_EQ(!oneThreadErrors.isEmpty(), each.problems);

        ThreadNotingNumbers::threads.clear();
        ASSERT_TRUE(compute());
        const QStringList shared = outcome();
        // The first record that differs, not the whole list.
        const auto differ = std::mismatch(shared.begin(), shared.end(), oneThread.begin(), oneThread.end());
        EXPECT_TRUE(differ.first == shared.end() && differ.second == oneThread.end())
            << (differ.first != shared.end() ? differ.first->toStdString() : "(none)") << " against "
            << (differ.second != oneThread.end() ? differ.second->toStdString() : "(none)");
        EXPECT_TRUE(errorPaths().mid(earlierErrors + oneThreadErrors.size()) == oneThreadErrors);
        EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*worker), oneThreadRenamed);
        EXPECT_EQ(progress.pendingCurrentActionDescription(), oneThreadText);
        if (std::thread::hardware_concurrency() > 1 && each.steps.front().actionName == u"Test numbers"_s) {
            EXPECT_GT(ThreadNotingNumbers::threads.size(), 1u);
        }
    }
}

// Folder by folder the rank starts again at 1, and side-car files take no rank.
TEST_F(ProvisionalNamesTest, PerFolderRankRestartsAndLeavesSideCarsOut)
{
    tree.file(u"f1/a.jpg"_s);
    tree.file(u"f1/a.cr2"_s);
    tree.file(u"f1/c.jpg"_s);
    tree.file(u"f2/a.jpg"_s);
    tree.file(u"f2/b.jpg"_s);
    readItems({tree.path(u"f1"_s), tree.path(u"f2"_s)});
    file(tree.path(u"f1/a.cr2"_s))->setSlaved(true);
    expectOk(worker->save());
    worker->reset();

    settings.setValue(u"processFolders"_s, 0);
    steps({{u"Test rank"_s, {}}});
    ASSERT_TRUE(compute());
    EXPECT_EQ(finalName(u"f1/a.jpg"_s), u"a-1.jpg"_s);
    EXPECT_EQ(finalName(u"f1/c.jpg"_s), u"c-2.jpg"_s);
    EXPECT_EQ(finalName(u"f1/a.cr2"_s), u"a.cr2"_s);
    EXPECT_EQ(finalName(u"f2/a.jpg"_s), u"a-1.jpg"_s);
    EXPECT_EQ(finalName(u"f2/b.jpg"_s), u"b-2.jpg"_s);
}

// A step sees a ":" on disk as ":"; what it writes, ":" or "/", is kept as "/" (":" on disk). A
// difference only in Unicode composition is no difference.
TEST_F(ProvisionalNamesTest, DisplayConventionAndCompositionDifferences)
{
    const QString decomposed = u"e\u0301te\u0301.txt"_s;
    readItems({tree.file(u"a:b.txt"_s), tree.file(decomposed)});
    steps({{u"Test transform"_s, {{u"mode"_s, u"colon"_s}, {u"fragmentSelection"_s, 0}}}});
    ASSERT_TRUE(compute());
    EXPECT_TRUE(TransformAction::seen.contains(u"a:b.txt"_s));
    const auto colon = records().value(tree.path(u"a:b.txt"_s));
    EXPECT_EQ(colon.finalName, u"a/b.txt/z"_s);
    EXPECT_TRUE(colon.diff);

    // Within one pass the next step, too, gets the name as the disk would hold it.
    TransformAction::seen.clear();
    steps({{u"Test transform"_s, {{u"mode"_s, u"colon"_s}, {u"fragmentSelection"_s, 0}}},
           {u"Test transform"_s, {{u"mode"_s, u"colon"_s}, {u"fragmentSelection"_s, 0}}}});
    ASSERT_TRUE(compute());
    EXPECT_TRUE(TransformAction::seen.contains(u"a:b.txt:z"_s));
    EXPECT_EQ(finalName(u"a:b.txt"_s), u"a/b.txt/z/z"_s);

    steps({{u"Test transform"_s, {{u"mode"_s, u"same"_s}, {u"fragmentSelection"_s, 0}}}});
    ASSERT_TRUE(compute());
    const auto accented = records().value(tree.path(decomposed));
    EXPECT_EQ(accented.name, decomposed);
    EXPECT_EQ(accented.finalName, composedForm(decomposed)) << "the step works on the composed name";
    EXPECT_FALSE(accented.diff);
}

// The store keeps names as UTF-8: half a surrogate pair must be refused before it turns into a "?".
TEST_F(ProvisionalNamesTest, AStepResultWithBrokenUtf16IsRefusedWithAReason)
{
    readItems({tree.file(u"x.txt"_s)});
    // An earlier run left another new name on the record; the step after the refused one starts
    // from the current name all the same.
    steps({{u"Add to end"_s, {{u"string"_s, u"_z"_s}}}});
    ASSERT_TRUE(compute());
    steps({{u"Test transform"_s, {{u"mode"_s, u"half"_s}}}, {u"Add to end"_s, {{u"string"_s, u"_a"_s}}}});
    ASSERT_TRUE(compute());
    EXPECT_EQ(finalName(u"x.txt"_s), u"x_a.txt"_s);
    const auto errors = valueOf(worker->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError)));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front()->path(), tree.path(u"x.txt"_s));
    EXPECT_TRUE(errors.front()->message().contains(u"broken character"_s))
        << errors.front()->message().toStdString();
}

// After a failed save the reset brings the records back unstamped; the pass must end, not repeat.
TEST_F(ProvisionalNamesTest, AFailedSaveEndsThePass)
{
    tree.file(u"f1/a.jpg"_s);
    tree.file(u"f2/b.jpg"_s);
    readItems({tree.path(u"f1"_s), tree.path(u"f2"_s)});

    const std::vector<FlatParameterListStep> lists[] = {{{u"Test rank"_s, {}}}, {}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        steps(list);
        CountedSaves<ComputeProvisionalNamesStage> stage(&registry);
        stage.failSaves = true;
        EXPECT_TRUE(run(stage, false));
        EXPECT_EQ(stage.saves, 1);
    }
}

} // namespace
