#pragma once
// List export into a dBASE table: the visible fields of the list query and of an optional
// detail table, one target row per list row (or per detail row, the list's columns repeated).
// Texts are written in code page 1250 (language driver byte 0xC8).
#include "platform/engine/TableDef.h"
#include <QObject>
#include <functional>

class TDataSet;
class TField;
class TDM_Export;

using TCreateExportFieldEvent = std::function<void(TDM_Export& sender, TField& field, engine::FieldType& type)>;
using TExportFieldEvent = std::function<void(TDM_Export& sender, TField& field, bool& asText)>;

// A dBASE column as it is written.
struct TExportColumn {
    QString Name;          // unique, at most 10 characters
    char Type = 'C';       // 'C' text, 'N' number
    int Width = 1;
    int Decimals = 0;
};

class TDM_Export : public QObject {
    Q_OBJECT
public:
    explicit TDM_Export(QObject* owner = nullptr);
    ~TDM_Export() override;

    void SetDatabaseName(const QString& dir) { Dir = dir; }
    void SetTableName(const QString& fileName) { FileName = fileName; }
    QString FilePath() const;
    void SetSource(TDataSet* query) { Source = query; }
    // A detail table that follows the current source row; none by default.
    void SetDetail(TDataSet* detail) { Detail = detail; }

    // Creates the target table (an existing file is replaced) and keeps it open.
    void Export();
    // Writes the current source row (one row per detail row when there is a detail).
    void ExportRecord();
    // Closes the target table (also done on destruction).
    void Close();

    const QList<TExportColumn>& Columns() const { return Defs; }
    TField* CurrentSourceField() const { return CurField; }
    int CurrentTargetIndex() const { return TargetIndex; }

    TCreateExportFieldEvent OnCreateExportField;
    TExportFieldEvent OnExportField;

protected:
    virtual void DoCreateExportField(TField& field, engine::FieldType& type);
    virtual void DoExportField(TField& field, bool& asText);

private:
    QList<TField*> VisibleFields(TDataSet* ds) const;
    void WriteFields(TDataSet* ds, int row);
    void WriteValue(TField& field, int row);
    void WriteText(int row, int col, const QString& text);
    void WriteBlank(int row, int col);

    QString Dir, FileName;
    TDataSet* Source = nullptr;
    TDataSet* Detail = nullptr;
    QList<TExportColumn> Defs;
    void* Handle = nullptr;       // the open dBASE file
    TField* CurField = nullptr;
    int TargetIndex = 0;
};

// Code page 1250 bytes of a text; characters outside it become "?".
QByteArray ToCp1250(const QString& text);
// Column names: ASCII letters, digits and "_", at most 10 characters, unique regardless of
// letter case ("NAME", "NAME_2", ...).
QStringList UniqueColumnNames(const QStringList& names);
// Rows in a written dBASE file (-1 when it cannot be read).
int DbaseRowCount(const QString& filePath);
// Tells the user how many rows an export wrote into which file.
void ShowExportResult(const QString& filePath);
