/*
 * Stages the documents of a statement file and books them from there. ImportFile reads the file,
 * and StageDocuments replaces the staging of the current agenda with the documents that
 * IsNewOrChanged lets through. BookImported then passes the selection to BookOne, which hands
 * T_Master and T_Payments to Book and deletes the staged document afterwards. The agenda ties it
 * together: it picks the book's table and the Banka value used by the queries, the filter and the
 * inserts, so it must be set before the datasets are opened.
 */
#include "accounts/statements/VnpohIm_DM.h"
#include "accounts/statements/StatementTexts.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"

namespace {
// The list: each staged document with the book's amount of its number, the name of the
// account found in its description and the number of its staged account rows.
QString StagedListSql(const QString& book)
{
    // The outer joins keep a document that has no account rows, no counterpart in the book or no
    // known account. COUNT(U.Indx) skips nulls, so a document without account rows gives 0 and not
    // 1. The book is joined by number alone because each book has its own table, which is also why
    // the table name is put in as text. A column added to the SELECT must be added to GROUP BY
    // too.
    return QStringLiteral(
               "SELECT P.CisDokl AS CisDokl, P.Banka AS Banka, P.Vyber AS Vyber, P.Datum AS Datum, P.Castka AS Castka, "
               "E.Castka AS Evid_castka, P.Popis AS Popis, P.Konto AS Konto_z_popisu, K.Oznaceni AS Evidovane_ozn, "
               "P.AdNazev AS Adresa_nazev, COUNT(U.Indx) AS Rozpocitano_na, P.Evidencni AS Evidencni, "
               "P.MimoFakt AS MimoFakt, P.SazbaDPH AS SazbaDPH\n"
               "FROM IMPohyb P LEFT OUTER JOIN IMUhrada U ON (U.Doklad = P.CisDokl AND U.Banka = P.Banka)\n"
               "LEFT OUTER JOIN %1 E ON (E.CisDokl = P.CisDokl)\n"
               "LEFT OUTER JOIN KontaOzn K ON (K.Indx = P.Konto)\n"
               "WHERE (P.Banka = :Banka)\n"
               "GROUP BY P.CisDokl, P.Banka, P.Vyber, P.Datum, P.Castka, E.Castka, P.Popis, P.Konto, K.Oznaceni, "
               "P.AdNazev, P.Evidencni, P.MimoFakt, P.SazbaDPH\n"
               "ORDER BY P.CisDokl")
        .arg(book);
}

// A null flag shows as blank; "T" shows as Ano and any other value as Ne.
void StagedFlagGetText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString() : f.AsString() == QLatin1String("T") ? QStringLiteral("Ano") : QStringLiteral("Ne");
}

void StagedDirectionGetText(TField& f, QString& text, bool) { text = f.IsNull() ? QString() : DirectionText(f.AsBoolean()); }
} // namespace

QColor StagedNumberColour(const QString& number, const QVariant& bookAmount, int shareRows)
{
    if (number.isEmpty()) return {};
    // The amount may come as Currency or as a plain number; both are brought to an integer so that
    // zero can be tested exactly. A missing, null or zero amount counts as none: with 2 account
    // rows the cell is green, with 0 rows it is silver.
    const qint64 raw = bookAmount.typeId() == qMetaTypeId<Currency>() ? bookAmount.value<Currency>().ToRaw() : bookAmount.toLongLong();
    const bool none = !bookAmount.isValid() || bookAmount.isNull() || raw == 0;
    if (none) return shareRows > 0 ? QColor(Qt::green) : QColor(0xC0, 0xC0, 0xC0);
    return QColor(Qt::red);
}

TDM_VnpohIm::TDM_VnpohIm(QObject* owner) : TDM_VnejPoh(owner)
{
    T_Master->AddFields({BooleanField("Banka"), StringField("Konto", 5), StringField("AdNazev", 50)});
    // Banka belongs to the key because both agendas share the staging tables: bank document 15 and
    // cash document 15 are two rows. The payments carry the same pair in their index and master
    // link, so each document sees only its own account rows.
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl;Banka"));
    T_Master->FieldByName("Konto").SetDisplayLabel(QStringLiteral("Konto z popisu"));
    T_Master->FieldByName("AdNazev").SetDisplayLabel(QStringLiteral("Adresa název"));
    T_Payments->AddFields({BooleanField("Banka")});
    T_Payments->FieldByName("Banka").Visible = false;
    T_Payments->SetIndexFieldNames(QStringLiteral("Doklad;Banka;Indx"));
    T_Payments->SetMasterFields(QStringLiteral("CisDokl;Banka"));

    Q_Read->ClearFields();
    // The names must equal the column aliases of StagedListSql. CisDokl and Banka, the key pair of
    // T_Master, stand first, in line with the count of 2 set below.
    Q_Read->AddFields({StringField("CisDokl", 10), BooleanField("Banka"), BooleanField("Vyber"), DateField("Datum"),
                       CurrencyField("Castka"), CurrencyField("Evid_castka"), StringField("Popis", 50),
                       StringField("Konto_z_popisu", 5), StringField("Evidovane_ozn", 50), StringField("Adresa_nazev", 50),
                       IntegerField("Rozpocitano_na"), StringField("Evidencni", 1), StringField("MimoFakt", 1),
                       SmallIntField("SazbaDPH")});
    Q_Read->IndFieldCount = 2;
    struct TLabel { const char* Field; const char* Label; int Width; };
    for (const TLabel& l : {TLabel{"CisDokl", "Číslo dokladu", 11}, TLabel{"Vyber", "Operace", 8}, TLabel{"Datum", "Datum", 10},
                            TLabel{"Castka", "Částka", 11}, TLabel{"Evid_castka", "Evidovaná částka", 11},
                            TLabel{"Popis", "Popis", 20}, TLabel{"Konto_z_popisu", "Konto z popisu", 6},
                            TLabel{"Evidovane_ozn", "Evidované označení", 16}, TLabel{"Adresa_nazev", "Adresa název", 16},
                            TLabel{"Rozpocitano_na", "Rozpočítáno na", 6},
                            TLabel{"Evidencni", "Evid. poh. - mimo DPH", 8},
                            TLabel{"MimoFakt", "Evid. poh. - mimo fakturaci", 8}, TLabel{"SazbaDPH", "Sazba DPH", 6}}) {
        TField& f = Q_Read->FieldByName(QString::fromLatin1(l.Field));
        f.SetDisplayLabel(QString::fromUtf8(l.Label));
        f.SetDisplayWidth(l.Width);
    }
    Q_Read->FieldByName("Banka").Visible = false;
    for (const char* money : {"Castka", "Evid_castka"}) Q_Read->FieldByName(money).DisplayFormat = QStringLiteral("#,##0.00");
    // The stored values stay as they are; these handlers change only the text shown for the
    // direction and the two flags.
    Q_Read->FieldByName("Vyber").OnGetText = StagedDirectionGetText;
    for (const char* flag : {"Evidencni", "MimoFakt"}) Q_Read->FieldByName(flag).OnGetText = StagedFlagGetText;
    // The list names the staged document P; the account rows, joined there only for their
    // count, are filtered by a sub-select.
    Q_Read->ConditionMasterAlias = QStringLiteral("P");
    // The finder installed before is kept and asked first, so tables other than T_Payments come
    // back unchanged. For T_Payments a copy is returned, which leaves the original description as
    // it was. The shared pointer lives in the lambda, so the returned address stays valid after
    // the call, but the next T_Payments lookup overwrites its content.
    const auto ownTables = ScSQLA_Read->FindTable;
    auto shares = std::make_shared<TSqlTable>();
    ScSQLA_Read->FindTable = [ownTables, shares](const QString& component, const QString& table) -> const TSqlTable* {
        const TSqlTable* t = ownTables ? ownTables(component, table) : nullptr;
        if (!t || component != QLatin1String("T_Payments")) return t;
        *shares = *t;
        for (TSqlField& f : shares->Fields) f.Info = TFieldInfo{TSQLStatement::TableKey(t->TableName), false};
        return shares.get();
    };
    // Starts in the bank agenda, so the table names, SQL and filter are set even before a caller
    // chooses one.
    SetAgenda(0);
}

void TDM_VnpohIm::DM_FinEvCreate()
{
    TDM_VnejPoh::DM_FinEvCreate();
    AccessObject = 30;
}

void TDM_VnpohIm::SetAgenda(int agenda)
{
    // The base goes first so that the staging tables, list SQL and filter set below are the ones
    // that remain.
    TDM_VnejPoh::SetAgenda(agenda);
    const bool bank = GetAgenda() == 0;
    T_Master->SetTableName(QStringLiteral("IMPohyb.DB"));
    T_Payments->SetTableName(QStringLiteral("IMUhrada.DB"));
    Q_Read->SetSQL(StagedListSql(BookTable()));
    Q_Read->ParamByName(QStringLiteral("Banka")).SetAsBoolean(bank);
    T_Master->SetFilter(bank ? QStringLiteral("Banka = True") : QStringLiteral("not (Banka = True)"));
    T_Master->SetFiltered(true);
}

QString TDM_VnpohIm::BookTable() const { return GetAgenda() == 1 ? QStringLiteral("VnejPohP") : QStringLiteral("VnejPohB"); }

QString TDM_VnpohIm::GetCaption()
{
    return GetAgenda() == 1 ? QStringLiteral("Import - Pokladna") : QStringLiteral("Import - Banka");
}

void TDM_VnpohIm::OpenDatasets(bool enable)
{
    TDM_VnejPoh::OpenDatasets(enable);
    if (!Q_Read->Active()) Q_Read->ReopenWithSQL(true);
}

void TDM_VnpohIm::DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background)
{
    // The base colours the cell first. Only the number cell is then changed, and an invalid
    // colour, returned for an empty number, keeps the base's background.
    TDM_VnejPoh::DrawFieldCell(field, font, fontColor, background);
    if (!field || field->FieldName() != QLatin1String("CisDokl") || !Q_Read->Active() || Q_Read->IsEmpty()) return;
    const QColor c = StagedNumberColour(Q_Read->FieldByName("CisDokl").AsString(), Q_Read->FieldByName("Evid_castka").Value(),
                                        Q_Read->FieldByName("Rozpocitano_na").AsInteger());
    if (c.isValid()) background = c;
}

int TDM_VnpohIm::StagedCount()
{
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT COUNT(*) FROM IMPohyb WHERE Banka = :Banka"),
                                              {{QStringLiteral("Banka"), GetAgenda() == 0}});
    return c.Next() ? int(c.Int(0)) : 0;
}

bool TDM_VnpohIm::IsNewOrChanged(const QString& number, const Currency& amount)
{
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT Castka FROM %1 WHERE CisDokl = :CisDokl").arg(BookTable()),
                                              {{QStringLiteral("CisDokl"), number}});
    if (!c.Next()) return true;
    // Amounts are compared as raw integers, so no rounding can make equal amounts differ. A book
    // row with a null amount counts as changed and is staged again.
    return c.IsNull(0) || c.Int(0) != amount.ToRaw();
}

QString TDM_VnpohIm::AccountFromDescription(const QString& description)
{
    // The colon must be the fourth character, so exactly three characters stand before it. "42:
    // rent" has a space there and gives none; the length test keeps the index inside the text.
    if (description.size() < 4 || description[3] != u':') return {};
    const QString indx = description.left(3);
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT Indx FROM KontaOzn WHERE Indx = :Indx"),
                                              {{QStringLiteral("Indx"), indx}});
    return c.Next() ? indx : QString();
}

bool TDM_VnpohIm::ImportFile(const QString& path)
{
    const bool bank = GetAgenda() == 0;
    DoProgress(0, 0, QString::fromUtf8(SImportPreparing));
    // Sends the closing progress event on each way out: success, a declined question or an
    // exception from reading the file.
    struct TEnd { TDM_VnpohIm* M; ~TEnd() { M->DoProgress(2, 0, QString()); } } end{this};
    // read and checked whole before anything staged is touched
    const QList<TStatementDocument> documents = ReadStatementFile(path, bank);
    // The question comes only when something would be lost; No leaves the staged documents as they
    // were.
    if (StagedCount() > 0 && !AskYesNo(QString::fromUtf8(SImportEraseQuestion))) return false;
    StageDocuments(documents);
    return true;
}

void TDM_VnpohIm::StageDocuments(const QList<TStatementDocument>& documents)
{
    const bool bank = GetAgenda() == 0;
    engine::Database& db = ModuleDatabase();
    // An edit in progress is dropped, since the row under it is about to be deleted.
    if (T_Master->Active() && T_Master->State() != dsBrowse) T_Master->Cancel();
    // Deleting and refilling form one transaction: if an insert fails, the rollback brings back
    // the former staging and the caller gets the exception.
    db.StartTransaction();
    try {
        DoProgress(0, 0, QString::fromUtf8(SImportErasing));
        const engine::ParamList agenda{{QStringLiteral("Banka"), bank}};
        // The account rows go before the documents they belong to. Both deletes are limited by
        // Banka, so the other agenda keeps its staging.
        db.Exec(QStringLiteral("DELETE FROM IMUhrada WHERE Banka = :Banka"), agenda);
        db.Exec(QStringLiteral("DELETE FROM IMPohyb WHERE Banka = :Banka"), agenda);
        DoProgress(0, int(documents.size()), QString::fromUtf8(SImportReading));
        const QStringList fields{"CisDokl", "Datum", "Castka", "Vyber", "Banka", "Popis", "Konto", "AdNazev",
                                 "Evidencni", "SazbaDPH", "MimoFakt"};
        const QStringList shareFields{"Doklad", "Banka", "Indx", "Podil", "Cena"};
        int done = 0;
        for (const TStatementDocument& d : documents) {
            DoProgress(1, ++done, QString::fromUtf8(SImportReading));
            // Skipped documents have already been counted in the progress, so the bar still
            // reaches the total. With 10 documents of which 7 are in the book with the same
            // amount, it runs to 10 and 3 are staged.
            if (!IsNewOrChanged(d.Number, d.Amount)) continue;
            const QString account = AccountFromDescription(d.Description);
            // The values follow the order of the fields list. An unknown account and an empty
            // counterparty are stored as null, not as empty text. A negative VAT rate means none
            // was given and takes DefaultVATRate, while a rate of 0 is kept.
            db.InsertRow(QStringLiteral("IMPohyb"), fields,
                         {d.Number, d.Date, qlonglong(d.Amount.ToRaw()), d.Expense, bank, d.Description,
                          account.isEmpty() ? QVariant() : QVariant(account),
                          d.Counterparty.isEmpty() ? QVariant() : QVariant(d.Counterparty), QStringLiteral("F"),
                          d.VatRate >= 0 ? d.VatRate : DefaultVATRate, QStringLiteral("F")});
            // A recognised account takes the whole document: one row with share 100 and the
            // document's full amount. Without an account no row is written, and the user
            // distributes the document.
            if (!account.isEmpty())
                db.InsertRow(QStringLiteral("IMUhrada"), shareFields,
                             {d.Number, bank, account, 100.0, qlonglong(d.Amount.ToRaw())});
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    // The rows were written past the open datasets, so these are reread once the commit is done.
    if (T_Master->Active()) T_Master->Refresh();
    if (T_Payments->Active()) T_Payments->Refresh();
    if (Q_Read->Active()) RefreshRead();
}

QString TBookingResult::Text() const
{
    QStringList lines{QString::fromUtf8(SImportBooked).arg(Booked)};
    // The booked line is there even for 0; the others appear only when their count is above zero.
    // Booked 3 and Kept 1 give two lines.
    for (const auto& [count, text] : {std::pair{NotDistributed, SImportLeftNotDistributed}, std::pair{Kept, SImportLeftKept},
                                      std::pair{NotReached, SImportLeftNotReached}})
        if (count > 0) lines << QString::fromUtf8(text).arg(count);
    return lines.join(u'\n');
}

TBookingResult TDM_VnpohIm::BookImported()
{
    TBookingResult result;
    if (!Book) return result;
    // both rights: the import's and the book's own
    if (AccessRights().GetAccess(30) != 0 || AccessRights().GetAccess(6) != 0)
        throw Exception(QString::fromUtf8(SImportNoRight));
    OpenMaster(false);
    Book->OpenMaster(false);
    // Both lists are refreshed on each exit, also when a document fails halfway and earlier ones
    // are already booked. Errors are swallowed because an exception leaving a destructor would end
    // the program.
    struct TRefresh {
        TDM_VnpohIm* M;
        ~TRefresh()
        {
            try {
                M->RefreshRead();
                M->Book->RefreshRead();
            } catch (...) {
            }
        }
    } refresh{this};
    // Counted before the run, because booking deletes staged rows. Without a selection the current
    // row counts as one, and an empty list as zero.
    const int given = Selection && Selection->Count() > 0 ? Selection->Count() : (Q_Read->IsEmpty() ? 0 : 1);
    ForEachSelected([this, &result](bool& stop) { BookOne(stop, result); });
    // What no other counter took was not reached. With 5 given, 2 booked, 1 not distributed and a
    // stop there, 5 - 2 - 1 - 0 leaves 2.
    result.NotReached = given - result.Booked - result.NotDistributed - result.Kept;
    return result;
}

void TDM_VnpohIm::BookOne(bool& stop, TBookingResult& result)
{
    stop = false;
    // Brings T_Master to the row of the list being processed; the number, the account rows and the
    // deletion below all depend on that position.
    SyncMasterToRead();
    // the shares as staged now: another workstation may have added some since they were read
    if (T_Payments->Active() && T_Payments->State() == dsBrowse) T_Payments->Refresh();
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    // The document stays staged whatever the answer is; Yes goes on with the next one and No ends
    // the run.
    if (!T_Payments->IsFullyDistributed()) {
        ++result.NotDistributed;
        if (!AskYesNo(Format(QString::fromUtf8(SImportNotDistributed), number))) stop = true;
        return;
    }
    // The book is asked again here, since it may have changed after the list was read.
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT Castka FROM %1 WHERE CisDokl = :CisDokl").arg(BookTable()),
                                              {{QStringLiteral("CisDokl"), number}});
    const bool inBook = c.Next();
    const qint64 bookAmount = inBook && !c.IsNull(0) ? c.Int(0) : 0;
    if (inBook && bookAmount > 0) {
        // Only Yes reaches the deletion below. No and Abort return first, so the document stays
        // staged and counts as kept; Abort also ends the run.
        switch (AskYesNoAbort(Format(QString::fromUtf8(SImportOverwrite), number))) {
        case TAnswer::Yes: Book->ReplaceFromImport(*T_Master, *T_Payments); break;
        case TAnswer::No: ++result.Kept; return;
        case TAnswer::Abort: ++result.Kept; stop = true; return;
        }
    } else if (inBook) {
        // a row of that number without an amount is replaced, not inserted again
        Book->ReplaceFromImport(*T_Master, *T_Payments);
    } else {
        Book->InsertFromImport(*T_Master, *T_Payments);
    }
    // Reached only after the book has taken the document. If that throws, the staged document is
    // neither deleted nor counted.
    DeleteRecord();
    ++result.Booked;
}
