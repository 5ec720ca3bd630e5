// The reference for the start-up: a minimal Qt Widgets program that shows one dialog (a
// label, a password line and two buttons) and ends once it is shown.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dlg;
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Heslo:")));
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    QTimer::singleShot(0, &dlg, &QDialog::reject);
    dlg.exec();
    return 0;
}
