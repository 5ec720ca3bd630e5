#pragma once
#include "core/iTaskManager.h"
#include <QDialog>

class QWidget;

// Base of every window of the program: minimising it minimises the whole application,
// the delete question, editable/read-only controls, and the saved layout.
class TAKGeneral : public QDialog, public ITaskManagerClient {
    Q_OBJECT
public:
    explicit TAKGeneral(QWidget* parent = nullptr);

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;
    QString GetStateName() const override;

    bool ConfirmDelete();
    static void SetControlsEditable(const QList<QWidget*>& controls, bool editable);
    static void SetControlEditable(QWidget* control, bool editable);

protected:
    void changeEvent(QEvent* e) override;
};

// Minimises every visible top-level window of the application.
void MinimizeApplication();
