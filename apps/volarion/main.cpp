#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Volarion");
    QApplication::setOrganizationName("Velmora");
    QMainWindow w;
    w.setWindowTitle("Volarion");
    w.resize(1024, 700);
    w.show();
    if (qEnvironmentVariableIsSet("VOLARION_SMOKE"))
        return 0;
    return app.exec();
}
