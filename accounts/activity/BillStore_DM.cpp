/*
 * Reads finished bills from the "Temp" database for viewing, printing and export. One query gives
 * a row per bill with totals summed from three line tables; those tables and the VAT sums are
 * details that follow the query's current row through Cislo_Faktury. The constructor defines
 * fields, labels and links without opening anything, DM_FinEvCreate gives the tables their engine,
 * and OpenDatasets opens the bills before the details that depend on them. Export walks the detail
 * rows of the current bill, or leaves the bill list to the base class.
 */
#include "accounts/activity/BillStore_DM.h"
#include "accounts/activity/ActivityTexts.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

namespace {
// Builds a subquery that adds up one line table for the bill of the outer row, so the outer query
// must name its bill table K. A bill without lines gives 0, not null, which keeps the totals built
// from these sums from turning null. Lines with Vydej 'T' are expense; other values, null
// included, are income, so a line falls into exactly one of the two sums.
QString BillLineSum(const char* table, bool expense)
{
    return QStringLiteral("(SELECT COALESCE(SUM(x.Castka), 0) FROM :Temp:%1 x WHERE x.Cislo_Faktury = K.Cislo_Faktury AND %2)")
        .arg(QLatin1String(table), expense ? QStringLiteral("x.Vydej = 'T'") : QStringLiteral("COALESCE(x.Vydej, '') <> 'T'"));
}

// Whatever is not "T" reads as income, null included, which matches the split made by BillLineSum.
void BillDirectionText(TField& f, QString& text, bool)
{
    text = f.AsString() == QLatin1String("T") ? QString::fromUtf8("Výdej") : QString::fromUtf8("Příjem");
}

// Null stays blank, so an unanswered value can be told from "Ne".
void BillYesNoText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString() : f.AsString() == QLatin1String("T") ? QStringLiteral("Ano") : QStringLiteral("Ne");
}

// Minutes as hours and two-digit minutes: 125 gives 2:05 and 45 gives 0:45. Hours do not roll over
// into days, so 1500 gives 25:00.
void BillMinutesText(TField& f, QString& text, bool)
{
    const qint64 m = f.AsInteger();
    text = f.IsNull() ? QString() : QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

TDM_BillStore::TDM_BillStore(QObject* owner) : TDM_Read(owner)
{
    // First letter after the table's initial apart, the second letter tells the direction: i is
    // income, v is expense.
    const QString fi = BillLineSum("FAFinance", false), fv = BillLineSum("FAFinance", true);
    const QString li = BillLineSum("FALetKn", false), lv = BillLineSum("FALetKn", true);
    const QString si = BillLineSum("FASKPohyb", false), sv = BillLineSum("FASKPohyb", true);
    // The odd placeholders are the expense sums and the even ones the income sums, so the order of
    // the arguments below must match. Celkem is income plus the opening balance less expense:
    // income 500, opening balance 100 and expense 250 give 350. Both the opening balance and the
    // sums replace null by 0, so Celkem is not null. The inner join leaves out a bill whose
    // DavkaID has no row in FADavka.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT K.Cislo_Faktury AS Cislo_Faktury, K.Indx AS Ident, K.Oznaceni AS Oznaceni, K.Stav_Poc AS Konto_pocatek_obd, "
        "COALESCE(K.Int_Stav_Poc, 0) AS Konto_pocatek, K.Vytvoreno AS Vytvoreno, K.Login AS Login, K.DavkaID AS DavkaID, "
        "K.Titul AS Titul, K.Prijmeni AS Prijmeni, K.Jmeno AS Jmeno, K.Byd_Ul AS Byd_Ul, K.Byd_Mes AS Byd_Mes, K.PSC AS PSC, "
        "K.ICO AS ICO, K.DIC AS DIC, K.ROC AS ROC, K.Email AS Email, K.Mobil AS Mobil, K.Tel_Domu AS Tel_Domu, "
        "D.DodavatelID AS DodavatelID, D.IntZacatek AS Datum_od, D.IntKonec AS Datum_do, D.TextZaCenami AS TextZaCenami, "
        "D.TextPredCenami AS TextPredCenami, D.DatVystaveni AS DatVystaveni, D.DatSplatnosti AS DatSplatnosti, "
        "D.DatZdanitPlneni AS DatZdanitPlneni, "
        "%1 AS Finance_vydej, %2 AS Finance_prijem, %3 AS Naletano_vydej, %4 AS Naletano_prijem, %5 AS Skladovy_vydej, "
        "%6 AS Skladovy_prijem, %2 + %4 + %6 AS Celkem_prijem, %1 + %3 + %5 AS Celkem_vydej, "
        "%2 + %4 + %6 + COALESCE(K.Int_Stav_Poc, 0) - %1 - %3 - %5 AS Celkem "
        "FROM :Temp:FAKonta K JOIN :Temp:FADavka D ON D.DavkaID = K.DavkaID ORDER BY K.Cislo_Faktury")
                       .arg(fv, fi, lv, li, sv, si));
    // The names must equal the aliases of the query above; a column added there needs its field
    // here as well.
    Q_Read->AddFields({StringField("Cislo_Faktury", 10), StringField("Ident", 5), StringField("Oznaceni", 20),
                       CurrencyField("Konto_pocatek_obd"), CurrencyField("Konto_pocatek"), IntegerField("Vytvoreno"),
                       StringField("Login", 30), IntegerField("DavkaID"), StringField("Titul", 8), StringField("Prijmeni", 20),
                       StringField("Jmeno", 12), StringField("Byd_Ul", 20), StringField("Byd_Mes", 25), StringField("PSC", 5),
                       StringField("ICO", 10), StringField("DIC", 12), StringField("ROC", 11), StringField("Email", 40),
                       StringField("Mobil", 14), StringField("Tel_Domu", 14), IntegerField("DodavatelID"), DateField("Datum_od"),
                       DateField("Datum_do"), MemoField("TextZaCenami"), MemoField("TextPredCenami"), DateField("DatVystaveni"),
                       DateField("DatSplatnosti"), DateField("DatZdanitPlneni"), CurrencyField("Finance_vydej"),
                       CurrencyField("Finance_prijem"), CurrencyField("Naletano_vydej"), CurrencyField("Naletano_prijem"),
                       CurrencyField("Skladovy_vydej"), CurrencyField("Skladovy_prijem"), CurrencyField("Celkem_prijem"),
                       CurrencyField("Celkem_vydej"), CurrencyField("Celkem")});
    // Pairs of field name and display label. A name missing from the field list above would fail
    // in FieldByName, so the two lists change together.
    const char* labels[][2] = {{"Cislo_Faktury", "Číslo faktury"}, {"Ident", "Index"}, {"Oznaceni", "Příjmení a jméno"},
                               {"Konto_pocatek_obd", "Konto počátek období"}, {"Konto_pocatek", "Konto počátek"},
                               {"Datum_od", "Datum od"}, {"Datum_do", "Datum do"}, {"Finance_vydej", "Finance výdej"},
                               {"Finance_prijem", "Finance příjem"}, {"Naletano_vydej", "Nalétáno výdej"},
                               {"Naletano_prijem", "Nalétáno příjem"}, {"Skladovy_vydej", "Skladový výdej"},
                               {"Skladovy_prijem", "Skladový příjem"}, {"Celkem_prijem", "Příjem celkem"},
                               {"Celkem_vydej", "Výdej celkem"}, {"Celkem", "Konto celkem"}};
    for (const auto& l : labels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));

    // Makes one detail table with its data source. The link to DS_Read through Cislo_Faktury
    // limits the table to the lines of the current bill; for that the index has to begin with
    // Cislo_Faktury, as it does in the four calls below, and the fields after it set the order of
    // lines within a bill.
    const auto detail = [this](const char* name, const char* table, const QList<FieldSpec>& fields, const char* index,
                               TDataSource*& source) {
        auto* t = new TTableCopy(this, QString::fromLatin1(name), QString::fromLatin1(table));
        t->SetDatabaseName(QStringLiteral("Temp"));
        for (const FieldSpec& f : fields) t->AddField(f.Type, f.Name, f.Size, f.Required);
        t->SetIndexFieldNames(QString::fromLatin1(index));
        t->SetMasterSource(DS_Read);
        t->SetMasterFields(QStringLiteral("Cislo_Faktury"));
        // The source is handed back through the reference parameter into the member given by the
        // caller.
        source = new TDataSource(this, t);
        // The first two characters of the table's name are cut off and replaced: T_FAFinance gives
        // DS_FAFinance.
        source->setObjectName(QStringLiteral("DS_") + QString::fromLatin1(name).mid(2));
        return t;
    };
    T_FAFinance = detail("T_FAFinance", "FAFinance",
                         {DateField("Datum"), StringField("Cislo_dokladu", 10), StringField("Vydej", 1), StringField("Popis", 50),
                          CurrencyField("Castka"), StringField("Evid_poh_mimo_DPH", 1), StringField("Indx", 5),
                          SmallIntField("SazbaDPH"), StringField("MimoFakt", 1), StringField("Cislo_Faktury", 10)},
                         "Cislo_Faktury;Datum;Cislo_dokladu", DS_FAFinance);
    // RecID and Charge_Type end the index, so lines with the same date and document number still
    // come in a fixed order.
    T_FALetKn = detail("T_FALetKn", "FALetKn",
                       {DateField("Datum"), StringField("Cislo_dokladu", 10), StringField("Vydej", 1), StringField("Imatrikulace", 5),
                        IntegerField("Cas_letu"), CurrencyField("Sazba"), FloatField("Podil"), CurrencyField("Castka"),
                        SmallIntField("SazbaDPH"), IntegerField("RecID"), IntegerField("Charge_Type"), BooleanField("VDanDokl"),
                        StringField("Cislo_Faktury", 10)},
                       "Cislo_Faktury;Datum;Cislo_dokladu;RecID;Charge_Type", DS_FALetKn);
    T_FASKPohyb = detail("T_FASKPohyb", "FASKPohyb",
                         {DateField("Datum"), StringField("Cislo_dokladu", 10), StringField("Vydej", 1), StringField("Zasoba", 25),
                          BCDField("Mnozstvi"), CurrencyField("Jedn_cena"), CurrencyField("Castka"), StringField("Evidencni", 1),
                          SmallIntField("SazbaDPH"), StringField("MimoFakt", 1), StringField("Cislo_Faktury", 10)},
                         "Cislo_Faktury;Datum;Cislo_dokladu", DS_FASKPohyb);
    T_FADPHSesk = detail("T_FADPHSesk", "FADPHSesk",
                         {StringField("Cislo_Faktury", 10), SmallIntField("SazbaDPH"), CurrencyField("Cena_s_DPH")},
                         "Cislo_Faktury;SazbaDPH", DS_FADPHSesk);
    T_FADPHSesk->AddCalcField(TFieldType::Currency, QStringLiteral("Cena_bez_DPH")).SetDisplayLabel(QStringLiteral("Cena bez DPH"));
    T_FADPHSesk->AddCalcField(TFieldType::Currency, QStringLiteral("DPH")).SetDisplayLabel(QStringLiteral("DPH"));
    // Works out the two calculated columns from the price with VAT, which is the stored one. The
    // VAT is the difference rather than a second rounded product, so both parts add up exactly to
    // the stored price: 100 at 21 % gives 82.6446 without VAT and 17.3554 VAT.
    T_FADPHSesk->OnCalcFields = [](TDataSet& ds) {
        const Currency with = ds.FieldByName("Cena_s_DPH").AsCurrency();
        // The rate is in whole per cent. A rate of -100 would make the divisor rate + 100 zero, so
        // the price is then taken over unchanged and the VAT is 0.
        const qint64 rate = ds.FieldByName("SazbaDPH").AsInteger();
        // the price without VAT to the ten-thousandth (ties to even)
        const Currency without = rate == -100 ? with : with.MulRatio(100, rate + 100);
        ds.FieldByName("Cena_bez_DPH").SetAsCurrency(without);
        ds.FieldByName("DPH").SetAsCurrency(with - without);
    };
    T_FADPHSesk->FieldByName("SazbaDPH").SetDisplayLabel(QStringLiteral("Sazba DPH"));
    T_FADPHSesk->FieldByName("Cena_s_DPH").SetDisplayLabel(QStringLiteral("Cena s DPH"));

    // Settings for the fields that the three line tables share. The casts give the list a single
    // element type, which the loop over a braced list needs.
    for (TTable* t : {static_cast<TTable*>(T_FAFinance), static_cast<TTable*>(T_FALetKn), static_cast<TTable*>(T_FASKPohyb)}) {
        t->FieldByName("Vydej").OnGetText = BillDirectionText;
        t->FieldByName("Vydej").SetDisplayLabel(QString::fromUtf8("Výdej/příjem"));
        t->FieldByName("Cislo_dokladu").SetDisplayLabel(QString::fromUtf8("Číslo dokladu"));
        t->FieldByName("Castka").SetDisplayLabel(QString::fromUtf8("Částka"));
        t->FieldByName("Castka").DisplayFormat = QStringLiteral("#,##0.00");
        t->FieldByName("Cislo_Faktury").Visible = false;
        t->FieldByName("SazbaDPH").SetDisplayLabel(QStringLiteral("Sazba DPH"));
        // The flight lines have no MimoFakt, hence FindField with a null check; FieldByName here
        // would break the loop on that table.
        if (TField* m = t->FindField(QStringLiteral("MimoFakt"))) m->Visible = false;
    }
    T_FAFinance->FieldByName("Evid_poh_mimo_DPH").OnGetText = BillYesNoText;
    T_FAFinance->FieldByName("Evid_poh_mimo_DPH").SetDisplayLabel(QStringLiteral("Evid. poh. - mimo DPH"));
    T_FAFinance->FieldByName("Popis").SetDisplayLabel(QStringLiteral("Popis"));
    T_FAFinance->FieldByName("Indx").SetDisplayLabel(QStringLiteral("Konto"));
    T_FALetKn->FieldByName("Cas_letu").OnGetText = BillMinutesText;
    T_FALetKn->FieldByName("Cas_letu").SetDisplayLabel(QString::fromUtf8("Čas letu"));
    T_FALetKn->FieldByName("Sazba").SetDisplayLabel(QStringLiteral("Sazba"));
    T_FALetKn->FieldByName("Podil").SetDisplayLabel(QString::fromUtf8("Podíl"));
    T_FALetKn->FieldByName("Imatrikulace").SetDisplayLabel(QStringLiteral("Imatrikulace"));
    T_FALetKn->FieldByName("Sazba").DisplayFormat = QStringLiteral("#,##0.00");
    T_FASKPohyb->FieldByName("Jedn_cena").DisplayFormat = QStringLiteral("#,##0.00");
    // Hidden fields stay part of the dataset, so code can still read them by name.
    T_FAFinance->FieldByName("Indx").Visible = false;
    T_FASKPohyb->FieldByName("Evidencni").Visible = false;
    for (const char* f : {"RecID", "Charge_Type", "VDanDokl"}) T_FALetKn->FieldByName(f).Visible = false;
    T_FASKPohyb->FieldByName("Zasoba").SetDisplayLabel(QString::fromUtf8("Zásoba"));
    T_FASKPohyb->FieldByName("Mnozstvi").SetDisplayLabel(QString::fromUtf8("Množství"));
    T_FASKPohyb->FieldByName("Jedn_cena").SetDisplayLabel(QString::fromUtf8("Jedn. cena"));
    T_FASKPohyb->FieldByName("Evidencni").SetDisplayLabel(QString::fromUtf8("Evidenční"));

    // Not linked to the bills: the table has no master source, and OpenDatasets narrows it to a
    // single person by a range over its index.
    T_CEOsoby = new TTable(this, QStringLiteral("T_CEOsoby"), QStringLiteral("CEOsoby"));
    T_CEOsoby->SetDatabaseName(QStringLiteral("Temp"));
    T_CEOsoby->AddFields({IntegerField("OsobaID"), StringField("Titul", 8), StringField("Prijmeni", 20), StringField("Jmeno", 12),
                          StringField("Organizace", 50), StringField("Byd_Ul", 20), StringField("Byd_Mes", 25),
                          StringField("PSC", 6), StringField("ICO", 8), StringField("DIC", 12)});
    T_CEOsoby->SetIndexFieldNames(QStringLiteral("OsobaID"));
    DS_CEOsoby = new TDataSource(this, T_CEOsoby);
}

// Closes while the tables still exist, since the QObject base deletes owned children later. An
// exception leaving a destructor would end the program, so errors from closing are dropped. The
// virtual call reaches this class's own CloseDatasets, as derived parts are already gone.
TDM_BillStore::~TDM_BillStore()
{
    try { CloseDatasets(false); } catch (...) {}
}

QString TDM_BillStore::GetCaption() { return QString::fromUtf8(SActivityCaption); }

// Engine is read after the base step, so the tables get the value that holds once it has run. The
// casts again serve the braced list, as the tables have two different types.
void TDM_BillStore::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    for (TDBDataSet* t : {static_cast<TDBDataSet*>(T_FAFinance), static_cast<TDBDataSet*>(T_FALetKn),
                          static_cast<TDBDataSet*>(T_FASKPohyb), static_cast<TDBDataSet*>(T_FADPHSesk),
                          static_cast<TDBDataSet*>(T_CEOsoby)})
        t->SetEngine(Engine);
}

// The bill query is opened before the details, because they take their current Cislo_Faktury from
// it. Datasets that are already active are not opened again, so a repeated call is harmless to
// them.
void TDM_BillStore::OpenDatasets(bool enable)
{
    PrepareRead(enable);
    if (!Q_Read->Active()) Q_Read->ReopenWithSQL(true);
    OpenDetails(enable);
    // "Temp" need not contain the supplier table; it then stays closed and the bills can still be
    // read.
    if (!T_CEOsoby->Active() && T_CEOsoby->Exists()) {
        T_CEOsoby->Open();
        // The range works on the index set in the constructor, OsobaID, and both its ends are the
        // same key.
        T_CEOsoby->SetRange({1}, {1});
    }
}

// The supplier table is opened by this class, beside the details, so it is closed here as well.
void TDM_BillStore::CloseDatasets(bool disable)
{
    TDM_Read::CloseDatasets(disable);
    T_CEOsoby->Close();
}

// Kinds outside 1 to 3 go to the base class. The others write rows of one line table, which its
// master link has already narrowed to the current bill.
void TDM_BillStore::Export(const QString& directory, const QString& fileName, int kind)
{
    if (kind <= 0 || kind > 3) {
        TDM_Read::Export(directory, fileName, kind);
        return;
    }
    TDataSet& lines = *(kind == 1 ? static_cast<TDataSet*>(T_FAFinance) : kind == 2 ? static_cast<TDataSet*>(T_FALetKn)
                                                                                    : static_cast<TDataSet*>(T_FASKPohyb));
    std::unique_ptr<IExportModule> ex = CreateExportModule(*this);
    ex->SetTarget(directory, fileName);
    ex->SetSource(&lines);
    ex->CreateTarget();
    // Neither a missing list nor an empty one restricts the export: both mean that every row goes
    // out.
    const bool marked = MarkedLines && MarkedLines->Count() > 0;
    // The loop below moves the cursor of a dataset that views may be showing, so the position is
    // kept and the controls are switched off meanwhile.
    TBookmark keep = lines.GetBookmark();
    lines.DisableControls();
    // Restores the row and switches the controls back on however the function ends, by an
    // exception too. A failing GotoBookmark is swallowed, so EnableControls still runs and nothing
    // leaves the destructor. Being declared after ex, it acts before the export module is
    // destroyed.
    struct Back { TDataSet& d; TBookmark b; ~Back() { try { d.GotoBookmark(b); } catch (...) {} d.EnableControls(); } } back{lines, keep};
    bool stop = false;
    // Walks the table in index order and tests each row against the marks, so marked rows come out
    // in table order, not in the order of marking. CopyRecord can end the loop early through stop.
    for (lines.First(); !lines.Eof() && !stop; lines.Next())
        if (!marked || MarkedLines->Find(lines.GetBookmark())) ex->CopyRecord(stop);
}
