#include "accounts/statements/StatementFiles.h"
#include "accounts/statements/StatementTexts.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <array>
#include <vector>
#include <cstdio>
#include <cstdlib>
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

namespace {
// Unicode of the bytes 80h-FFh.
constexpr std::array<char16_t, 128> Cp852High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};
constexpr std::array<char16_t, 128> Cp1250High = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

QString DecodeHigh(const QByteArray& bytes, const std::array<char16_t, 128>& high)
{
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += b < 0x80 ? QChar(b) : QChar(high[b - 0x80]);
    }
    return s;
}

QByteArray EncodeHigh(const QString& text, const std::array<char16_t, 128>& high)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.unicode() < 0x80) {
            out += char(ch.unicode());
            continue;
        }
        char b = '?';
        for (int i = 0; i < 128; ++i)
            if (high[size_t(i)] == ch.unicode()) {
                b = char(0x80 + i);
                break;
            }
        out += b;
    }
    return out;
}

[[noreturn]] void FailStatement(const QString& path, const QString& reason)
{
    throw Exception(Format(QString::fromUtf8(SImportFileError), QFileInfo(path).fileName(), reason));
}

void CheckStatementSize(const QString& path, qint64 size)
{
    if (size > StatementFileLimit)
        FailStatement(path, Format(QString::fromUtf8(SImportTooLarge), int(StatementFileLimit / (1024 * 1024))));
}

// Text fields longer than the staging table's are refused, not cut.
void CheckStatementDocument(const QString& path, const TStatementDocument& d, int position)
{
    if (d.Number.trimmed().isEmpty()) FailStatement(path, Format(QString::fromUtf8(SImportNoNumber), position));
    struct TLimit { const QString& Text; const char* What; int Size; };
    for (const TLimit& l : {TLimit{d.Number, "číslo dokladu", 10}, TLimit{d.Description, "popis", 50},
                            TLimit{d.Counterparty, "název adresy", 50}})
        if (l.Text.size() > l.Size)
            FailStatement(path, Format(QString::fromUtf8(SImportTooLong), d.Number.left(20), QString::fromUtf8(l.What), l.Size));
}

void CheckStatementDocuments(const QString& path, const QList<TStatementDocument>& docs)
{
    QSet<QString> seen;
    for (int i = 0; i < docs.size(); ++i) {
        CheckStatementDocument(path, docs[i], i + 1);
        if (seen.contains(docs[i].Number)) FailStatement(path, Format(QString::fromUtf8(SImportDuplicate), docs[i].Number));
        seen.insert(docs[i].Number);
    }
}

// A decimal with "." and no thousands separator.
bool ParseStatementAmount(const QString& text, Currency& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(u',') || t.contains(u' ')) return false;
    return Currency::TryParse(t, out);
}

QByteArray ReadLimitedFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) FailStatement(path, QString::fromUtf8(SImportCannotOpen));
    CheckStatementSize(path, f.size());
    return f.readAll();
}

// --- XML ---

// The text of the file by its declared encoding: UTF-8 (also undeclared), ISO-8859-1 or
// windows-1250; the declaration is relabelled UTF-8 for the parser.
QString DecodeStatementXml(const QString& path, QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']*)["'])"));
    const QString head = QString::fromLatin1(bytes.left(200));
    const QRegularExpressionMatch m = decl.match(head);
    const QString label = m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
    const QString l = label.toLower();
    QString text;
    if (l == u"utf-8" || l == u"utf8") {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) FailStatement(path, Format(QString::fromUtf8(SImportWrongEncoding), label));
    } else if (l == u"iso-8859-1" || l == u"latin1" || l == u"latin-1" || l == u"iso8859-1") {
        text = QString::fromLatin1(bytes);
    } else if (l == u"windows-1250" || l == u"cp1250" || l == u"x-cp1250") {
        text = DecodeWindows1250(bytes);
    } else {
        FailStatement(path, Format(QString::fromUtf8(SImportBadEncoding), label));
    }
    if (m.hasMatch()) {
        const qsizetype at = text.indexOf(label, m.capturedStart(1));
        if (at >= 0) text.replace(at, label.size(), QStringLiteral("UTF-8"));
    }
    return text;
}

// A refusal of the reader's place in Czech (the reader's own texts are English).
[[noreturn]] void FailXml(const QString& path, const QXmlStreamReader& xml, const char* text)
{
    FailStatement(path, Format(QString::fromUtf8(text), int(xml.lineNumber()), int(xml.columnNumber())));
}

// The element the reader stands on, with its descendants (no DTD, no entity references).
void ReadXmlNode(QXmlStreamReader& xml, TXmlNode& node, int depth, const QString& path)
{
    node.Name = xml.name().toString();
    for (const QXmlStreamAttribute& a : xml.attributes()) node.Attributes.insert(a.name().toString(), a.value().toString());
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth > 64) FailXml(path, xml, SImportXmlDeep);
            node.Children.append(TXmlNode());
            ReadXmlNode(xml, node.Children.last(), depth + 1, path);
            break;
        case QXmlStreamReader::Characters: node.Text += xml.text(); break;
        case QXmlStreamReader::EndElement:
            node.Raw = node.Text;
            node.Text = node.Text.trimmed();
            return;
        case QXmlStreamReader::DTD: FailStatement(path, QString::fromUtf8(SImportDtd));
        case QXmlStreamReader::EntityReference:
            FailStatement(path, Format(QString::fromUtf8(SImportEntity), xml.name().toString()));
        default: break;
        }
    }
}

TXmlNode ParseStatementXml(const QString& path, const QString& text)
{
    QXmlStreamReader xml(text);
    TXmlNode root;
    bool haveRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD) FailStatement(path, QString::fromUtf8(SImportDtd));
        if (t == QXmlStreamReader::EntityReference)
            FailStatement(path, Format(QString::fromUtf8(SImportEntity), xml.name().toString()));
        if (t == QXmlStreamReader::StartElement && !haveRoot) {
            ReadXmlNode(xml, root, 0, path);
            haveRoot = true;
        }
    }
    if (xml.hasError())
        FailXml(path, xml, xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? SImportXmlEnds : SImportBadXml);
    return root;
}

// A VAT sum of the summary: not zero.
bool StatementSumNonZero(const QString& path, const QString& number, const TXmlNode* n, const char* name)
{
    if (!n) return false;
    Currency c;
    if (n->Text.isEmpty()) return false;
    if (!ParseStatementAmount(n->Text, c))
        FailStatement(path, Format(QString::fromUtf8(SImportBadValue), number, QString::fromLatin1(name), n->Text));
    return c.ToRaw() != 0;
}

int StatementRate(const QString& path, const QString& number, const TXmlNode& doc, const char* name)
{
    const TXmlNode* n = doc.Child(name);
    Currency c;
    if (!n || !ParseStatementAmount(n->Text, c))
        FailStatement(path, Format(QString::fromUtf8(SImportBadValue), number, QString::fromLatin1(name), n ? n->Text : QString()));
    return int((c.ToRaw() + 5000) / 10000);
}

// --- tables ---

// The required fields of a table source.
const char* const StatementTableFields[] = {"Doklad", "Celkem", "DatUcPr", "Vydej", "Popis", "AdNazev",
                                            "ZSazba", "ZaklZS", "SSazba", "ZaklSS"};

// A record read from either table kind, by field name.
struct TStatementRecord {
    QHash<QString, QVariant> Values; // upper-case names; text as bytes, numbers as Currency raw, dates, flags
};

TStatementDocument StatementFromRecord(const QString& path, int position, const TStatementRecord& r)
{
    auto bytes = [&](const char* name) { return r.Values.value(QString::fromLatin1(name).toUpper()).toByteArray(); };
    auto raw = [&](const char* name) { return r.Values.value(QString::fromLatin1(name).toUpper()).toLongLong(); };
    TStatementDocument d;
    d.Number = DecodeCp852(bytes("Doklad")).trimmed();
    if (d.Number.isEmpty()) FailStatement(path, Format(QString::fromUtf8(SImportNoNumber), position));
    const QVariant amount = r.Values.value(QStringLiteral("CELKEM"));
    if (!amount.isValid() || amount.isNull())
        FailStatement(path, Format(QString::fromUtf8(SImportMissingValue), d.Number, QStringLiteral("Celkem")));
    d.Amount = Currency::FromRaw(amount.toLongLong());
    d.Date = r.Values.value(QStringLiteral("DATUCPR")).toDate();
    if (!d.Date.isValid()) FailStatement(path, Format(QString::fromUtf8(SImportMissingValue), d.Number, QStringLiteral("DatUcPr")));
    d.Expense = r.Values.value(QStringLiteral("VYDEJ")).toBool();
    d.Description = DecodeCp852(bytes("Popis")).trimmed();
    d.Counterparty = DecodeCp852(bytes("AdNazev")).trimmed();
    // the reduced rate wins over the basic one here
    if (raw("ZaklZS") != 0) d.VatRate = int((raw("ZSazba") + 5000) / 10000);
    if (raw("ZaklSS") != 0) d.VatRate = int((raw("SSazba") + 5000) / 10000);
    return d;
}

quint32 LittleEndian(const QByteArray& b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// A numeric text of a dBASE field ("." decimal) in ten-thousandths.
QVariant DbaseNumber(const QString& path, const QString& number, const char* name, const QByteArray& text)
{
    const QString t = QString::fromLatin1(text).trimmed();
    if (t.isEmpty()) return QVariant(qlonglong(0));
    Currency c;
    if (!ParseStatementAmount(t, c))
        FailStatement(path, Format(QString::fromUtf8(SImportBadValue), number, QString::fromLatin1(name), t));
    return QVariant(qlonglong(c.ToRaw()));
}

// The library's complaints, kept instead of printed; they are English and never shown: an
// error refuses the file in Czech.
struct TPxError {
    QString Text;
};

void PxErrorHandler(pxdoc_t*, int level, const char* msg, void* data)
{
    auto* e = static_cast<TPxError*>(data);
    if (e && level != PX_Warning && e->Text.isEmpty()) e->Text = QString::fromLocal8Bit(msg);
}
} // namespace

QString DecodeCp852(const QByteArray& bytes) { return DecodeHigh(bytes, Cp852High); }
QString DecodeWindows1250(const QByteArray& bytes) { return DecodeHigh(bytes, Cp1250High); }
QByteArray EncodeWindows1250(const QString& text) { return EncodeHigh(text, Cp1250High); }
QByteArray EncodeCp852(const QString& text) { return EncodeHigh(text, Cp852High); }

QList<TStatementDocument> ReadStatementFile(const QString& path, bool bank)
{
    const QString suffix = QFileInfo(path).suffix();
    const QString ext = suffix.toLower();
    if (ext == u"xml") return ReadMoneyDataXml(path, bank);
    if (ext == u"dbf") return ReadDbaseStatement(path);
    if (ext == u"db") return ReadParadoxStatement(path);
    throw Exception(Format(QString::fromUtf8(SImportUnknownExtension), QStringLiteral(".") + suffix));
}

TXmlNode ReadXmlFile(const QString& path) { return ReadXmlBytes(path, ReadLimitedFile(path)); }

TXmlNode ReadXmlBytes(const QString& path, const QByteArray& bytes)
{
    CheckStatementSize(path, bytes.size());
    return ParseStatementXml(path, DecodeStatementXml(path, bytes));
}

QList<TStatementDocument> ReadMoneyDataXml(const QString& path, bool bank)
{
    const TXmlNode root = ReadXmlFile(path);
    if (root.Name != u"MoneyData") FailStatement(path, QString::fromUtf8(SImportNoRoot));
    const char* listName = bank ? "SeznamBankDokl" : "SeznamPokDokl";
    const TXmlNode* list = root.Child(listName);
    if (!list) FailStatement(path, Format(QString::fromUtf8(SImportNoList), QString::fromLatin1(listName)));
    QList<TStatementDocument> docs;
    docs.reserve(list->Children.size());
    for (const TXmlNode& n : list->Children) {
        TStatementDocument d;
        const TXmlNode* number = n.Child("Doklad");
        d.Number = number ? number->Text : QString();
        if (d.Number.isEmpty()) FailStatement(path, Format(QString::fromUtf8(SImportNoNumber), int(docs.size() + 1)));
        auto need = [&](const char* name) -> const TXmlNode& {
            const TXmlNode* c = n.Child(name);
            if (!c || c->Text.isEmpty())
                FailStatement(path, Format(QString::fromUtf8(SImportMissingValue), d.Number, QString::fromLatin1(name)));
            return *c;
        };
        const TXmlNode& amount = need("Celkem");
        if (!ParseStatementAmount(amount.Text, d.Amount))
            FailStatement(path, Format(QString::fromUtf8(SImportBadValue), d.Number, QStringLiteral("Celkem"), amount.Text));
        const TXmlNode& date = need("DatUcPr");
        d.Date = QDate::fromString(date.Text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.Date.isValid())
            FailStatement(path, Format(QString::fromUtf8(SImportBadValue), d.Number, QStringLiteral("DatUcPr"), date.Text));
        if (const TXmlNode* v = n.Child("Vydej")) d.Expense = v->Text.trimmed() == u"1";
        if (const TXmlNode* p = n.Child("Popis")) d.Description = p->Text;
        if (const TXmlNode* a = n.Child("Adresa"))
            if (const TXmlNode* name = a->Child("ObchNazev")) d.Counterparty = name->Text;
        if (const TXmlNode* vat = n.Child("SouhrnDPH")) {
            // the basic rate wins over the reduced one
            if (StatementSumNonZero(path, d.Number, vat->Child("DPH5"), "DPH5")) d.VatRate = StatementRate(path, d.Number, n, "SSazba");
            if (StatementSumNonZero(path, d.Number, vat->Child("DPH22"), "DPH22")) d.VatRate = StatementRate(path, d.Number, n, "ZSazba");
        }
        docs << d;
    }
    CheckStatementDocuments(path, docs);
    return docs;
}

QList<TStatementDocument> ReadDbaseStatement(const QString& path)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) FailStatement(path, QString::fromUtf8(SImportCannotOpen));
        CheckStatementSize(path, f.size());
        const QByteArray head = f.read(32);
        if (head.size() < 32) FailStatement(path, QString::fromUtf8(SImportTruncated));
        const qint64 records = LittleEndian(head, 4, 4), headerSize = LittleEndian(head, 8, 2), recordSize = LittleEndian(head, 10, 2);
        if (headerSize < 33 || recordSize < 1 || f.size() < headerSize + records * recordSize)
            FailStatement(path, QString::fromUtf8(SImportTruncated));
    }
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!h) FailStatement(path, QString::fromUtf8(SImportTruncated));
    struct TClose { DBFHandle H; ~TClose() { DBFClose(H); } } close{h};
    QHash<QString, int> index;
    for (const char* name : StatementTableFields) {
        const int i = DBFGetFieldIndex(h, name);
        if (i < 0) FailStatement(path, Format(QString::fromUtf8(SImportNoField), QString::fromLatin1(name)));
        index.insert(QString::fromLatin1(name).toUpper(), i);
    }
    const int del = DBFGetFieldIndex(h, "Del");
    QList<TStatementDocument> docs;
    const int n = DBFGetRecordCount(h);
    for (int r = 0; r < n; ++r) {
        if (DBFIsRecordDeleted(h, r)) continue;
        if (del >= 0 && !DBFIsAttributeNULL(h, r, del)) {
            const char c = DBFReadLogicalAttribute(h, r, del)[0];
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') continue;
        }
        TStatementRecord rec;
        const QString number = DecodeCp852(QByteArray(DBFReadStringAttribute(h, r, index.value(QStringLiteral("DOKLAD"))))).trimmed();
        for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
            const QByteArray text(DBFReadStringAttribute(h, r, it.value()));
            const char type = DBFGetNativeFieldType(h, it.value());
            if (it.key() == u"DATUCPR") {
                rec.Values.insert(it.key(), QDate::fromString(QString::fromLatin1(text).trimmed(), QStringLiteral("yyyyMMdd")));
            } else if (it.key() == u"VYDEJ") {
                const char c = text.isEmpty() ? 'F' : text[0];
                rec.Values.insert(it.key(), c == 'T' || c == 't' || c == 'Y' || c == 'y' || (type != 'L' && c == '1'));
            } else if (type == 'N' || type == 'F') {
                rec.Values.insert(it.key(), DbaseNumber(path, number, it.key().toLatin1().constData(), text));
            } else {
                rec.Values.insert(it.key(), text);
            }
        }
        docs << StatementFromRecord(path, int(docs.size() + 1), rec);
    }
    CheckStatementDocuments(path, docs);
    return docs;
}

namespace {
// What the library trusts of a Paradox table's header, checked against the file first: it
// reads an encrypted, unknown or inconsistent table without end, or writes English lines to
// the terminal.
void CheckParadoxHeader(const QString& path, QFile& f)
{
    const auto truncated = [&] { FailStatement(path, QString::fromUtf8(SImportTruncated)); };
    const QByteArray head = f.read(0x78);
    if (head.size() < 0x58) truncated();
    const auto byte = [&](int at) { return int(static_cast<unsigned char>(head[at])); };
    const int version = byte(0x39);
    if (version < 3 || version > 12) FailStatement(path, Format(QString::fromUtf8(SImportParadoxVersion), version));
    if (byte(4) != 0 && byte(4) != 2) FailStatement(path, QString::fromUtf8(SImportNotParadoxTable)); // keyed, unkeyed
    // tables of version 4.0 and later have a data header after the common one
    const bool dataHeader = version >= 5;
    const int fieldsAt = dataHeader ? 0x78 : 0x58;
    if (head.size() < fieldsAt) truncated();
    // no password: the first key is empty, or says "the second one counts" and the second is
    // empty (only a data header has the second)
    const quint32 key1 = LittleEndian(head, 0x25, 4);
    if (key1 != 0 && !(key1 == 0xff00ff00u && dataHeader && LittleEndian(head, 0x5C, 4) == 0))
        FailStatement(path, QString::fromUtf8(SImportEncrypted));
    const qint64 recordSize = LittleEndian(head, 0, 2), headerSize = LittleEndian(head, 2, 2);
    const qint64 blockSize = qint64(byte(5)) * 1024, blocks = LittleEndian(head, 0x0C, 2);
    const qint64 records = qint32(LittleEndian(head, 0x06, 4)), firstBlock = LittleEndian(head, 0x0E, 2);
    const qint64 fieldCount = LittleEndian(head, 0x21, 2);
    if (byte(5) < 1 || byte(5) > 32 || recordSize < 1 || recordSize > blockSize - 6 || fieldCount < 1 || fieldCount > 255
        || headerSize < fieldsAt + 2 * fieldCount || blocks > 0x7fff || records < 0
        || f.size() < headerSize + blocks * blockSize)
        truncated();
    // the fields fill the record exactly
    if (!f.seek(fieldsAt)) truncated();
    const QByteArray info = f.read(2 * fieldCount);
    if (info.size() < 2 * fieldCount) truncated();
    qint64 fieldsSize = 0;
    for (int i = 0; i < fieldCount; ++i)
        fieldsSize += info[2 * i] == pxfBCD ? 17 : static_cast<unsigned char>(info[2 * i + 1]);
    if (fieldsSize != recordSize) truncated();
    // the field names where this version puts them: after the name pointers and the table
    // name, whose length the version sets; a header of another version's layout is not read
    const qint64 namesAt = fieldsAt + 2 * fieldCount + 4 + 4 * fieldCount + (version >= 12 ? 261 : 79);
    if (!f.seek(namesAt)) truncated();
    const QByteArray names = f.read(qMax<qint64>(0, headerSize - namesAt));
    qint64 at = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const qsizetype end = names.indexOf('\0', at);
        bool text = end > at;
        for (qsizetype j = at; text && j < end; ++j)
            text = static_cast<unsigned char>(names[j]) >= 0x20;
        if (!text) FailStatement(path, Format(QString::fromUtf8(SImportParadoxLayout), version));
        at = end + 1;
    }
    // The chain of data blocks visits each block once, ends, and holds whole records, as
    // many as the header counts. Each step marks a block, so there are at most "blocks".
    std::vector<bool> visited(size_t(blocks) + 1, false);
    qint64 counted = 0;
    for (qint64 block = firstBlock; block != 0;) {
        if (block > blocks || visited[size_t(block)] || !f.seek(headerSize + (block - 1) * blockSize)) truncated();
        visited[size_t(block)] = true;
        const QByteArray b = f.read(6);
        if (b.size() < 6) truncated();
        const qint64 used = qint16(LittleEndian(b, 4, 2));
        if (used < 0 || used % recordSize != 0 || used > blockSize - 6 - recordSize) truncated();
        counted += used / recordSize + 1;
        block = LittleEndian(b, 0, 2);
    }
    if (counted != records) truncated();
}
} // namespace

namespace {
// The file as the library reads it, within bounds: blocks visited (each visit is a seek),
// bytes read, and a time limit. Past any of them every read and seek fails, which ends the
// library's reading with an error however the file's chains lie. Unbuffered, so that every
// read and seek of the library comes here.
struct TPxBoundedFile {
    QFile File;
    qint64 Seeks = 0, SeekLimit = 0, Bytes = 0, ByteLimit = 0;
    QDeadlineTimer Deadline;
    bool Exceeded = false;
    FILE* Stream = nullptr;
    ~TPxBoundedFile() { if (Stream) std::fclose(Stream); }
    bool Spend(qint64 seeks, qint64 bytes)
    {
        Seeks += seeks;
        Bytes += bytes;
        Exceeded = Exceeded || Seeks > SeekLimit || Bytes > ByteLimit || Deadline.hasExpired();
        return !Exceeded;
    }
    FILE* Open()
    {
        cookie_io_functions_t io{};
        io.read = [](void* self, char* buffer, size_t n) -> ssize_t {
            auto* f = static_cast<TPxBoundedFile*>(self);
            return f->Spend(0, qint64(n)) ? ssize_t(f->File.read(buffer, qint64(n))) : -1;
        };
        io.seek = [](void* self, off64_t* offset, int whence) -> int {
            auto* f = static_cast<TPxBoundedFile*>(self);
            const qint64 to = whence == SEEK_SET ? *offset : whence == SEEK_CUR ? f->File.pos() + *offset : f->File.size() + *offset;
            if (!f->Spend(1, 0) || to < 0 || !f->File.seek(to)) return -1;
            *offset = to;
            return 0;
        };
        Stream = fopencookie(this, "rb", io);
        if (Stream) std::setvbuf(Stream, nullptr, _IONBF, 0);
        return Stream;
    }
};
} // namespace

QList<TStatementDocument> ReadParadoxStatement(const QString& path)
{
    TPxBoundedFile file;
    file.Deadline = QDeadlineTimer(ParadoxReadLimitMs);
    file.File.setFileName(path);
    if (!file.File.open(QIODevice::ReadOnly)) FailStatement(path, QString::fromUtf8(SImportCannotOpen));
    const qint64 size = file.File.size();
    CheckStatementSize(path, size);
    if (CheckParadoxHeaders)
        CheckParadoxHeader(path, file.File);
    // A sound table is read with its block visited and read a few times per record at most.
    file.SeekLimit = 4 * (size / 64) + 4096;
    file.ByteLimit = 64 * size + (1 << 20);
    if (!file.File.seek(0) || !file.Open()) FailStatement(path, QString::fromUtf8(SImportCannotOpen));
    static const bool booted = [] { PX_boot(); return true; }();
    Q_UNUSED(booted);
    TPxError error;
    pxdoc_t* doc = PX_new3(PxErrorHandler, nullptr, nullptr, nullptr, &error);
    if (!doc) FailStatement(path, QString::fromUtf8(SImportCannotOpen));
    struct TDelete { pxdoc_t* D; bool Open = false; ~TDelete() { if (Open) PX_close(D); PX_delete(D); } } del{doc};
    const auto failed = [&] { return !error.Text.isEmpty() || file.Exceeded; };
    if (PX_open_fp(doc, file.Stream) < 0 || failed()) {
        // a failed index keeps the pointer it freed: PX_delete would free it again
        doc->px_indexdata = nullptr;
        doc->px_indexdatalen = 0;
        FailStatement(path, QString::fromUtf8(SImportTruncated));
    }
    del.Open = true;
    const int fieldCount = PX_get_num_fields(doc);
    struct TPxField { QString Name; char Type; int Length; int Offset; };
    QList<TPxField> fields;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        pxfield_t* f = PX_get_field(doc, i);
        if (!f) FailStatement(path, QString::fromUtf8(SImportTruncated));
        fields << TPxField{QString::fromLatin1(f->px_fname).toUpper(), f->px_ftype, f->px_flen, offset};
        offset += f->px_flen;
    }
    const int recordSize = PX_get_recordsize(doc);
    if (offset > recordSize) FailStatement(path, QString::fromUtf8(SImportTruncated));
    for (const char* name : StatementTableFields) {
        const QString upper = QString::fromLatin1(name).toUpper();
        if (std::none_of(fields.cbegin(), fields.cend(), [&](const TPxField& f) { return f.Name == upper; }))
            FailStatement(path, Format(QString::fromUtf8(SImportNoField), QString::fromLatin1(name)));
    }
    QByteArray data(recordSize, '\0');
    QList<TStatementDocument> docs;
    // no more records than the file has room for
    const int n = PX_get_num_records(doc);
    if (n < 0 || recordSize < 1 || n > size / recordSize) FailStatement(path, QString::fromUtf8(SImportTruncated));
    for (int r = 0; r < n; ++r) {
        if (!PX_get_record(doc, r, data.data()) || failed())
            FailStatement(path, QString::fromUtf8(SImportTruncated));
        TStatementRecord rec;
        for (const TPxField& f : fields) {
            char* p = data.data() + f.Offset;
            switch (f.Type) {
            case pxfAlpha: {
                char* value = nullptr;
                if (PX_get_data_alpha(doc, p, f.Length, &value) > 0 && value) {
                    rec.Values.insert(f.Name, QByteArray(value));
                    doc->free(doc, value);
                } else {
                    rec.Values.insert(f.Name, QByteArray());
                }
                break;
            }
            case pxfDate: {
                long days = 0;
                if (PX_get_data_long(doc, p, f.Length, &days) > 0) {
                    int y = 0, m = 0, d = 0;
                    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
                    rec.Values.insert(f.Name, QDate(y, m, d));
                }
                break;
            }
            case pxfLogical: {
                char value = 0;
                rec.Values.insert(f.Name, PX_get_data_byte(doc, p, f.Length, &value) > 0 && value != 0);
                break;
            }
            case pxfShort: {
                short value = 0;
                rec.Values.insert(f.Name, qlonglong(PX_get_data_short(doc, p, f.Length, &value) > 0 ? value : 0) * 10000);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long value = 0;
                rec.Values.insert(f.Name, qlonglong(PX_get_data_long(doc, p, f.Length, &value) > 0 ? value : 0) * 10000);
                break;
            }
            case pxfCurrency:
            case pxfNumber: {
                double value = 0;
                const int got = PX_get_data_double(doc, p, f.Length, &value);
                if (got > 0) {
                    // a value no amount can hold is a file that lies about its fields
                    qlonglong raw = 0;
                    try {
                        raw = qlonglong(Currency::FromDouble(value).ToRaw());
                    } catch (const std::exception&) {
                        FailStatement(path, QString::fromUtf8(SImportTruncated));
                    }
                    rec.Values.insert(f.Name, raw);
                }
                else rec.Values.insert(f.Name, f.Name == u"CELKEM" ? QVariant() : QVariant(qlonglong(0)));
                break;
            }
            default: break;
            }
        }
        if (rec.Values.value(QStringLiteral("DEL")).toBool()) continue;
        docs << StatementFromRecord(path, int(docs.size() + 1), rec);
    }
    CheckStatementDocuments(path, docs);
    return docs;
}
