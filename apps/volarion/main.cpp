#include "apps/volarion/VolarionApp.h"
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volarion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Volarion"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    int rc = 0;
    {
        TVolarionApp program;
        if (program.Start(QCoreApplication::arguments().mid(1)))
            rc = app.exec();
    }
    return rc;
}
