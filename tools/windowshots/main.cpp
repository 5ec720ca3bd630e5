// Developer's tool: pictures of a list window and a record dialog of the framework over a small
// book of documents, for a look at their layout.
//   windowshots OUTDIR   writes OUTDIR/list.png and OUTDIR/dialog.png
#include "framework/ModuleHooks.h"
#include "framework/RecordView_f.h"
#include "framework/drdbgrid.h"
#include "platform/data/Currency.h"
#include "platform/engine/Engine.h"
#include "tests/framework/modules/TestBook.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Adds one row to each of three tables, tied together by the same document key.
void AddDocument(engine::Database& db, const QString& key, const QDate& date, const QString& amount)
{
    Currency c;
    Currency::TryParse(amount, c);
    db.InsertRow("Kniha", {"CisDokl", "Datum", "Popis", "Castka"}, {key, date, "doklad " + key, qlonglong(c.ToRaw())});
    db.InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {key, "A01", 100, qlonglong(0)});
    db.InsertRow("KnihaExt", {"CisDokl", "Poznamka"}, {key, "poznámka"});
}

bool Save(QWidget& w, const QString& file)
{
    // Lets pending layout and paint events run first, so the picture shows the window in its
    // settled state.
    QCoreApplication::processEvents();
    if (w.grab().save(file)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: windowshots OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // Deleted with its contents at exit; the engine is declared later and so is destroyed before
    // its folders vanish.
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    for (const char* d : {"priv", "net", "data"}) QDir().mkpath(tmp.filePath(d));
    engine::Engine eng;
    eng.GetSession().SetPrivateDir(tmp.filePath("priv"));
    eng.GetSession().SetNetDir(tmp.filePath("net"));
    eng.GetSession().Open();
    engine::Database& db = eng.OpenDatabase("data", tmp.filePath("data"));
    TClosedPeriodRights rights;
    // Of the sample documents, the one dated 10 January 2004 lies before this date, while those of
    // 20 February and 5 March lie after it.
    rights.FirstOpenDate = QDate(2004, 2, 1);
    SetAccessRights(&rights);
    SetCurrentPeriodHook([] { return QStringLiteral("2004"); });

    bool saved = false;
    {
        // Declared before both windows, so it outlives them when the block ends.
        TDM_TestBook m;
        m.Engine = &eng;
        m.DM_FinEvCreate();
        m.DialogClass = [](QWidget* owner) -> TDataDlg* { return new TTestBookDlg(owner); };
        m.CreateTables();
        m.OpenDatasets(true);
        AddDocument(db, "MO-040001", QDate(2004, 3, 5), "1200");
        AddDocument(db, "MO-040002", QDate(2004, 1, 10), "350.5");
        AddDocument(db, "MO-040003", QDate(2004, 2, 20), "80");
        // The rows were inserted straight into the database after the datasets were opened, so the
        // list has to be read again.
        m.RefreshRead();

        TRecordView list;
        list.resize(820, 420);
        list.SetDataModule(&m);
        list.show();
        list.dgrRecords->selectRow(0);
        saved = Save(list, out.filePath("list.png"));
        // Moves to the first record, so that EditCurrent has a definite one to edit.
        m.Q_Read->First();
        m.EditCurrent();
        TTestBookDlg dlg;
        dlg.SetDataModule(&m);
        dlg.show();
        // Save stands before saved, so the dialog picture is written even if the list picture
        // failed; either failure gives exit code 1.
        saved = Save(dlg, out.filePath("dialog.png")) && saved;
        dlg.reject();
    }
    // The rights object is a local variable, so the global pointer to it is cleared before main
    // returns.
    SetAccessRights(nullptr);
    SetCurrentPeriodHook({});
    return saved ? 0 : 1;
}
