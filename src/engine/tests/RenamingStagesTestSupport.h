#pragma once

// The host and the fixture that the tests of the renaming stages share.

#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "core/CaseFolding.h"
#include "core/VolumeCaseSensitivity.h"
#include "engine/tests/RenameTestSupport.h"
#include "engine/tests/StagesTestSupport.h"
#include "platform/Folders.h"
#include "platform/WorkerThreads.h"
#include "support/FuseFatVolume.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvantis::test {

using namespace Qt::StringLiterals;

using Contents = QMap<QString, QByteArray>;

// A host whose answers the test chooses; it notes every request ("rename <old name>", "swap <old
// name>", "cycle <folder>", "problem <title>", "itunes", "iphoto").
class ScriptedHost : public EngineHost {
public:
    explicit ScriptedHost(StoreStack* stack)
        : m_stack(stack)
    {
    }
    StoreStack* storeStack() override { return m_stack; }
    EngineSnapshot takeSnapshot() override { return {}; }
    ConfirmationChoice confirmRename(const QVariantMap& info) override
    {
        return ask(u"rename "_s + info.value(u"oldName"_s).toString());
    }
    ConfirmationChoice confirmSwap(const QVariantMap& info) override
    {
        return ask(u"swap "_s + info.value(u"oldName"_s).toString());
    }
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override
    {
        return ask(u"cycle "_s + info.value(u"fullPath"_s).toString().section(u'/', -1));
    }
    ConfirmationChoice reportProblem(const QVariantMap& info) override
    {
        messages.append(info.value(u"message"_s).toString());
        return ask(u"problem "_s + info.value(u"title"_s).toString());
    }
    void itemsRenamed(const QList<RenamedItem>& items, quint64) override
    {
        for (const RenamedItem& item : items)
            renamed.append(QString::fromUtf8(item.oldName + "->" + item.newName));
    }
    ConfirmationChoice showITunesWarning() override { return ask(u"itunes"_s); }
    ConfirmationChoice showIPhotoWarning() override { return ask(u"iphoto"_s); }

    std::function<ConfirmationChoice(const QString& request)> answer;
    QStringList requests;
    QStringList messages;
    // "old->new" for every item the host was told of, in the order told.
    QStringList renamed;

private:
    ConfirmationChoice ask(const QString& request)
    {
        requests.append(request);
        return remember(answer ? answer(request) : ConfirmationChoice::ThisOne);
    }

    StoreStack* m_stack;
};

class RenamingStagesTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        settings.setValue(u"processSubfolders"_s, 1);
    }
    void TearDown() override
    {
        VolumeCaseSensitivity::setForcedAnswerForTesting(std::nullopt);
        StagesTest::TearDown();
    }

    // Makes the files (relative path -> contents), adds `added` to the list and reads it.
    void readTree(const Contents& files, const QStringList& added)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            tree.fileWithContents(it.key(), it.value());
        for (const QString& relative : added)
            add(tree.path(relative));
        ReadItemsIntoDatabaseStage reader;
        ASSERT_TRUE(run(reader));
    }

    // Gives items new names, as the name computation would (relative path -> final name); an empty
    // name keeps the current one.
    void rename(const QMap<QString, QString>& finalNames)
    {
        auto context = store.newContext();
        for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
            auto node = nodeAt(*context, it.key());
            ASSERT_TRUE(node) << it.key().toStdString();
            node->setFinalName(it.value().isEmpty() ? node->name() : it.value());
            node->setDiff(!it.value().isEmpty());
        }
        expectOk(context->save());
    }

    std::shared_ptr<Node> nodeAt(StoreContext& context, const QString& relative) const
    {
        auto found = valueOf(context.fetch<Node>(
            FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, tree.path(relative)))));
        return found.empty() ? nullptr : found.front();
    }

    // The rename order, then the renames, as the renaming pipeline runs them.
    void renameOnDisk(PerformRenameStage& stage)
    {
        PrepareForRenamingStage prepare;
        prepare.setEngine(&engine);
        ASSERT_TRUE(run(prepare));
        stage.setEngine(&engine);
        ASSERT_TRUE(run(stage));
    }
    void renameOnDisk()
    {
        PerformRenameStage stage;
        renameOnDisk(stage);
    }

    Contents contents() const { return treeContents(tree.root()); }

    quint64 renamedCount() const
    {
        auto reader = store.newContext();
        return RenameEngine::numberOfActuallyRenamedFiles(*reader);
    }

    ScriptedHost host{store.stack.get()};
    RenameEngine engine{host};
};

} // namespace corvantis::test
