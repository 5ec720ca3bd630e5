#pragma once
// The dialog that asks for the working date.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TWorkingDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TWorkingDateForm(const QDate& date, QWidget* parent = nullptr);
    // The typed text, completed from the working date.
    QString GetText() const;

    QLabel* lblPrompt = nullptr;
    QLineEdit* medtDate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Complete();
};
