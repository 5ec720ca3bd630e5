#pragma once
// The replacement of the directories' files by restored ones, in a way that survives a kill.
//
// Each directory gets a stage folder (".vlobnova", made by the restore and marked as such)
// holding its checked new file. Before the first rename the journal in the data directory
// lists the directories. Per directory the own file (with its log) goes to the stage's "old"
// folder and the new file takes its place; only when every directory has its new file do the
// saved old files, the stage folders and then the journal go. A swap that was interrupted is
// finished at the next start or restore when every directory still has its new file (staged
// or placed), otherwise rolled back from the saved old files. Links are never followed: a
// stage path, directory or file that is a symbolic link is refused.
#include <QString>
#include <QStringList>
#include <functional>

class TRestoreSwap {
public:
    using Rename = std::function<void(const QString& from, const QString& to)>;

    // dataDir: where the journal is kept. rename raises when it cannot move a file.
    explicit TRestoreSwap(const QString& dataDir, Rename rename = {});

    static QString StageOf(const QString& dir);
    static QString StagedFileOf(const QString& dir);
    static QString JournalOf(const QString& dataDir);

    // Makes a new, empty stage folder for the directory. A stage left by an earlier restore
    // is removed; a path that is a link, a file or a folder the restore did not make is
    // refused (Exception) and left alone.
    static QString PrepareStage(const QString& dir);
    // Removes a stage folder made by the restore (only the files it puts there).
    static void RemoveStage(const QString& dir);

    // created: the directory was made by this restore (it had no file of its own).
    void Add(const QString& dir, bool created);
    // Writes the journal and swaps every directory; on failure every directory gets its
    // own file back and the error is raised again.
    void Run();

    // Finishes or rolls back an interrupted swap of the data directory; true when there was
    // one. Raises when neither is possible (the journal and the files are then left as
    // they are for the next attempt).
    static bool Recover(const QString& dataDir);
    // The same before a directory is opened, when its stage folder shows that a swap may
    // have been cut off: under every listed directory's lock file, taken exclusively.
    static bool RecoverBeforeOpen(const QString& dir);

private:
    struct Dir {
        QString Path;
        bool Created = false;
    };
    static bool Read(const QString& dataDir, TRestoreSwap& swap);
    void WriteJournal() const;
    bool CanFinish() const;
    void Finish();
    void RollBack();
    void CleanUp();
    void Move(const QString& from, const QString& to) const;

    QString DataDir;
    Rename Mover;
    QList<Dir> Dirs;
};
