/*
 * Turns the rows of the motor and glider book lists into one interchange document. ExportBooks
 * runs one manager per book over a shared TBookDocumentXML; ExportRecords walks the list,
 * ExportRowRule decides whether a row goes out and with which closing value, and ExportFlight
 * converts its fields to text. An exception from either book leaves before SaveToFile, so the
 * target file is not touched.
 */
#include "flights/interchange/u_ExportBookXML.h"
#include "core/Konstanty.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/books/Kniha_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include <QSet>

bool ExportRowRule(int mode, const QVariant& relation, bool rented, const QString& ownDocumentation, QString& closing)
{
    closing = QStringLiteral("T");
    if (mode == 1) return true;
    // A missing relation counts as 0: the row goes out with "T".
    const int r = relation.isNull() || !relation.isValid() ? 0 : relation.toInt();
    switch (r) {
    case 0: return true;
    // Relation 1 goes out just for rented flights and always closes with "F", whatever the row
    // stores.
    case 1: closing = QStringLiteral("F"); return rented;
    case 2: return false;
    default: closing = ownDocumentation == u"T" ? QStringLiteral("T") : QStringLiteral("F"); return true;
    }
}

TCustomExportBookXML::TCustomExportBookXML(bool glider, engine::Engine* engine, int mode, const QStringList& registrations)
    : TCustomBookManager(glider, engine), Mode(mode), Registrations(registrations)
{
}

void TCustomExportBookXML::ExportRecords(TBookDocumentXML& document)
{
    OpenBook();
    TFilterQuery* q = Book->Q_Read;
    if (!q->Active()) q->ReopenWithSQL(true);
    QSet<QString> wanted;
    // Trimmed here and in the row loop, so padding on either side cannot hide an aircraft.
    for (const QString& r : Registrations) wanted.insert(r.trimmed());
    const int total = q->RecordCount();
    if (OnProgress) OnProgress(0, total, QString::fromUtf8(SXmlProgress));
    int done = 0;
    // the list is in the order of the numbers
    for (q->First(); !q->Eof(); q->Next()) {
        // Counts skipped rows too, so that the progress runs up to the total of the whole list.
        ++done;
        if (OnProgress && done % 100 == 0) OnProgress(1, done, QString::fromUtf8(SXmlProgress));
        if (!wanted.contains(q->FieldByName("Imatrikulace").AsString().trimmed())) continue;
        QString closing;
        if (!ExportRowRule(Mode, q->FieldByName("VztahKLetadlu").Value(), q->FieldByName("Pronajem").AsBoolean(),
                           q->FieldByName("AktVlastniDokument").AsString(), closing))
            continue;
        document.AppendFlight(ExportFlight(*q, closing));
    }
    if (OnProgress) OnProgress(2, done, QString());
}

TXmlFlight TCustomExportBookXML::ExportFlight(TDataSet& row, const QString& closing)
{
    TXmlFlight flight;
    // One more than the table, for the closing element.
    flight.reserve(FieldTable.size() + 1);
    for (const TRelevantField& e : FieldTable) {
        TField& f = row.FieldByName(e.SourceField);
        TXmlFlightValue v{e.SourceField, {}, false};
        // The converter is asked before the null check: an empty ProvedenoVOrg has to become the
        // own company number, not an empty element.
        if (e.OnExportValue) {
            v.Text = e.OnExportValue(f.Value());
        } else if (f.IsBlob()) {
            v.Text = f.Value().toString();
            v.CData = true;
        } else if (!f.IsNull()) {
            switch (f.DataType()) {
            case TFieldType::Boolean: v.Text = XmlBoolText(f.AsBoolean()); break;
            case TFieldType::Date:
            case TFieldType::DateTime: v.Text = XmlDateText(f.AsDate()); break;
            case TFieldType::Currency:
            case TFieldType::Float:
            case TFieldType::Bcd: v.Text = XmlAmountText(f.AsCurrency()); break;
            // a text as stored: AsString drops the no-break spaces of formatted numbers
            case TFieldType::String: v.Text = f.Value().toString(); break;
            default: v.Text = f.AsString(); break;
            }
        }
        // refused before anything is written, naming the flight and the field
        if (const int c = XmlUncarriedCharacter(v.Text); c >= 0)
            throw Exception(Format(QString::fromUtf8(SXmlUncarriedCharacter), flight.isEmpty() ? v.Text : flight.first().Text,
                                   f.DisplayLabel(), QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper()));
        flight << v;
    }
    // The table has already written an element of this name with the stored value. The import
    // applies elements in file order, so this later one wins and must stay behind the loop.
    flight << TXmlFlightValue{QStringLiteral("AktVlastniDokument"), closing, false};
    return flight;
}

void ExportBooks(engine::Engine* engine, int mode, const QStringList& registrations, const QString& fileName,
                 const QString& ownICO, const TProgressEvent& progress)
{
    TBookDocumentXML document;
    document.NewDocument(ownICO);
    for (bool glider : {false, true}) {
        TCustomExportBookXML book(glider, engine, mode, registrations);
        // Needed before ExportRecords, whose converter for ProvedenoVOrg reads it.
        book.OwnICO = ownICO;
        book.OnProgress = progress;
        book.ExportRecords(document);
    }
    document.SaveToFile(fileName);
}
