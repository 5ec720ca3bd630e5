/*
 * Writes rows of a data set, with an optional detail, into a dBASE file through shapelib. Export
 * lays out the columns and leaves the file open, ExportRecord then appends the current source row,
 * and Close finishes the file. Defs and TargetIndex tie the two phases together: a value goes to
 * the column at the same position in the walk over the visible fields. Two free functions at the
 * end read the finished file back to report its row count.
 */
#include "framework/export/Export_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "platform/data/DataSet.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <shapefil.h>
#include <cmath>
#include "platform/Clock.h"

namespace {
// Upper half of code page 1250; 0 where the code page has no character.
const char16_t Cp1250High[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr int MaxTextWidth = 254;   // the widest dBASE character column
constexpr char LanguageDriver1250[] = "LDID/200";

// The header holds the file as void*, which keeps shapefil.h out of it; the cast back is made
// here.
DBFHandle H(void* p) { return static_cast<DBFHandle>(p); }

// A field with an OnGetText handler counts as text whatever its data type, because its displayed
// form is what gets exported.
bool IsTextField(const TField& f)
{
    return f.DataType() == TFieldType::String || f.DataType() == TFieldType::Boolean || bool(f.OnGetText);
}

// The name stays empty until Export has made all names unique. Text columns start at the display
// width, held to 1 to 254: a width of 300 gives 254, and 0 gives 1.
TExportColumn ColumnFor(const TField& f, TFieldType type)
{
    switch (type) {
    case TFieldType::Currency: return {{}, 'N', 20, 4};
    case TFieldType::SmallInt: return {{}, 'N', 6, 0};
    case TFieldType::Integer: return {{}, 'N', 11, 0};
    case TFieldType::Float: return {{}, 'N', 20, 6};
    case TFieldType::Bcd: return {{}, 'N', 20, 4};
    default: return {{}, 'C', std::clamp(f.DisplayWidth(), 1, MaxTextWidth), 0};
    }
}
} // namespace

// Works on single UTF-16 units, one byte for each, so a character outside the basic plane comes
// out as two question marks. U+0160 stands at index 10 of the table and becomes 0x8A.
QByteArray ToCp1250(const QString& text)
{
    static const QHash<char16_t, char> high = [] {
        QHash<char16_t, char> h;
        for (int i = 0; i < 128; ++i)
            if (Cp1250High[i]) h.insert(Cp1250High[i], char(0x80 + i));
        return h;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out += u < 0x80 ? char(u) : high.value(u, '?');
    }
    return out;
}

QStringList UniqueColumnNames(const QStringList& names)
{
    QStringList out;
    QSet<QString> used;
    for (const QString& name : names) {
        QString base;
        // Decomposition splits an accented letter into its base letter and a combining mark, and
        // the ASCII test drops the mark: "Částka" becomes "Castka".
        for (const QChar c : name.normalized(QString::NormalizationForm_D))
            if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_')) base += c;
        if (base.isEmpty()) base = QStringLiteral("POLE");
        base = base.left(10);
        QString candidate = base;
        // The suffix replaces the end of the name, so the limit of 10 holds: a second
        // "Description" is first cut to "Descriptio", which is taken, and ends as "Descript_2".
        for (int n = 2; used.contains(candidate.toUpper()); ++n) {
            const QString suffix = u'_' + QString::number(n);
            candidate = base.left(10 - suffix.size()) + suffix;
        }
        used.insert(candidate.toUpper());
        out << candidate;
    }
    return out;
}

TDM_Export::TDM_Export(QObject* owner) : QObject(owner) {}

TDM_Export::~TDM_Export() { Close(); }

// Only a name without a suffix gets ".dbf"; "list.txt" stays as it is. An absolute file name
// overrides the directory.
QString TDM_Export::FilePath() const
{
    QString name = FileName;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".dbf");
    return QDir(Dir).filePath(name);
}

void TDM_Export::DoCreateExportField(TField& field, engine::FieldType& type)
{
    if (OnCreateExportField) OnCreateExportField(*this, field, type);
}

void TDM_Export::DoExportField(TField& field, bool& asText)
{
    if (OnExportField) OnExportField(*this, field, asText);
}

// Export and WriteFields both rely on this order, so no field's visibility may change between
// Export and the last ExportRecord, or values would land in the wrong columns. A null data set
// gives no fields.
QList<TField*> TDM_Export::VisibleFields(TDataSet* ds) const
{
    QList<TField*> out;
    if (ds)
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible) out << ds->Fields(i);
    return out;
}

void TDM_Export::Export()
{
    Close();
    Defs.clear();
    QStringList names;
    for (TField* f : VisibleFields(Source) + VisibleFields(Detail)) {
        TFieldType type = IsTextField(*f) ? TFieldType::String : f->DataType();
        // The handler may change the type before the column is derived from it, so it also decides
        // between a text and a number column.
        DoCreateExportField(*f, type);
        Defs << ColumnFor(*f, type);
        names << f->FieldName();
    }
    names = UniqueColumnNames(names);
    for (int i = 0; i < Defs.size(); ++i) Defs[i].Name = names[i];

    const QString path = FilePath();
    const QString shown = QFileInfo(path).fileName();
    if (QFile::exists(path) && !QFile::remove(path))
        throw ESystemError(Format(QString::fromUtf8(Konstanty::SFileInUse), shown));
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), LanguageDriver1250);
    if (!h) {
        if (QFileInfo(path).exists() && !QFileInfo(path).isWritable())
            throw ESystemError(Format(QString::fromUtf8(Konstanty::SFileInUse), shown));
        throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
    }
    const QDate today = Today(); // the header's date of the last update
    // The library counts years from 1900: 2024 is passed as 124.
    DBFSetLastModifiedDate(h, today.year() - 1900, today.month(), today.day());
    for (const TExportColumn& c : Defs)
        if (DBFAddNativeFieldType(h, c.Name.toLatin1().constData(), c.Type, c.Width, c.Decimals) < 0) {
            // Handle is not set yet, so Close would not release this file; it is closed and
            // deleted here, and no table with half its columns stays behind.
            DBFClose(h);
            QFile::remove(path);
            throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
        }
    Handle = h;
}

void TDM_Export::Close()
{
    if (Handle) DBFClose(H(Handle));
    Handle = nullptr;
}

// A source row with three detail rows gives three target rows, each repeating the source columns;
// one with no detail rows still gives one, with the detail columns blank.
void TDM_Export::ExportRecord()
{
    if (!Handle) throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
    auto writeRow = [this](bool withDetail) {
        // Rows count from 0, so the present record count is the index of the next row, and writing
        // there appends it.
        const int row = DBFGetRecordCount(H(Handle));
        TargetIndex = 0;
        WriteFields(Source, row);
        if (withDetail) WriteFields(Detail, row);
        else
            for (int i = TargetIndex; i < Defs.size(); ++i) WriteBlank(row, i);
    };
    if (!Detail) {
        writeRow(false);
        return;
    }
    // The detail is opened once and then stays open; First rewinds it for each source row.
    if (!Detail->Active()) Detail->Open();
    Detail->First();
    if (Detail->Eof()) {
        writeRow(false);
        return;
    }
    for (; !Detail->Eof(); Detail->Next()) writeRow(true);
}

// TargetIndex is not reset here, so the detail's fields carry on after the source's.
// CurrentSourceField is set only while a field is being written.
void TDM_Export::WriteFields(TDataSet* ds, int row)
{
    for (TField* f : VisibleFields(ds)) {
        CurField = f;
        WriteValue(*f, row);
        ++TargetIndex;
    }
    CurField = nullptr;
}

void TDM_Export::WriteValue(TField& field, int row)
{
    const int col = TargetIndex;
    const TExportColumn& c = Defs[col];
    // A null value is written blank before the export event, so the handler is not asked about it.
    if (field.IsNull()) {
        WriteBlank(row, col);
        return;
    }
    bool asText = IsTextField(field);
    // The handler's choice matters only for a number column: it selects between parsing the
    // displayed text and reading the value. A text column takes the displayed text either way.
    DoExportField(field, asText);
    if (c.Type == 'C') {
        WriteText(row, col, field.DisplayText());
        return;
    }
    double value = 0;
    if (asText) {
        bool ok = false;
        value = field.DisplayText().remove(QChar(0x00A0)).remove(u' ').replace(u',', u'.').toDouble(&ok);
        if (!ok) {
            WriteBlank(row, col);
            return;
        }
    } else {
        value = field.DataType() == TFieldType::Currency ? field.AsCurrency().ToDouble() : field.AsFloat();
    }
    // A dBASE number has a decimal point, right-aligned in its width: written here, since
    // the library would format it by the process's LC_NUMERIC.
    QByteArray digits = QByteArray::number(value, 'f', c.Decimals);
    // A number too wide for its column stops the export instead of being cut to a wrong value: in
    // a width of 6, -12345 just fits and 1234567 throws.
    if (!std::isfinite(value) || digits.size() > c.Width)
        throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
    digits = digits.rightJustified(c.Width, ' ');
    if (!DBFWriteAttributeDirectly(H(Handle), row, col, digits.data()))
        throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
}

// The cut at 254 is made after conversion, when one byte is one character, so it cannot split a
// character.
void TDM_Export::WriteText(int row, int col, const QString& text)
{
    const QByteArray bytes = ToCp1250(text).left(MaxTextWidth);
    TExportColumn& c = Defs[col];
    if (bytes.size() > c.Width) {
        // A longer text (a memo, a handler's text) widens its column instead of being cut.
        const int width = int(std::min<qsizetype>(MaxTextWidth, std::max<qsizetype>(bytes.size(), c.Width * 2)));
        // The width at least doubles, up to 254, so that a run of growing texts does not alter the
        // file for each one: a 35-byte text in a column of 30 makes it 60.
        if (!DBFAlterFieldDefn(H(Handle), col, c.Name.toLatin1().constData(), 'C', width, 0))
            throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
        // Must follow the file's real width, since WriteBlank and the next width test go by it.
        c.Width = width;
    }
    if (!DBFWriteStringAttribute(H(Handle), row, col, bytes.constData()))
        throw ESystemError(QString::fromUtf8(Konstanty::SExportError));
}

void TDM_Export::WriteBlank(int row, int col)
{
    // dBASE leaves an empty value blank, numbers too.
    QByteArray blank(Defs[col].Width, ' ');
    DBFWriteAttributeDirectly(H(Handle), row, col, blank.data());
}

// Reads the count from the file on disk, so an export has to be closed before its rows are
// counted.
int DbaseRowCount(const QString& filePath)
{
    QString path = filePath;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dbf");
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!h) return -1;
    const int n = DBFGetRecordCount(h);
    DBFClose(h);
    return n;
}

// Shows nothing when the file cannot be read back.
void ShowExportResult(const QString& filePath)
{
    QString path = filePath;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dbf");
    const int rows = DbaseRowCount(path);
    if (rows < 0) return;
    ShowInfo(QStringLiteral("Export je dokončen. Počet zapsaných řádků: %1\nSoubor: %2")
                 .arg(rows)
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}
