#pragma once
// A new data set for the running program, and answers to its modal dialogs.
#include "core/Databases.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace vltest {

// A new data set "Klub" under tmp with the password "Heslo-42" and a workstation prepared
// for it (registry and workstation folders under tmp as well); its directory.
inline QString NewClubDataSet(const TempDir& tmp)
{
    registry::SetLocation(tmp.File("registry"));
    SetWorkstationDir(tmp.File("workstation"));
    const QString data = tmp.File("Klub");
    vltest::RegisterAgendas();
    CreateDataDirectory(data, "Heslo-42");
    PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub Dolní Lhota");
    return data;
}

// Once a modal dialog of the class is shown, lets answer fill it in.
template <class T> void AnswerModal(std::function<void(T&)> answer)
{
    QTimer::singleShot(50, [answer] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg) {
            AnswerModal<T>(answer);
            return;
        }
        answer(*dlg);
    });
}

// Types the password into the login dialog once it is shown and presses OK.
inline void AnswerLogin(const QString& password)
{
    AnswerModal<QDialog>([password](QDialog& dlg) {
        for (QLineEdit* e : dlg.findChildren<QLineEdit*>()) e->setText(password);
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->isDefault()) b->click();
    });
}

} // namespace vltest
