#pragma once
// The statement import window of the bank or cash book: the staged documents with their
// number cell coloured, "Naplnit" (read a statement file), "Zaúčtovat" (book the selected
// documents), change and delete of staged documents through the book's dialog, print
// "DoklVnIm" headed with the caption.
#include "framework/RecordView_f.h"

class TDM_VnpohIm;

class TVnejPohImView : public TRecordView {
    Q_OBJECT
public:
    explicit TVnejPohImView(QWidget* parent = nullptr);

    QPushButton* btnZauctovat;

    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    TDM_VnpohIm* ImportModule() const;

    // "Naplnit": the file dialog, then the module's import of the chosen file.
    void btnNaplnitClick();
    void ImportFrom(const QString& path);
    void btnZauctovatClick();
    void PrintStaged(bool list);

    // The file dialog's filter.
    static QString FileFilter();
};

class TDM_VnejPoh;
// The import window over a book, shown modally; its module is owned by the window.
void OpenStatementImport(TDM_VnejPoh& book, QWidget* parent);
