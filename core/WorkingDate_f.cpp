/*
 * Lets the user type the working date and accepts only a real calendar date. The text is completed
 * when the field loses focus and again on OK, so a day alone is enough. An empty field is refused
 * like any other text that is no date.
 */
#include "core/WorkingDate_f.h"
#include "core/WorkingDate.h"
#include "core/Prompter.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWorkingDateForm::TWorkingDateForm(const QDate& date, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WorkingDate"));
    setWindowTitle(QStringLiteral("Pracovní datum"));
    auto* v = new QVBoxLayout(this);
    lblPrompt = new QLabel(QStringLiteral("Zadejte pracovní datum a stiskněte tlačítko OK"), this);
    medtDate = new QLineEdit(ShortDateText(date), this);
    medtDate->installEventFilter(this);
    v->addWidget(lblPrompt);
    v->addWidget(medtDate);
    auto* h = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnStorno = new QPushButton(QStringLiteral("Storno"), this);
    btnOK->setDefault(true);
    h->addStretch();
    h->addWidget(btnOK);
    h->addWidget(btnStorno);
    v->addLayout(h);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Enter presses the default button without taking the focus from the field, so the text
        // may still be incomplete here.
        Complete();
        // a text that is no date (31.02.2026) is refused and stays for correcting
        if (!QDate::fromString(medtDate->text().trimmed(), QStringLiteral("d.M.yyyy")).isValid()) {
            ShowError(QStringLiteral("\"%1\" není platné datum").arg(medtDate->text().trimmed()));
            medtDate->setFocus();
            medtDate->selectAll();
            return;
        }
        accept();
    });
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
}

QString TWorkingDateForm::GetText() const { return medtDate->text(); }

// Fills gaps from the process's working date, not from the constructor's date; a second call
// changes nothing more.
void TWorkingDateForm::Complete() { medtDate->setText(CompleteDate(medtDate->text())); }

bool TWorkingDateForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == medtDate && event->type() == QEvent::FocusOut)
        Complete();
    // The event still goes on to the field, which has its own work to do on losing focus.
    return QDialog::eventFilter(watched, event);
}
