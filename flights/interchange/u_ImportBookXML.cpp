/*
 * Reads an interchange file and writes its flights into the motor or glider book. ImportFile
 * checks the root and the sender first, then takes the flights one by one: LocateFlight looks for
 * the sender's number in both books, ImporterOf picks the book by registration, and InsertFlight
 * or UpdateFlight writes through ApplyValues and WriteValue. Exceptions raised for one flight
 * cancel its record and end as a rejection, while those raised before the loop stop the whole
 * import. The importers keep state between calls: the sender's known numbers, the last located
 * flight and the snapshot of checked fields.
 */
#include "flights/interchange/u_ImportBookXML.h"
#include "framework/u_TTableCopy.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/statements/StatementFiles.h"
#include "core/Konstanty.h"
#include "flights/common/AircraftCommon.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include <QFileInfo>

namespace {
// The book's numbering answered by one query on the series: a batch of inserts does not
// re-read and re-filter the whole book for every number. What the quick rule of the
// numbering does not cover (a gap, a short key, the end of the series) goes to the book.
template <class TBook> class TImportNumbering : public TBook {
public:
    // Tries the cheapest way first: the successor of the last number given, if no row has it.
    // Otherwise it derives the series, compares the count of its rows with its highest number and
    // continues from there. Whenever the series is not a plain unbroken run, the book's own method
    // decides.
    QString GetNewDocumentNumber(QString& prefix) override
    {
        if (this->NumberWidth == 0 || prefix.isEmpty()) return TBook::GetNewDocumentNumber(prefix);
        engine::Database& db = this->ModuleDatabase();
        const QString table = engine::PlainTableName(this->T_Master->TableName());
        const QString key = this->T_Master->Fields(0)->FieldName();
        // the number after the last one handed out, when nobody took it meanwhile
        if (!LastNumber.isEmpty()) {
            const QString next = Following(LastNumber);
            if (!next.isEmpty()) {
                engine::Cursor c = db.Query(QStringLiteral("SELECT COUNT(*) FROM %2 WHERE %1 = :N").arg(key, table),
                                            {{QStringLiteral("N"), next}});
                // A number already in the table means somebody else has written to the series, so
                // it is measured again below.
                if (c.Next() && c.Int(0) == 0) return LastNumber = next;
            }
        }
        QString letters = prefix;
        {
            engine::Cursor c = db.Query(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table));
            // The letters come from the highest key in the table, cut to the length of the prefix;
            // an empty table keeps the prefix as given.
            if (c.Next() && !c.IsNull(0)) letters = c.Text(0).left(prefix.size());
        }
        // For letters "AB" and a period description beginning with 2024 the series is "AB-24".
        Series = letters + QLatin1Char('-') + CurrentPeriodDescription().mid(2, 2);
        engine::Cursor c = db.Query(QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2 WHERE %1 LIKE :Series").arg(key, table),
                                    {{QStringLiteral("Series"), Series + u'%'}});
        // Cleared before the fallbacks, so that the next call does not continue from a number that
        // no longer ends the series.
        LastNumber.clear();
        if (!c.Next()) return TBook::GetNewDocumentNumber(prefix);
        // The first number of a series: with a width of 4 it ends in 0001.
        if (c.Int(0) == 0 || c.IsNull(1)) return LastNumber = Series + QStringLiteral("%1").arg(1, this->NumberWidth, 10, QLatin1Char('0'));
        const QString last = c.Text(1);
        bool ok = false;
        const qint64 n = last.mid(Series.size()).toLongLong(&ok);
        const QString next = Following(last);
        // Fewer rows than the highest number means a gap: 5 rows ending in 0007 go to the book's
        // own method.
        if (!ok || c.Int(0) < n || next.isEmpty()) return TBook::GetNewDocumentNumber(prefix);
        return LastNumber = next;
    }

private:
    // last + 1 in the same series; empty for a short key or the end of the series
    QString Following(const QString& last) const
    {
        if (last.size() != Series.size() + this->NumberWidth || !last.startsWith(Series)) return {};
        bool ok = false;
        const qint64 next = last.mid(Series.size()).toLongLong(&ok) + 1;
        // With a width of 4, 9999 is followed by a five-digit number, which would break the key
        // length and its sorting as text.
        if (!ok || QString::number(next).size() > this->NumberWidth) return {};
        return Series + QStringLiteral("%1").arg(next, this->NumberWidth, 10, QLatin1Char('0'));
    }
    QString Series, LastNumber;
};

std::unique_ptr<TDM_Kniha> NewImportBook(bool glider)
{
    if (glider) return std::make_unique<TImportNumbering<TDM_PlKn>>();
    return std::make_unique<TImportNumbering<TDM_Mokn>>();
}
} // namespace

TCustomImportBookXML::TCustomImportBookXML(bool glider, engine::Engine* engine)
    : TCustomBookManager(glider, engine, NewImportBook(glider))
{
    // Called here and not in the base constructor, where a virtual call would not reach the
    // override below.
    OpenBook();
}

QString TCustomImportBookXML::BookName() const { return Glider ? QStringLiteral("Plachtařská") : QStringLiteral("Motorová"); }

void TCustomImportBookXML::OpenBook()
{
    TCustomBookManager::OpenBook();
    // UpdateFlight searches this list, so it has to be open besides the master.
    if (!Book->Q_Read->Active()) Book->Q_Read->ReopenWithSQL(true);
}

// Leaves the book's number in Found, which UpdateFlight then uses. The two calls belong together
// on the same importer, with no other LocateFlight in between.
bool TCustomImportBookXML::LocateFlight(const QString& sender, const QString& number)
{
    // the sender's flights of the book, read once: one query per file, not per flight
    if (KnownSender != sender) {
        Known.clear();
        const QString table = Glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn");
        engine::Cursor c = Book->ModuleDatabase().Query(
            QStringLiteral("SELECT ExtCisDokl, CisDokl FROM %1 WHERE VytvorenoVOrg = :O").arg(table), {{QStringLiteral("O"), sender}});
        while (c.Next()) Known.insert(c.Text(0), c.Text(1));
        KnownSender = sender;
    }
    // An unknown number gives an empty string, which counts as not found.
    Found = Known.value(number);
    return !Found.isEmpty();
}

void TCustomImportBookXML::InsertFlight(const QString& sender, const QString& number, const TXmlNode& flight)
{
    Book->InsertRecord();
    try {
        ApplyValues(sender, flight, true);
        Book->PostRecord();
    } catch (...) {
        // A failing cancel is swallowed so that the caller gets the original error as the reason
        // for the rejection.
        try { Book->CancelRecord(); } catch (...) {}
        throw;
    }
    // Keeps the cache in step with the book: if the same number comes again later in the file, it
    // is updated and not inserted twice. The book's number is read after the post.
    if (KnownSender == sender) Known.insert(number, Book->T_Master->FieldByName("CisDokl").AsString());
}

void TCustomImportBookXML::UpdateFlight(const QString& sender, const QString&, const TXmlNode& flight)
{
    TFilterQuery* q = Book->Q_Read;
    if (!q->Locate(q->strIndFieldNames(), Found)) {
        // The open list may be older than the table, so it is re-read once before the flight is
        // declared deleted.
        Book->RefreshRead();
        if (!q->Locate(q->strIndFieldNames(), Found)) throw Exception(QString::fromUtf8(SRecordAlreadyDeleted));
    }
    Book->EditCurrent();
    try {
        ApplyValues(sender, flight, false);
        Book->PostRecord();
    } catch (...) {
        try { Book->CancelRecord(); } catch (...) {}
        throw;
    }
}

// Fills the record that the caller has put into insert or edit state; posting and cancelling stay
// with the caller. Elements are written in file order, so a later element overrides what an
// earlier one set or caused to be recomputed.
void TCustomImportBookXML::ApplyValues(const QString& sender, const TXmlNode& flight, bool insert)
{
    Snapshot.clear();
    if (insert) {
        // Defaults go in before the elements, so a value from the file replaces them. A new flight
        // without Pilotni_funkce, or with an empty one, keeps "0".
        for (const TRelevantField& e : FieldTable)
            if (!e.DefaultValue.isEmpty()) WriteValue(e, e.DefaultValue, false);
    } else {
        // checked fields are compared with the stored flight, not with what an earlier
        // element (a landing time recomputing the duration) has made of them
        for (const TRelevantField& e : FieldTable)
            if (e.CheckChange) {
                TField& f = Book->T_Master->FieldByName(e.TargetField);
                Snapshot.insert(e.TargetField, {f.Value(), f.Text()});
            }
    }
    for (const TXmlNode& node : flight.Children) {
        auto it = std::find_if(FieldTable.cbegin(), FieldTable.cend(), [&](const TRelevantField& e) { return e.SourceField == node.Name; });
        // Unknown elements and those with nested elements are passed over without an error.
        if (it == FieldTable.cend() || !node.Children.isEmpty()) continue;
        // a text as written, spaces included; other values without the spaces around them
        const TFieldType type = Book->T_Master->FieldByName(it->TargetField).DataType();
        const bool text = !it->OnImportValue && (type == TFieldType::String || type == TFieldType::Memo);
        const QString& value = text ? node.Raw : node.Text;
        // elements without content leave the field as it is
        if (value.isEmpty()) continue;
        // Changes are checked on updates only; a new flight has nothing to compare with.
        WriteValue(*it, value, !insert);
    }
    // the sender's identity before the post: a second import finds the flight
    Book->T_Master->FieldByName("VytvorenoVOrg").SetAsString(sender);
}

// Converts the text by the entry's own converter or by the field type, then stores it. On an
// update, a checked field may only repeat the value the book had before; a different one raises an
// error, which makes UpdateFlight cancel the whole record.
void TCustomImportBookXML::WriteValue(const TRelevantField& entry, const QString& text, bool update)
{
    TField& f = Book->T_Master->FieldByName(entry.TargetField);
    auto bad = [&] { return Exception(Format(QString::fromUtf8(SXmlBadValue), text, f.DisplayLabel())); };
    QVariant value;
    if (entry.OnImportValue) {
        value = entry.OnImportValue(text);
    } else {
        switch (f.DataType()) {
        case TFieldType::Boolean: {
            bool b = false;
            if (!XmlBoolFromText(text, b)) throw bad();
            value = b;
            break;
        }
        case TFieldType::Currency: {
            Currency c;
            if (!XmlAmountFromText(text, c)) throw bad();
            value = QVariant::fromValue(c);
            break;
        }
        case TFieldType::Date:
        case TFieldType::DateTime: {
            QDate d;
            if (!XmlDateFromText(text, d)) throw bad();
            value = d;
            break;
        }
        default:
            try {
                value = f.Convert(text);
            } catch (const std::exception&) {
                // Conversion errors of other types are replaced by the same message, which names
                // the value and the field.
                throw bad();
            }
            break;
        }
    }
    if (update && entry.CheckChange) {
        const auto [stored, storedText] = Snapshot.value(entry.TargetField);
        bool same = false;
        // A stored null never counts as equal, so a value arriving for an empty checked field is
        // reported as a change.
        if (stored.isNull() || !stored.isValid()) same = false;
        else if (f.DataType() == TFieldType::Boolean) same = stored.toBool() == value.toBool();
        else if (f.DataType() == TFieldType::Currency) same = f.Convert(stored).value<Currency>() == value.value<Currency>();
        else same = f.FormatValue(stored, false) == f.FormatValue(value, false);
        if (same) {
            // Put back on purpose: an earlier element may have recomputed the field, as a landing
            // time does with the duration.
            f.SetValue(stored);
            return;
        }
        QString after = text;
        try {
            // Set merely to obtain the new value in the field's own format for the message; if the
            // field refuses it, the text from the file is shown. The exception below discards the
            // edit.
            f.SetValue(value);
            after = f.Text();
        } catch (const std::exception&) {
        }
        throw Exception(Format(QString::fromUtf8(SXmlChanged), f.DisplayLabel(), storedText, after));
    }
    f.SetValue(value);
}

TDM_ImportBookDispatchXML::TDM_ImportBookDispatchXML(engine::Engine* engine) : Engine(engine) {}
TDM_ImportBookDispatchXML::~TDM_ImportBookDispatchXML() = default;

// Creates both importers and the aircraft register. ImportFile calls it on first use; a repeated
// call replaces the importers, so the cache of pointers to them must be emptied as well.
void TDM_ImportBookDispatchXML::Prepare()
{
    Motor = std::make_unique<TCustomImportBookXML>(false, Engine);
    Glider = std::make_unique<TCustomImportBookXML>(true, Engine);
    Aircraft = std::make_unique<TDM_NabLtd>();
    Aircraft->Engine = Engine;
    Aircraft->DM_FinEvCreate();
    Aircraft->OpenDatasets(false);
    Cache.clear();
}

TCustomImportBookXML* TDM_ImportBookDispatchXML::ImporterOf(const QString& registration)
{
    auto it = Cache.constFind(registration);
    if (it != Cache.constEnd()) return it.value();
    int book = -1;
    TCustomImportBookXML* importer = nullptr;
    if (Aircraft->GetAircraftBook(registration, book)) importer = book == abMotor ? Motor.get() : book == abGlider ? Glider.get() : nullptr;
    // A null result is stored too, so an aircraft without a book is looked up once and not for
    // each of its flights.
    Cache.insert(registration, importer);
    return importer;
}

void TDM_ImportBookDispatchXML::ImportFile(const QString& fileName, int& flights, int& rejected)
{
    flights = rejected = 0;
    if (!Motor) Prepare();
    const TXmlNode root = ReadXmlFile(fileName);
    if (root.Name != u"Flight_Interchange")
        throw Exception(Format(QString::fromUtf8(SXmlReadError), QFileInfo(fileName).fileName(), QString::fromUtf8(SXmlNoRoot)));
    const QString ico = root.Attributes.value(QStringLiteral("OrganizationID")).trimmed();
    TDM_NabOrganizace organizations;
    organizations.Engine = Engine;
    organizations.DM_FinEvCreate();
    organizations.OpenDatasets(false);
    QString sender, senderName;
    if (!organizations.FindByICO(ico, sender, senderName)) throw Exception(Format(QString::fromUtf8(SXmlICONotFound), ico));
    if (OnSender) OnSender(sender, senderName);
    QList<const TXmlNode*> list;
    // The pointers lead into root, which must stay alive and unchanged until the loop ends.
    for (const TXmlNode& n : root.Children) list << &n;
    if (OnProgress) OnProgress(0, int(list.size()), QString::fromUtf8(SXmlProgress));
    auto reject = [&](const QString& key, const QString& reason) {
        ++rejected;
        if (OnReject) OnReject(key, reason);
    };
    for (int i = 0; i < list.size(); ++i) {
        const TXmlNode& flight = *list[i];
        // Counts each flight taken up, rejected ones included.
        ++flights;
        if (OnProgress) OnProgress(1, flights, QString::fromUtf8(SXmlProgress));
        // by name: a file with its elements in another order must not hit another flight
        const TXmlNode* numberNode = flight.Child("Cislo_dokladu");
        const QString number = numberNode ? numberNode->Text : QString();
        if (number.isEmpty()) {
            // The key is the position plus 3, so the first flight is reported as row 3.
            reject(Format(QString::fromUtf8(SXmlRowNumber), i + 3), QString::fromUtf8(SXmlNoNumber));
            continue;
        }
        try {
            const bool inMotor = Motor->LocateFlight(sender, number);
            // The glider book is asked only when the motor book does not know the number, so at
            // most one of the two flags is set.
            const bool inGlider = !inMotor && Glider->LocateFlight(sender, number);
            const TXmlNode* registrationNode = flight.Child("Imatrikulace");
            const QString registration = registrationNode ? registrationNode->Text : QString();
            if (registration.isEmpty()) {
                reject(number, QString::fromUtf8(SXmlNoRegistration));
                continue;
            }
            TCustomImportBookXML* importer = ImporterOf(registration);
            if (!importer) {
                reject(number, Format(QString::fromUtf8(SXmlNoBook), registration));
                continue;
            }
            // A flight already held by the other book is refused; inserting it here would leave it
            // in both. If it is found in the glider book while the registration now belongs to the
            // motor book, the message names both.
            if ((importer == Motor.get() && inGlider) || (importer == Glider.get() && inMotor)) {
                reject(number, Format(QString::fromUtf8(SXmlOtherBook), inGlider ? Glider->BookName() : Motor->BookName(),
                                      registration, importer->BookName()));
                continue;
            }
            if (inMotor || inGlider) importer->UpdateFlight(sender, number, flight);
            else importer->InsertFlight(sender, number, flight);
        } catch (const std::exception& e) {
            // The loop goes on after this, so one bad value costs one flight and those already
            // posted stay.
            reject(number, ErrorText(e));
        }
    }
    if (OnProgress) OnProgress(2, flights, QString());
}
