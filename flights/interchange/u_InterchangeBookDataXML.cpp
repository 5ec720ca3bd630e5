/*
 * Shared ground of the flight book export and import: the text forms of dates, amounts and flags,
 * the tables pairing XML elements with book fields, the document that is written, and the base
 * class that opens a book. The managers fill their FieldTable at construction; the export reads
 * list columns by SourceField, and the import writes master fields by TargetField. A document is
 * started with NewDocument, collects flights and is turned into bytes by SaveToFile, which parses
 * them back and compares them before the disk is touched.
 */
#include "flights/interchange/u_InterchangeBookDataXML.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/statements/StatementFiles.h"
#include "core/Konstanty.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

// Day, month and year with leading zeros, such as 05.03.2024; an invalid date gives an empty text.
QString XmlDateText(const QDate& date)
{
    if (!date.isValid()) return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

bool XmlDateFromText(const QString& text, QDate& out)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3) return false;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    // Day and month may have one digit, the year needs exactly four characters: 5.3.2024 passes,
    // 5.3.24 does not, nor does "5. 3. 2024", where the space makes the last part five long.
    if (!okD || !okM || !okY || parts[2].size() != 4) return false;
    out = QDate(y, m, d);
    // Catches days that do not exist, such as 31.2.2024. The output is overwritten even then, so
    // callers must look at the result.
    return out.isValid();
}

// Works on the raw integer in ten-thousandths, without floating point. Raw -125000 splits into 12
// and "5000", loses its trailing zeros and becomes "-12,5"; raw 10000 has no fraction left and
// becomes "1" without a comma.
QString XmlAmountText(const Currency& amount)
{
    const int64_t raw = amount.ToRaw();
    // Negated as unsigned, because the smallest int64 has no positive counterpart.
    const uint64_t abs = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    QString text = QString::number(abs / 10000);
    QString frac = QStringLiteral("%1").arg(abs % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(u'0')) frac.chop(1);
    if (!frac.isEmpty()) text += u',' + frac;
    return raw < 0 ? u'-' + text : text;
}

bool XmlAmountFromText(const QString& text, Currency& out)
{
    const QString t = text.trimmed();
    // Points and spaces are refused and not interpreted, so "1.250" or "1 250" cannot be taken for
    // a different amount.
    if (t.isEmpty() || t.contains(u'.') || t.contains(u' ')) return false;
    return Currency::TryParse(t, out);
}

QString XmlBoolText(bool value) { return value ? QStringLiteral("T") : QStringLiteral("F"); }

// Takes T and F in either case, else a number where anything but zero is true: "0" gives false,
// "-1" true. Other texts, the empty one included, return false and leave the output alone.
bool XmlBoolFromText(const QString& text, bool& out)
{
    const QString t = text.trimmed();
    if (t.compare(u"T", Qt::CaseInsensitive) == 0) return out = true, true;
    if (t.compare(u"F", Qt::CaseInsensitive) == 0) return out = false, true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok) return false;
    out = n != 0;
    return true;
}

namespace {
struct TFieldRow {
    const char* Source;
    const char* Target;
    bool Check;
    const char* Default;
};

// Adds to what the table already holds, so the tables of the two books can extend the common one.
void AppendFieldRows(TArrRelavantFields& fields, std::initializer_list<TFieldRow> rows)
{
    for (const TFieldRow& r : rows) {
        TRelevantField f;
        f.SourceField = QString::fromLatin1(r.Source);
        f.TargetField = QString::fromLatin1(r.Target);
        f.CheckChange = r.Check;
        f.DefaultValue = QString::fromLatin1(r.Default);
        fields << f;
    }
}
} // namespace

// Starts the table afresh, so it has to run before the rows of a particular book are added.
// Cislo_dokladu must stay first: the export messages take the first value of a flight as its
// number. Rows with true are the ones an update may not change, and the last column is the default
// for a new flight.
void FillKnihaFieldTable(TArrRelavantFields& fields)
{
    fields.clear();
    AppendFieldRows(fields, {{"Cislo_dokladu", "ExtCisDokl", false, ""},
                             {"Datum", "Datum", false, ""},
                             {"Imatrikulace", "Imatrikulace", false, ""},
                             {"Oznaceni_1", "Clen1Ozn", false, ""},
                             {"Oznaceni_2", "Clen2Ozn", false, ""},
                             {"Pilotni_funkce", "PilotMod", false, "0"},
                             {"Ukol", "Ukol", false, ""},
                             {"Cas_startu", "CasStartu", false, ""},
                             {"Cas_pristani", "CasPrist", false, ""},
                             {"Cas_letu", "CasLetu", true, ""},
                             {"Pocet_startu", "PocStartu", true, ""},
                             {"Misto_vzletu", "MistVzletu", false, ""},
                             {"Misto_pristani", "MistPrist", false, ""},
                             {"Akrobat_let", "AkrobLet", true, ""},
                             {"Doba_akrobacie", "AkrobDoba", true, ""},
                             {"Nocni_let", "NocniLet", false, ""},
                             {"Doba_noc_letu", "NocniDoba", false, ""},
                             {"Podle_pristroju", "Pristroje", false, ""},
                             {"Podle_prist_doba", "PristrojeDoba", false, ""},
                             {"VztahKLetadlu", "VztahKLetadlu", false, ""},
                             {"AktVlastniDokument", "AktVlastniDokument", false, ""},
                             {"Pronajem", "Pronajem", true, ""},
                             {"Pronajem_hod", "PronHod", true, ""},
                             {"Pronajem_start", "PronStart", true, ""},
                             {"Cena_pronajmu", "PronCena", true, ""},
                             {"DPH_za_sport_cin", "PronDPHSport", false, ""},
                             {"Trat", "Trat", false, ""},
                             {"ProvedenoVOrg", "ProvedenoVOrg", true, ""}});
}

void FillMoknFieldTable(TArrRelavantFields& fields)
{
    FillKnihaFieldTable(fields);
    // A new motor flight without Vicepilotni gets "F".
    AppendFieldRows(fields, {{"IFR", "IFR", false, ""}, {"IFR_Doba", "IFRDoba", false, ""}, {"Vicepilotni", "Vicepilotni", false, "F"}});
}

void FillPlKnFieldTable(TArrRelavantFields& fields)
{
    FillKnihaFieldTable(fields);
    AppendFieldRows(fields, {{"Zpusob_vzletu", "ZpusVzlet", false, "M"}});
}

void TBookDocumentXML::NewDocument(const QString& organizationId)
{
    OrgId = organizationId;
    Flights.clear();
}

// Returns the UTF-16 code of the first character that XML 1.0 does not allow, or -1 if there is
// none. A vertical tab gives 11.
int XmlUncarriedCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A complete surrogate pair is one valid character above U+FFFF and is skipped whole; a
        // lone half falls through to the range test and is reported.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        const bool carried = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!carried) return c;
    }
    return -1;
}

namespace {
// A carriage return goes as a character reference: the reader turns a written one into a
// line feed. A CDATA section cannot hold one so, and is cut around it.
void WriteXmlText(QXmlStreamWriter& w, const QString& text, bool cdata)
{
    const QStringList parts = text.split(u'\r');
    // One reference goes between each two parts: "a\rb" is written as a, the reference, b.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) w.writeEntityReference(QStringLiteral("#13"));
        // Two returns in a row leave an empty part, which would otherwise produce an empty CDATA
        // section.
        if (parts[i].isEmpty()) continue;
        if (cdata) w.writeCDATA(parts[i]); // splits its own end marker
        else w.writeCharacters(parts[i]);
    }
}
} // namespace

QByteArray TBookDocumentXML::ToBytes() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Flight_Interchange"));
    w.writeAttribute(QStringLiteral("OrganizationID"), OrgId);
    for (const TXmlFlight& flight : Flights) {
        w.writeStartElement(QStringLiteral("Flight"));
        for (const TXmlFlightValue& v : flight) {
            w.writeStartElement(v.Name);
            WriteXmlText(w, v.Text, v.CData);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Parses the bytes with the import's reader and compares them with the document in names, counts
// and untrimmed text. The first difference raises an exception naming the flight and the element.
void TBookDocumentXML::CheckReadBack(const QString& fileName, const QByteArray& bytes) const
{
    const auto refuse = [&](const QString& number, const QString& element) {
        throw Exception(Format(QString::fromUtf8(SXmlNotReadBack), QDir::toNativeSeparators(fileName), number, element));
    };
    const TXmlNode root = ReadXmlBytes(fileName, bytes);
    // The number of flights is compared here, and that of the elements below, before either is
    // used as an index.
    if (root.Name != u"Flight_Interchange" || root.Attributes.value(QStringLiteral("OrganizationID")) != OrgId ||
        root.Children.size() != Flights.size())
        refuse({}, QStringLiteral("Flight_Interchange"));
    for (qsizetype i = 0; i < Flights.size(); ++i) {
        const TXmlFlight& flight = Flights[i];
        const QList<TXmlNode>& read = root.Children[i].Children;
        const QString number = flight.isEmpty() ? QString() : flight.first().Text;
        if (read.size() != flight.size()) refuse(number, QStringLiteral("Flight"));
        for (qsizetype j = 0; j < flight.size(); ++j)
            if (read[j].Name != flight[j].Name || read[j].Raw != flight[j].Text) refuse(number, flight[j].Name);
    }
}

void TBookDocumentXML::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = ToBytes();
    CheckReadBack(fileName, bytes); // the import reads back what is written, or nothing is
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(Format(QString::fromUtf8(SXmlWriteError), QDir::toNativeSeparators(fileName), f.errorString()));
}

// The import passes a book with its own numbering; without one, the plain book of the given kind
// is created.
TCustomBookManager::TCustomBookManager(bool glider, engine::Engine* engine, std::unique_ptr<TDM_Kniha> book)
    : Book(std::move(book)), Glider(glider)
{
    if (!Book) {
        if (glider) Book = std::make_unique<TDM_PlKn>();
        else Book = std::make_unique<TDM_Mokn>();
    }
    Book->Engine = engine;
    Book->DM_FinEvCreate();
    Organizations = std::make_unique<TDM_NabOrganizace>();
    Organizations->Engine = engine;
    Organizations->DM_FinEvCreate();
    Organizations->OpenDatasets(false);
    if (glider) FillPlKnFieldTable(FieldTable);
    else FillMoknFieldTable(FieldTable);
    for (TRelevantField& f : FieldTable)
        if (f.SourceField == u"ProvedenoVOrg") {
            // Both converters capture this, so a manager must not be copied or moved once its
            // table is filled.
            f.OnExportValue = [this](const QVariant& v) { return OrganizationToICO(v); };
            f.OnImportValue = [this](const QString& t) { return ICOToOrganization(t); };
        }
}

TCustomBookManager::~TCustomBookManager() = default;

void TCustomBookManager::OpenBook()
{
    Book->OpenDatasets(false);
    Book->OpenMaster(false);
}

QString TCustomBookManager::OrganizationToICO(const QVariant& account)
{
    const QString indx = account.isNull() ? QString() : account.toString().trimmed();
    // A flight without an organization was carried out by the own one. OwnICO has to be set by the
    // caller beforehand.
    if (indx.isEmpty()) return OwnICO;
    TFilterQuery* q = Organizations->Q_Read;
    if (!q->Active()) q->Open();
    // An account missing from the register raises, and ExportBooks does not catch it, so the whole
    // export ends.
    if (!q->Locate(QStringLiteral("Indx"), indx)) throw Exception(Format(QString::fromUtf8(SXmlOrganizationNotFound), indx));
    return q->FieldByName("ICO").AsString();
}

QVariant TCustomBookManager::ICOToOrganization(const QString& ico)
{
    const QString indx = Organizations->FindIndxByICO(ico.trimmed());
    // During an import this rejects only the flight being written.
    if (indx.isEmpty()) throw Exception(Format(QString::fromUtf8(SXmlICONotFound), ico));
    return indx;
}
