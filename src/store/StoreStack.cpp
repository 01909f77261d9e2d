#include "store/StoreStack.h"

#include "store/EngineControl.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

std::atomic<int> g_runtimeStoreCounter{0};

// An exclusive lock on the file, kept while the descriptor stays open; -1 when another open file
// description holds it (another instance) or the file cannot be made.
int lockExclusively(const QString& lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

StoreStack::Options StoreStack::defaultOptions()
{
    Options options;
    options.supportFolder = folderPath(StandardFolder::ApplicationSupport);
    options.runtimeFolder = folderPath(StandardFolder::RuntimeStore);
    options.inMemory = UserDefaults::standard().integer(u"store"_s) == 1;
    return options;
}

QString StoreStack::newRuntimeStorePath() const
{
    return m_runtimeFolder + u"/cvts11-" + QString::number(::getpid()) + u'-' +
           QString::number(g_runtimeStoreCounter.fetch_add(1) + 1) + u".db";
}

Result<std::unique_ptr<StoreStack>> StoreStack::open(const Options& options)
{
    std::unique_ptr<StoreStack> stack(new StoreStack);
    stack->m_runtimeFolder = options.runtimeFolder;
    QDir().mkpath(options.supportFolder);
    QDir().mkpath(options.runtimeFolder);

    const QString supportPath = options.supportFolder + u'/' + QString::fromUtf16(kStoreFileName);
    stack->m_lockFd = lockExclusively(supportPath + u".lock");
    if (stack->ownsSupportStore())
        ObjectStore::removeStoreFiles(supportPath);
    else
        logLine("the store at %@ is in use by another instance; this one keeps its own", supportPath);

    QString path = supportPath;
    StoreKind kind = StoreKind::SQLite;
    if (options.inMemory || !stack->ownsSupportStore()) {
        path = stack->newRuntimeStorePath();
        kind = StoreKind::InMemory;
        stack->m_runtimeFiles << path;
    }
    auto store = ObjectStore::create(path, kind);
    if (!store) {
        logLine("could not create the store: %@", store.error().describe());
        return store.error();
    }
    stack->m_store = std::move(store).value();

    stack->m_mainContext = std::make_unique<StoreContext>(stack->m_store);
    (void)stack->m_mainContext->insertEngineControl();
    if (auto saved = stack->m_mainContext->save(); !saved) {
        logLine("could not save: %@", saved.error().describe());
        return saved.error();
    }
    StoreContext::setCurrent(stack->m_mainContext.get());
    return stack;
}

StoreStack::~StoreStack()
{
    if (StoreContext::current() == m_mainContext.get())
        StoreContext::setCurrent(nullptr);
    m_mainContext.reset();
    for (const QString& path : std::as_const(m_runtimeFiles))
        ObjectStore::removeStoreFiles(path);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

Result<void> StoreStack::migrateToInMemoryStore()
{
    if (isInMemory())
        return fail(ErrorCode::AlreadyExists, u"The store already is in memory"_s, m_store->filePath());
    const QString path = newRuntimeStorePath();
    if (auto moved = m_store->moveTo(path, StoreKind::InMemory); !moved)
        return moved.error();
    m_runtimeFiles << path;
    return {};
}

} // namespace corvantis
