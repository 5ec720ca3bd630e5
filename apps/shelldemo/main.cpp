// Shows the shell windows on demo values: shelldemo main|login|options|initial|about|password
#include "core/About_f.h"
#include "core/Dizizave_f.h"
#include "core/Login_f.h"
#include "core/PasswordChange_f.h"
#include "platform/Exception.h"
#include "core/Volby_f.h"
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QDir>
#include <QStyleFactory>
#include <QTimer>

namespace {

// Stands in for the settings storage: Load builds the same fixed values on each call and the
// saving methods drop what they are given, so a change saved in the dialog is gone at the next
// Load.
class TDemoBackend : public IVolbyBackend {
public:
    // Set from main before the dialog is built: "options" keeps it true, "initial" makes it false
    // to show the dialog with no data directory open.
    bool Open = true;
    bool IsDataDirOpen() const override { return Open; }
    TVolbyValues Load() override
    {
        TVolbyValues v;
        v.ArrivalPlace = "LKDL";
        v.DepartPlace = "LKDL";
        v.TermNames = QStringList{"2024", "2025", "2026"};
        v.FirstOpenTerm = 3;
        v.FirstOpenDate = QDate(2026, 1, 1);
        v.TermDesc = "2026";
        v.Organization = "Aeroklub Dolní Lhota";
        v.CompRegisterID = "12345678";
        v.TaxRegisterID = "CZ12345678";
        v.Street = "Letištní 112";
        v.City = "Dolní Lhota";
        v.PostCode = "793 16";
        v.RootDataDir = "/srv/volarion";
        v.VatRateSmall = 12;
        v.VatRateBasic = 21;
        return v;
    }
    bool SetPicture(const QString&) override { return true; }
    void SaveSettings(const TVolbyValues&) override {}
    void SetFirstOpenTerm(int) override {}
    void SetTermName(const QString&) override {}
    void ChangeDataDir(const QString&, const QString&) override {}
    void SetOrganizationPanel(const QString&) override {}
    void OpenCurrencyParams() override {}
    void ApplyCurrencyParams() override {}
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication::setApplicationName("Volarion");
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main");

    THlavni main;
    main.setGeometry(0, 0, 1280, 770);
    main.ShowStatus({"Aeroklub Dolní Lhota", "2026", QDate(2026, 3, 14), "Jiří Šťastný"});
    main.AboutInfo = {"1.6", "1.6.12", "5.01", "5.01"};
    const QString picture = QDir::temp().filePath("volarion-demo-pozadi.png");
    // SetBackgroundPicture takes a path, not an image, so the picture goes through a file in the
    // temporary directory, overwritten by the next run.
    ProductPicture(QSize(480, 300)).save(picture);
    main.SetBackgroundPicture(picture);
    // A read-only user: agendas open for reading, whole-data actions disabled.
    main.ApplyRights([](int object) { return object == 34 ? int(alFull) : int(alReadOnly); });
    TDemoBackend backend;
    main.SetMenuHandler("mnuVolby", [&] { TVolby(backend, [](int) { return 0; }, &main).exec(); });
    main.show();

    if (what == "login") {
        // A zero timer fires once app.exec() runs, so the dialog opens over the main window with
        // the application's own loop already going. The captured locals live until that loop ends.
        QTimer::singleShot(0, [&] {
            TfrmLogin d([](const QString&) {
                throw Exception("Uživatel není evidován jako databázový uživatel");
            });
            d.exec();
        });
    } else if (what == "options" || what == "initial") {
        backend.Open = what == "options";
        QTimer::singleShot(0, [&] {
            // Here object 38 answers 1 and the others 0, while the mnuVolby handler above answers
            // 0 for all of them.
            TVolby d(backend, [](int object) { return object == 38 ? 1 : 0; }, &main);
            d.exec();
        });
    } else if (what == "about") {
        QTimer::singleShot(0, [&] { main.MenuItem("mnuOAplikaci")->trigger(); });
    } else if (what == "password") {
        QTimer::singleShot(0, [&] { TPasswordChange([](const QString&, const QString&) {}, &main).exec(); });
    } else if (what.startsWith("menu")) {
        // e.g. "menumnuKonta": opens that menu of the menu bar
        const QString name = what.mid(4).isEmpty() ? QStringLiteral("mnuKonta") : what.mid(4);
        // The name is captured by value because it is gone with this branch, 300 ms before the
        // timer needs it.
        QTimer::singleShot(300, [&main, name] { main.mnuMain->setActiveAction(main.MenuItem(name)); });
    } else if (what == "splash") {
        // Static, since a plain local would be destroyed at the end of the branch, before
        // app.exec() starts.
        static TSplash splash;
        splash.ShowAndPaint();
    }
    return app.exec();
}
