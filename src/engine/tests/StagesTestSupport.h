#pragma once

#include "engine/EngineSnapshot.h"
#include "store/FileMetadataSource.h"
#include "store/FileMO.h"
#include "store/ProcessingError.h"
#include "engine/ProcessingStage.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "store/tests/StoreTestSupport.h"
#include "platform/UserDefaults.h"
#include "support/TempTree.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace corvantis::test {

// A store, a temporary tree and the settings of one run; stages run the way the pipeline runs them:
// in a worker context of their own, saved and reset afterwards.
class StagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_defaultsFolder.isValid());
        UserDefaults::installStandard(
            new UserDefaults(m_defaultsFolder.filePath(QStringLiteral("defaults.plist"))));
        ASSERT_TRUE(store.stack);
        worker = store.newContext();
    }

    void TearDown() override
    {
        // The temporary tree cannot remove names it cannot decode.
        for (const QByteArray& path : m_rawPaths)
            ::unlink(path.constData());
        UserDefaults::installStandard(nullptr);
    }

    // Runs the stage on the worker context with the test's settings and action list. Without
    // `saveAfter` what the stage left unsaved is thrown away, as after a failed save.
    bool run(ProcessingStage& stage, bool saveAfter = true)
    {
        auto snapshot = std::make_shared<EngineSnapshot>();
        snapshot->globalSettings = settings;
        snapshot->flatParameterList = flatList;
        snapshot->keepsChangeScripts = keepsChangeScripts;
        snapshot->listOutlivesRename = listOutlivesRename;
        stage.setSnapshot(snapshot);
        stage.setManagedObjectContext(worker.get());
        CurrentContextScope scope(worker.get());
        const bool answer = stage.process();
        if (saveAfter)
            expectOk(worker->save());
        worker->reset();
        return answer;
    }

    void add(const QString& path)
    {
        EXPECT_TRUE(SourceItemManager::addSourceItem(path)) << path.toStdString();
    }
    // Adds the paths and reads them into the store.
    void readItems(const QStringList& paths)
    {
        for (const QString& path : paths)
            add(path);
        ReadItemsIntoDatabaseStage stage;
        ASSERT_TRUE(run(stage));
    }

    // Every file record and ghost node committed so far, by full path, seen through a fresh context.
    struct Record {
        bool ghost = false;
        bool root = false;
        bool folder = false;
        QString parent;
        QString name;
        QString finalName;
        bool diff = false;
    };
    QMap<QString, Record> records() const
    {
        QMap<QString, Record> result;
        auto reader = store.newContext();
        for (const auto& node : valueOf(reader->fetch<Node>(FetchRequest(Entity::Node)))) {
            Record record;
            record.ghost = node->isGhostNode();
            record.root = node->root();
            record.folder = node->treatAsFolder();
            if (auto parent = node->parent())
                record.parent = parent->fullPath();
            record.name = node->name();
            record.finalName = node->finalName();
            record.diff = node->diff();
            result.insert(node->fullPath(), record);
        }
        return result;
    }

    QStringList errorPaths() const
    {
        QStringList paths;
        auto reader = store.newContext();
        for (const auto& error :
             valueOf(reader->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
            paths.append(error->path());
        return paths;
    }

    // A file whose name is given as raw bytes (which need not be valid UTF-8).
    void fileWithRawName(const QString& folder, const QByteArray& name)
    {
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        m_rawPaths.append(path);
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    // `count` empty files "f0", "f1", ... in a new folder; answers the folder.
    QString manyFiles(const QString& relative, int count)
    {
        const QString folder = tree.folder(relative);
        const QByteArray encoded = QFile::encodeName(folder) + "/f";
        for (int i = 0; i < count; ++i) {
            const QByteArray path = encoded + QByteArray::number(i);
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            EXPECT_GE(fd, 0);
            ::close(fd);
        }
        return folder;
    }

    StoreFixture store;
    std::unique_ptr<StoreContext> worker;
    TempTree tree;
    GlobalSettings settings;
    QVariantMap flatList;
    bool keepsChangeScripts = true;
    bool listOutlivesRename = true;

private:
    QTemporaryDir m_defaultsFolder;
    QList<QByteArray> m_rawPaths;
};

// Metadata reading switched on, with no file holding any: notes every path it is asked to read.
class CountingMetadata final : public SilentFileMetadataSource {
public:
    QStringList requested;
    bool shouldRetrieveEXIFInformation() override { return true; }
    void obtainMetaDataForPath(const QString& path, bool) override { requested << path; }
};

// A stage whose saves are counted, or made to fail (without saving) to show that its batch loop ends.
template <class Stage> class CountedSaves : public Stage {
public:
    using Stage::Stage;
    bool saveAndRefaultObjects() override
    {
        ++saves;
        return failSaves ? false : Stage::saveAndRefaultObjects();
    }
    bool saveAndRefaultFiles() override
    {
        ++saves;
        return failSaves ? false : Stage::saveAndRefaultFiles();
    }
    int saves = 0;
    bool failSaves = false;
};

} // namespace corvantis::test
