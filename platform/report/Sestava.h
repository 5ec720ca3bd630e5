#pragma once
#include "platform/Exception.h"
// The report: a template, its data sources, parameters, page range and events;
// prepares pages and sends them to the preview, printer, PDF and page files.
#include "platform/report/Predloha.h"
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;
class QPrinter;
class QPagedPaintDevice;
struct TPrintJob;
class TReportDataSource;
class TSestava;
struct TPreparedReport;

class EReportError : public Exception {
public:
    using Exception::Exception;
};

// A detail band's binding: its rows are read again for every master row.
struct TSestDetail {
    QString Name;                          // "repd" + the data source's name
    TSestava* Master = nullptr;
    TReportDataSource* DataSource = nullptr;
};

// The name a print to a file proposes: "Palubní deník letounu OK - OKMUA 2026-12-17.pdf",
// without the characters a file name cannot hold.
QString ReportFileName(const QString& title, const QDate& day);

class TSestava {
public:
    TSestava();
    ~TSestava();
    TSestava(const TSestava&) = delete;
    TSestava& operator=(const TSestava&) = delete;

    QString ReportName;                    // the template's name
    QString Key;                           // the report's key: the file's name of a template without title
    TPredloha Predloha;
    TReportDataSource* MasterSource = nullptr;
    QStringList Parameters;                // "Name=Value"; [Param(Name)] or [Param(1)]
    int FirstPage = 1;
    int LastPage = 9999;
    // The moment printed as [Date] and [Time]; when not valid, the moment of the layout.
    QDateTime PrintedAt;
    // The print's printer (empty: the system's), copies, and printing into a PDF file in
    // place of the printer.
    QString PrinterName;
    int Copies = 1;
    bool PrintToFile = false;
    // The folder a print to a file proposes; after one, the folder it went to.
    QString OutputFolder;
    // The file a print to a file goes to without asking (relative: in OutputFolder); empty:
    // asked for.
    QString OutputFile;
    // Asks where a print to a file goes, proposing a path; empty cancels. Tests replace it.
    std::function<QString(QWidget* parent, const QString& proposal)> AskOutputFile;
    // The system print dialog (PrintKit's); tests replace it.
    std::function<bool(const TPrintJob& job, QWidget* parent,
                       const std::function<void(QPagedPaintDevice& printer, int from, int to)>& paint)> PrintDialog;

    TSestDetail& AddDetail(TReportDataSource* source);
    void ClearDetails() { Details.clear(); }
    const QList<TSestDetail>& DetailBands() const { return Details; }

    // The template is asked for by name and saved by name; the handlers answer
    // whether they succeeded.
    std::function<bool(const QString& name, TPredloha& predloha)> NactiPredlohu;
    std::function<bool(const QString& name, const TPredloha& predloha)> UlozPredlohu;
    std::function<bool(const QString& name, const TPredloha& predloha)> UlozPredlohuJako;
    // Around printing (also PDF and page exports), preview and design.
    std::function<void()> BeforePrint, AfterPrint, BeforePreview, AfterPreview, BeforeEdit, AfterEdit;

    // Asks NactiPredlohu for ReportName; an empty template when it answers false.
    bool LoadTemplate();
    // Lays out every page; throws EReportError on a faulty template.
    std::shared_ptr<TPreparedReport> Prepare();
    // Page indexes (0-based) of the prepared report inside FirstPage..LastPage.
    QList<int> PagesInRange(const TPreparedReport& report) const;

    // The system print dialog, then the printer; with PrintToFile the file asked for, once
    // for every copy.
    void Print(QWidget* parent);
    void PrintTo(QPrinter& printer);       // no dialog
    void Preview(QWidget* parent);
    void Design(QWidget* parent);
    void SavePdf(const QString& path);
    // 2 and 5: SVG per page, 3: HTML per page with a PNG image, 4: PDF. Returns the
    // files written; pages are numbered from 1 without gaps.
    QStringList ExportPages(const QString& dir, const QString& fileName, int code);

private:
    // The title the pages and files carry: the printed title, else the report's key or name.
    QString TitleOf(const TPreparedReport& r) const;
    template <class F> void Around(const std::function<void()>& before,
                                   const std::function<void()>& after, F&& work);
    QList<TSestDetail> Details;
};
