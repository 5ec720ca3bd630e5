/*
 * Lets the user set what a run of bills covers and what the bills say. The constructor builds the
 * controls, showing the window fills in empty bill dates, and validation completes and checks the
 * date texts; Apply then hands the values to the generator and does no checking of its own. Show
 * runs a temporary dialog and copies its controls into the caller's instance, so Apply can be
 * called once that window is gone. LoadState and SaveState keep the interval, the switches and the
 * texts, but not the three bill dates.
 */
#include "accounts/activity/BillGeneratorParam_f.h"
#include "accounts/activity/AccountJournal_DM.h"
#include "core/PomProc.h"
#include "core/u_InstanceParams.h"
#include "core/WorkingDate.h"
#include "framework/EditControls.h"
#include "framework/u_TaskManager.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include "platform/Clock.h"

// Empty by default, and then Show executes the real dialog; a function set here receives the
// dialog instead, and its result stands for OK or cancel.
std::function<bool(TBillGeneratorParam&)> TBillGeneratorParam::ShowDialog;

TBillGeneratorParam::TBillGeneratorParam(QWidget* parent) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("BillGeneratorParam"));
    setWindowTitle(QStringLiteral("Parametry"));
    auto* g = new QGridLayout(ClientArea());
    const auto date = [this](const char* name) {
        auto* e = new TEditDate(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // The buddy ties the label's & shortcut to its control: Alt+O on the first label moves the
    // focus into edtFrom.
    const auto label = [&](const QString& text, QWidget* buddy, int row, int col) {
        auto* l = new QLabel(text, ClientArea());
        l->setBuddy(buddy);
        g->addWidget(l, row, col);
    };
    edtFrom = date("edtFrom");
    edtTo = date("edtTo");
    label(QStringLiteral("Doklady s datem &od"), edtFrom, 0, 0);
    g->addWidget(edtFrom, 0, 1);
    label(QStringLiteral("&do"), edtTo, 0, 2);
    g->addWidget(edtTo, 0, 3);
    chkNonBilledDocs = new QCheckBox(QString::fromUtf8("Zahrnout také doklady označené \"Mimo fakturaci\""), ClientArea());
    chkNonBilledDocs->setObjectName(QStringLiteral("chkNonBilledDocs"));
    chkNonBilledFlights = new QCheckBox(QString::fromUtf8("Zahrnout také lety označené \"Vnitřní daňový doklad\""), ClientArea());
    chkNonBilledFlights->setObjectName(QStringLiteral("chkNonBilledFlights"));
    g->addWidget(chkNonBilledDocs, 1, 0, 1, 4);
    g->addWidget(chkNonBilledFlights, 2, 0, 1, 4);
    memBefore = new QPlainTextEdit(ClientArea());
    memBefore->setObjectName(QStringLiteral("memBefore"));
    memAfter = new QPlainTextEdit(ClientArea());
    memAfter->setObjectName(QStringLiteral("memAfter"));
    // Tab moves on to the next control instead of typing a tab character into the text.
    for (QPlainTextEdit* m : {memBefore, memAfter}) m->setTabChangesFocus(true);
    label(QString::fromUtf8("Text &před cenami"), memBefore, 3, 0);
    g->addWidget(memBefore, 4, 0, 1, 4);
    label(QString::fromUtf8("Text &za cenami"), memAfter, 5, 0);
    g->addWidget(memAfter, 6, 0, 1, 4);
    edtIssue = date("edtIssue");
    edtDue = date("edtDue");
    edtTaxable = date("edtTaxable");
    label(QString::fromUtf8("Datum &vystavení"), edtIssue, 7, 0);
    g->addWidget(edtIssue, 7, 1);
    label(QString::fromUtf8("Datum &splatnosti"), edtDue, 7, 2);
    g->addWidget(edtDue, 7, 3);
    label(QString::fromUtf8("Datum &uskutečnění zdanitelného plnění"), edtTaxable, 8, 0);
    g->addWidget(edtTaxable, 8, 1);
    resize(560, 420);
}

// Runs at every showing but fills just the dates that are still empty, so a date already set or
// typed is kept. The interval may stay empty.
void TBillGeneratorParam::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    const QDate work = WorkingDate ? WorkingDate->GetDate() : Today();
    if (edtIssue->IsEmpty()) edtIssue->SetDate(work);
    if (edtTaxable->IsEmpty()) edtTaxable->SetDate(work);
    // Counted from the working date, not from the issue date in the box: working date 1 March
    // gives 15 March even if edtIssue already holds another day.
    if (edtDue->IsEmpty()) edtDue->SetDate(work.addDays(14));
    edtFrom->setFocus();
}

// Stops at the first date that fails; the edits after it in the list stay unchecked until the next
// attempt.
void TBillGeneratorParam::DoValidate()
{
    for (TEditDate* e : {edtFrom, edtTo, edtIssue, edtDue, edtTaxable}) {
        // Completion comes first, so that the check sees the completed text.
        e->CompleteText();
        try {
            e->Validate();
        } catch (...) {
            // The focus goes to the failing date, then the same exception travels on and tells the
            // caller that validation failed.
            e->setFocus();
            throw;
        }
    }
}

void TBillGeneratorParam::Apply(TDM_BillGenerator& generator) const
{
    // An empty edit becomes a null QDate, which the generator can tell from a real date.
    const auto value = [](TEditDate* e) { return e->IsEmpty() ? QDate() : e->GetDate(); };
    generator.DateFrom = value(edtFrom);
    generator.DateTo = value(edtTo);
    generator.NonBilledDocuments = chkNonBilledDocs->isChecked();
    generator.NonBilledFlights = chkNonBilledFlights->isChecked();
    // Splitting an empty text would give a list with one empty string, so that case returns an
    // empty list. Blank lines inside a text are kept: "a", an empty line and "b" give three
    // entries.
    const auto lines = [](QPlainTextEdit* m) {
        const QString t = m->toPlainText();
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    };
    generator.TextBefore = lines(memBefore);
    generator.TextAfter = lines(memAfter);
    generator.IssueDate = value(edtIssue);
    generator.DueDate = value(edtDue);
    generator.TaxableSupplyDate = value(edtTaxable);
}

void TBillGeneratorParam::LoadState(TInstanceParams& node)
{
    TAk_dialog::LoadState(node);
    // A missing parameter leaves the edit as it was.
    for (auto [edit, name] : {std::pair{edtFrom, "MinDate"}, std::pair{edtTo, "MaxDate"}})
        if (const TInstanceParam* p = node.FindParam(QString::fromLatin1(name))) edit->SetDate(p->Value.toDate());
    // Presence alone is the value: SaveState writes the parameter just for a ticked box, so the
    // stored value is not read and a missing parameter clears the box.
    for (auto [box, name] : {std::pair{chkNonBilledDocs, "NonBilledDocs"}, std::pair{chkNonBilledFlights, "NonBilledFlights"}})
        box->setChecked(node.FindParam(QString::fromLatin1(name)) != nullptr);
    for (auto [memo, name] : {std::pair{memBefore, "TextBefore"}, std::pair{memAfter, "TextAfter"}})
        if (const TInstanceParam* p = node.FindParam(QString::fromLatin1(name))) memo->setPlainText(p->Value.toString());
}

void TBillGeneratorParam::SaveState(TInstanceParams& node)
{
    TAk_dialog::SaveState(node);
    for (auto [edit, name] : {std::pair{edtFrom, "MinDate"}, std::pair{edtTo, "MaxDate"}}) {
        QDate d;
        // State is saved without validation, so a text that does not convert to a date is skipped.
        if (!edit->IsEmpty() && TryTextToDate(edit->displayText(), d))
            node.AddParam(ParamType::Date, QString::fromLatin1(name)).Value = d;
    }
    for (auto [box, name] : {std::pair{chkNonBilledDocs, "NonBilledDocs"}, std::pair{chkNonBilledFlights, "NonBilledFlights"}})
        if (box->isChecked()) node.AddParam(ParamType::Boolean, QString::fromLatin1(name)).Value = true;
    for (auto [memo, name] : {std::pair{memBefore, "TextBefore"}, std::pair{memAfter, "TextAfter"}})
        if (!memo->toPlainText().isEmpty()) node.AddParam(ParamType::String, QString::fromLatin1(name)).Value = memo->toPlainText();
}

// On cancel it returns false and leaves the caller's values untouched.
bool TBillGeneratorParam::Show(TBillGeneratorParam& values)
{
    bool ok = false;
    RunTempAgendaTask(13, [] { return new TBillGeneratorParam(); }, [&](QWidget& w) {
        auto& dialog = static_cast<TBillGeneratorParam&>(w);
        ok = ShowDialog ? ShowDialog(dialog) : dialog.Execute() == QDialog::Accepted;
        if (!ok) return;
        // the values outlive the task's window
        values.edtFrom->setText(dialog.edtFrom->text());
        // Dates are copied as text, so an empty edit stays empty in the caller's instance.
        values.edtTo->setText(dialog.edtTo->text());
        values.edtIssue->setText(dialog.edtIssue->text());
        values.edtDue->setText(dialog.edtDue->text());
        values.edtTaxable->setText(dialog.edtTaxable->text());
        values.chkNonBilledDocs->setChecked(dialog.chkNonBilledDocs->isChecked());
        values.chkNonBilledFlights->setChecked(dialog.chkNonBilledFlights->isChecked());
        values.memBefore->setPlainText(dialog.memBefore->toPlainText());
        values.memAfter->setPlainText(dialog.memAfter->toPlainText());
    });
    return ok;
}
