#pragma once
// "Změna roku": the registered years; going forwards asks what to carry over.
#include <QDialog>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class TYearManager;
class TfrmTransferOptions;

class TfrmChangeYear : public QDialog {
    Q_OBJECT
public:
    // fullAccess: full access to the change of year; isMemberLogin: the user logged in as a member.
    TfrmChangeYear(bool fullAccess, std::function<bool()> isMemberLogin, QWidget* parent = nullptr);
    ~TfrmChangeYear() override;

    QListWidget* lstYears;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // Shows the options dialog (tests answer it here); the default runs it modally.
    std::function<int(TfrmTransferOptions&)> ShowOptions;
    TYearManager& Manager() { return *Years; }

    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<TYearManager> Years;
    std::function<bool()> IsMemberLogin;
    int Remembered = -1;
};
