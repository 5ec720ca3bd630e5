/*
 * Keeps the last used XML file of a book export or import across runs. The task's state is loaded
 * into FileName, AskFile offers that name and replaces it with the choice, and SaveState writes it
 * back.
 */
#include "flights/interchange/BookFileTask_f.h"
#include "core/u_InstanceParams.h"
#include "framework/u_TaskManager.h"
#include <QFileDialog>

namespace {
QString AskWithDialog(QWidget* parent, bool save, const QString& title, const QString& last)
{
    QFileDialog dlg(parent, title, last, QStringLiteral("XML soubory (*.xml);;Všechny soubory (*)"));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save) dlg.setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension gets one: "kniha" becomes "kniha.xml".
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}
} // namespace

TBookFileTask::TFileChooser TBookFileTask::ChooseFile = AskWithDialog;

TBookFileTask::TBookFileTask(const char* param, bool save, bool alwaysSave, const QString& title)
    : Param(QString::fromLatin1(param)), Title(title), Save(save), AlwaysSave(alwaysSave)
{
}

void TBookFileTask::LoadState(TInstanceParams& node)
{
    // Without a saved parameter FileName stays as it was.
    if (const TInstanceParam* p = node.FindParam(Param)) FileName = p->Value.toString();
}

void TBookFileTask::SaveState(TInstanceParams& node)
{
    // An empty name is stored only by tasks created with alwaysSave.
    if (AlwaysSave || !FileName.isEmpty()) node.AddParam(ParamType::String, Param).Value = FileName;
}

bool TBookFileTask::AskFile(QWidget* parent)
{
    const QString file = ChooseFile(parent, Save, Title, FileName);
    // Cancelling keeps the earlier name, so it is still offered next time.
    if (file.isEmpty()) return false;
    FileName = file;
    return true;
}

void RunBookFileTaskOf(const std::function<TBookFileTask*()>& create, const std::function<void(TBookFileTask&)>& run)
{
    // The cast relies on create having made the window.
    RunTempAgendaTask(AgendaBookInterchange, [&create]() -> QWidget* { return create(); },
                      [&run](QWidget& w) { run(static_cast<TBookFileTask&>(w)); });
}
