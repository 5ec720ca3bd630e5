#pragma once
// The never-shown windows of the books' XML export and import: tasks of their agenda whose
// saved state keeps the last file of their file dialog.
#include "core/AKGeneral_f.h"
#include <functional>

inline constexpr int AgendaBookInterchange = 21;

class TBookFileTask : public TAKGeneral {
    Q_OBJECT
public:
    // The file dialog: offered the last file, gives the chosen one or empty on cancel.
    // Tests replace it.
    using TFileChooser = std::function<QString(QWidget* parent, bool save, const QString& title, const QString& last)>;
    static TFileChooser ChooseFile;

    // The dialog's file name: the last file, then the chosen one.
    QString FileName;

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;
    // Asks for the file, offered the last one; false on cancel.
    bool AskFile(QWidget* parent);

protected:
    TBookFileTask(const char* param, bool save, bool alwaysSave, const QString& title);

private:
    QString Param, Title;
    bool Save, AlwaysSave;
};

// Runs a window of that class as a task of the agenda (its state loaded, then saved when run
// returns, also on failure).
template <class T> void RunBookFileTask(const std::function<void(T&)>& run);
void RunBookFileTaskOf(const std::function<TBookFileTask*()>& create, const std::function<void(TBookFileTask&)>& run);

template <class T> void RunBookFileTask(const std::function<void(T&)>& run)
{
    RunBookFileTaskOf([] { return new T; }, [&run](TBookFileTask& w) { run(static_cast<T&>(w)); });
}
