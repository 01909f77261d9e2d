#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace corvantis {

class MainController;
class MainWindow;
class Prompter;
struct Error;

// The list of files and folders to rename: adding paths (a long list on a worker in the engine's
// queue), removing rows, clearing the list's records, saving the list to a file, and telling the user
// what could not be added or saved.
// It touches the add and remove buttons and the list's menu commands; the rows and their selection it
// reads through the main controller, and it asks for a preview after every change.
class FileListController : public QObject {
    Q_OBJECT

public:
    // Where a ticked box of the notice after saving the simple form is remembered.
    static const QString kSimpleTemplateInformationShownKey;

    FileListController(MainController& main, MainWindow& window, Prompter& prompter);
    ~FileListController() override;

    void addFilePaths(const QStringList& paths, bool interactive);
    // The add panels: files (several at once), or one folder.
    void showFileDialog();
    void showFolderDialog();
    void removeFile();
    void removeRows(const QList<int>& rows);
    // Drops every record of the list from the store; the engine's own record stays.
    void clearRecords();
    // Reads every added item again, with the reading settings as they are now: the records read
    // before go, the added items stay.
    void readListAgain();
    void createFileList();
    void showFileListSavingCompletionDialog(int format);
    // Whether a long list is still being added (or removed) on a worker.
    [[nodiscard]] bool isAddingFiles() const { return m_listsBeingAdded > 0; }

private:
    // Runs the panel in the folder last added from and remembers the folder of what was chosen.
    void runAddPanel(OpenPanelRequest request);
    void showSubfoldersSetting();
    void showListSaveFailure(const Error& error);
    void updateRemoveCommands();
    // Runs `change` on a worker in the engine's queue, with the worker's context published; what it
    // answers runs on the main thread afterwards (not when this object is gone by then).
    void changeListOnWorker(std::function<std::function<void()>()> change);
    // Removes from the list the items of the records `listIds` gives, which runs on the worker too.
    void removeRecordsOnWorker(std::function<std::vector<qint64>()> listIds);
    // After a long change of the list, which took its time already: the preview at once, unless
    // another change is under way, whose end asks for it.
    void previewAfterLongChange();

    MainController& m_main;
    MainWindow& m_window;
    Prompter& m_prompter;
    int m_listsBeingAdded = 0;
    int m_subfoldersObservation = -1;
};

} // namespace corvantis
