#pragma once
// The aircraft list window "Letadla" (agenda 2).
#include "accounts/accounts/KontoView_f.h"

class TDM_Ltd;
class TAllItemsFlt;
#include <QDate>
#include <functional>

class TLtdView : public TKontoView {
    Q_OBJECT
public:
    explicit TLtdView(QWidget* parent = nullptr);

    QPushButton *btnBooks, *btnBoardLog, *btnUpdateStats, *btnAllCounters, *btnComponents, *btnTakeOver;
    QMenu* pmnuBooks;
    QList<QAction*> mnuBooks; // book kinds 0-7
    QAction *mnuPrintConsumption, *mnuPrintBoardLog, *mnuPrintHandOver;
    QMenu* pmnuExport;
    QAction *mnuExportBasic, *mnuExportService, *mnuExportLessor;

    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    TDM_Ltd* Aircraft() const;

    // The book kinds offered for a type with that many engines: the airframe book always,
    // the engine, propeller and all books for one engine, the left and right engine and
    // propeller books for two.
    static QList<int> BookKindsFor(int engines);
    // Enables the book items for the current aircraft.
    void UpdateBookMenu();
    // "Exportovat do" chosen: asks whether the consumption goes too, then exports.
    void ExportBasicTo(const QString& filePath);
    void mnuExportBasicClick();
    // The board log of the current aircraft in its window, or printed.
    void BoardLog(bool printOnly);
    // The book of the kind 0-7 of the current aircraft, or all its counters (-1).
    void Book(int kind);
    // "předávacího protokolu": the current aircraft's protocol built and shown in its dialog.
    void HandOverProtocol();
    // "Aktualizace náletů": the year figures and consumption of every aircraft over a date
    // range asked for.
    void UpdateStats();
    // "spotřeby": the same, then "StatLtd" with the range's bounds.
    void PrintConsumption();
    // "Převzít": an existing account of no kind becomes an aircraft.
    void TakeOver();
    // The range dialog; tests answer it.
    std::function<bool(TAllItemsFlt&)> AskRange;
    bool AskStatsRange(QDate& from, QDate& to);

private:
    // The figures of every aircraft over the range asked for; false when cancelled.
    bool RunStatsAsked(QDate& from, QDate& to);
    // The current aircraft's module with its registration and book; none on an empty list.
    TDM_Ltd* CurrentAircraft(QString& registration, QString& book);
    // The registrations of the selected rows, or of the current row.
    QStringList SelectedRegistrations();
    // "pro servis" (1) and "pro pronajímatele" (0).
    void ExportBooksXml(int mode);
    static bool MayExportBooks();
};
