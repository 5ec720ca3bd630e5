#pragma once
// "Uložit předlohu jako ...": name and description of a template.
#include "core/Dialog_f.h"

class QLineEdit;
class QPlainTextEdit;

class TLayoutData : public TAk_dialog {
    Q_OBJECT
public:
    explicit TLayoutData(QWidget* parent = nullptr);
    void SetData(const QString& name, const QString& popis);
    QString Name() const;
    QString Popis() const;
    // Whether the name differs from the one shown.
    bool NameChanged() const;

    QLineEdit* edtNazev = nullptr;
    QPlainTextEdit* edtPopis = nullptr;

protected:
    void DoValidate() override;

private:
    QString Shown;
};
