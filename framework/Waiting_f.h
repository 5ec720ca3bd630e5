#pragma once
// The one progress window that every long operation shows; nested users share it.
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

class TfrmWaiting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* owner = nullptr);
    QLabel* lblText;
    QProgressBar* prbWaiting;

    void Start(int maximum, const QString& text);
    void SetPosition(int n);
    void StepTo(int n, const QString& text);
    void Step() { SetPosition(Count + 1); }
    void AddToCurrent(int n) { Count += n; }
    void Complete();
    void SetText(const QString& text);
    // kind 0: Start(value, text); 1: StepTo(value, text); others ignored.
    void ProgressEvent(int kind, int value, const QString& text);
    int Maximum() const { return Max; }
    int Current() const { return Count; }

private:
    int Max = 0;
    int Count = 0;
};

// Creates the window (of the given class) for the first user; counts users.
TfrmWaiting* GetWaitingForm(const std::function<TfrmWaiting*()>& make = {});
// Complete, one user less; the last user frees the window.
void ReleaseWaitingForm();
int WaitingFormUsers();
// Progress reports of modules: forwarded to the shared window when one is in use.
void ProgressHandler(QObject* sender, int kind, int value, const QString& text);
