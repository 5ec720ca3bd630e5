/*
 * Shows the surveyed tables, one tab for each directory group, and runs a check or a repair over
 * the selected tables, the whole database or all years. AddDirectory adds group and tab together,
 * and TabChanged, ShowPath and ScopeParams rely on that pairing. Run passes the scope to the fixer
 * and calls it synchronously; the fixer reports back through Progress, which moves the bars and
 * lets the window repaint. ShowLog opens the event log from the later of the last check and the
 * last repair.
 */
#include "maintenance/DBFixer_f.h"
#include "core/Konstanty.h"
#include "maintenance/Survey_u.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/logger_u.h"
#include "maintenance/u_ApplEventsLog.h"
#include "platform/ui/Guard.h"
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmDBFixer::TfrmDBFixer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBFixer"));
    setWindowTitle(QStringLiteral("Datové soubory"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    grdTables = new QTableWidget(0, 2, this);
    grdTables->setObjectName(QStringLiteral("grdTables"));
    grdTables->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Název databázové tabulky")});
    // Whole-row selection matters to ScopeParams and Run: selectedRows() returns just the rows in
    // which all columns are selected.
    grdTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTables->verticalHeader()->hide();
    grdTables->horizontalHeader()->setStretchLastSection(true);
    grdTables->setColumnWidth(0, 44);
    grdTables->verticalHeader()->setDefaultSectionSize(grdTables->fontMetrics().height() + 6);
    left->addWidget(grdTables, 1);
    tsSurvey = new QTabBar(this);
    tsSurvey->setObjectName(QStringLiteral("tsSurvey"));
    tsSurvey->setShape(QTabBar::RoundedSouth);
    tsSurvey->setExpanding(false);
    left->addWidget(tsSurvey);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    grpScope = new QGroupBox(QStringLiteral("Akci provést na :"), this);
    auto* scope = new QVBoxLayout(grpScope);
    rbSelected = new QRadioButton(QStringLiteral("Vybrané soubory"), grpScope);
    rbAllDB = new QRadioButton(QStringLiteral("Všechny soubory v databázi"), grpScope);
    rbAllYears = new QRadioButton(QStringLiteral("Soubory pro všechny roky"), grpScope);
    // Radio buttons with one parent exclude each other, so one is checked from the start.
    // ScopeParams depends on this and treats the selected files as the remaining case.
    rbSelected->setChecked(true);
    for (QRadioButton* b : {rbSelected, rbAllDB, rbAllYears})
        scope->addWidget(b);
    right->addWidget(grpScope);

    auto* actions = new QHBoxLayout;
    btnVerify = new QPushButton(QStringLiteral("&Kontrola"), this);
    btnVerify->setObjectName(QStringLiteral("btnVerify"));
    btnRepair = new QPushButton(QStringLiteral("&Oprava"), this);
    btnRepair->setObjectName(QStringLiteral("btnRepair"));
    actions->addWidget(btnVerify);
    actions->addWidget(btnRepair);
    right->addLayout(actions);

    auto* status = new QGroupBox(QStringLiteral(" Stav: "), this);
    auto* grid = new QGridLayout(status);
    const auto bar = [status](const char* name) {
        auto* b = new QProgressBar(status);
        b->setObjectName(QString::fromLatin1(name));
        b->setRange(0, 100);
        b->setValue(0);
        return b;
    };
    PBHeader = bar("PBHeader");
    PBIndexes = bar("PBIndexes");
    PBData = bar("PBData");
    PBRebuild = bar("PBRebuild");
    const QStringList captions = {QStringLiteral("Hlavička:"), QStringLiteral("Indexy:"), QStringLiteral("Data:"),
                                  QStringLiteral("Oprava:")};
    QProgressBar* bars[] = {PBHeader, PBIndexes, PBData, PBRebuild};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(captions[i], status), i, 0);
        grid->addWidget(bars[i], i, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Výsledek:"), status), 4, 0, Qt::AlignTop);
    lblMsg = new QLabel(status);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    // Room for four lines is kept from the start, so a wrapped result does not shift the controls
    // around it.
    lblMsg->setMinimumHeight(lblMsg->fontMetrics().height() * 4);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lblMsg, 4, 1);
    right->addWidget(status);
    right->addStretch(1);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    // With the right side fixed, extra window width goes to the table, and a long result wraps
    // instead of widening the window.
    rightBox->setFixedWidth(300);
    top->addWidget(rightBox);

    auto* bottom = new QHBoxLayout;
    lblPath = new QLabel(QString::fromUtf8(SFixerPath), this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(lblPath, 1);
    btnLog = new QPushButton(QStringLiteral("Log"), this);
    btnLog->setObjectName(QStringLiteral("btnLog"));
    btnClose = new QPushButton(QStringLiteral("&Zavřít"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnLog);
    bottom->addWidget(btnClose);
    main->addLayout(bottom);
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Switching that
    // off keeps Enter from starting a check or a repair.
    for (QPushButton* b : {btnVerify, btnRepair, btnLog, btnClose})
        b->setAutoDefault(false);

    ApplEventsLog = new TApplEventsLog(this);
    ApplEventsLog->setObjectName(QStringLiteral("ApplEventsLog"));
    Fixer = new TDBFixer(this);
    // Execute calls this while it runs, so Progress works inside Run, before the result is known.
    Fixer->OnProgress = [this](int percentage, int phase, const QString& text) { Progress(percentage, phase, text); };

    connect(tsSurvey, &QTabBar::currentChanged, this, Guard([this](int index) { TabChanged(index); }));
    connect(grdTables, &QTableWidget::cellClicked, this, Guard([this](int row, int) { ShowPath(row); }));
    connect(btnVerify, &QPushButton::clicked, this, Guard([this] { Run(false); }));
    connect(btnRepair, &QPushButton::clicked, this, Guard([this] { Run(true); }));
    connect(btnLog, &QPushButton::clicked, this, Guard([this] { ShowLog(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    resize(760, 520);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TfrmDBFixer::~TfrmDBFixer() = default; // the fixer (a child) frees the inventory

void TfrmDBFixer::AddDirectory(const QString& path, const QString& caption, int flag)
{
    // The tab's index serves as the group's index later, so groups and tabs must be added in the
    // same order and number.
    GetSurvey()->AddGroup(path, caption, flag);
    // The first tab added to an empty bar becomes current and emits currentChanged. The blocker
    // keeps that from filling the table while directories are still being added.
    const QSignalBlocker quiet(tsSurvey);
    tsSurvey->addTab(caption);
}

void TfrmDBFixer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (tsSurvey->count() > 0) {
        // Showing the window again returns to the first tab. The signal is blocked because
        // TabChanged is called below in any case: it is needed when tab 0 was already current and
        // no signal would come, and it would run twice otherwise.
        const QSignalBlocker quiet(tsSurvey);
        tsSurvey->setCurrentIndex(0);
    }
    TabChanged(tsSurvey->currentIndex());
}

void TfrmDBFixer::TabChanged(int index)
{
    grdTables->clearContents();
    grdTables->setRowCount(0);
    const QList<TSurveyedGroup*>& groups = GetSurvey()->Groups();
    // The index is -1 when there are no tabs; the table then stays empty and the label shows its
    // bare caption.
    if (index < 0 || index >= groups.size()) {
        lblPath->setText(QString::fromUtf8(SFixerPath));
        return;
    }
    const QList<TSurveyedTable*>& tables = groups[index]->Tables();
    grdTables->setRowCount(int(tables.size()));
    for (int i = 0; i < tables.size(); ++i) {
        auto* n = new QTableWidgetItem(QString::number(i + 1));
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdTables->setItem(i, 0, n);
        grdTables->setItem(i, 1, new QTableWidgetItem(tables[i]->FileName()));
    }
    if (!tables.isEmpty())
        grdTables->selectRow(0);
    // selectRow does not emit cellClicked, so the path is set here. For an empty group row 0 fails
    // the range check in ShowPath, which clears the old path.
    ShowPath(0);
}

void TfrmDBFixer::ShowPath(int row)
{
    const QList<TSurveyedGroup*>& groups = GetSurvey()->Groups();
    const int index = tsSurvey->currentIndex();
    QString path;
    // Tab and row are both checked against the survey, since callers pass row 0 even for an empty
    // table. Out of range, the path stays empty and just the caption is shown.
    if (index >= 0 && index < groups.size() && row >= 0 && row < groups[index]->Count())
        path = QDir::toNativeSeparators(groups[index]->Tables()[row]->GetFullPath());
    lblPath->setText(QString::fromUtf8(SFixerPath) + path);
}

QStringList TfrmDBFixer::ScopeParams() const
{
    if (rbAllYears->isChecked())
        return {QStringLiteral("allYears")};
    if (rbAllDB->isChecked())
        return {QStringLiteral("allDB")};
    // The list holds the scope word, the tab's caption and then the file names. With rows 4 and 1
    // selected it is workingDB, the caption, the name in row 1, the name in row 4. Without a
    // selection it ends after the caption.
    QStringList params{QStringLiteral("workingDB"), tsSurvey->tabText(tsSurvey->currentIndex())};
    QList<int> rows;
    for (const QModelIndex& i : grdTables->selectionModel()->selectedRows())
        rows << i.row();
    // selectedRows() follows the order of the selection, not of the table, so the rows are sorted
    // to pass the files in the order shown.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        if (QTableWidgetItem* item = grdTables->item(r, 1))
            params << item->text();
    return params;
}

void TfrmDBFixer::Run(bool repair)
{
    // Progress reads Repairing to choose its caption, so it must be set before Execute, as must
    // Params.
    Repairing = repair;
    Fixer->Params = ScopeParams();
    lblMsg->clear();
    for (QProgressBar* b : {PBHeader, PBIndexes, PBData, PBRebuild})
        b->setValue(0);
    bool ok = false;
    {
        const QList<QPushButton*> buttons = {btnVerify, btnRepair, btnLog, btnClose};
        // Progress processes events during the run, so clicks would be delivered then. Disabled
        // buttons keep them from starting a second run inside the first.
        for (QPushButton* b : buttons)
            b->setEnabled(false);
        // The destructor enables the buttons at the end of the block, also when Execute raises;
        // otherwise the window would be left with dead buttons.
        struct Enable {
            QList<QPushButton*> B;
            ~Enable() { for (QPushButton* b : B) b->setEnabled(true); }
        } enable{buttons};
        ok = Fixer->Execute(repair);
    }
    const QModelIndexList selected = grdTables->selectionModel()->selectedRows();
    // During the run the label showed the file being worked on. It goes back to the path of the
    // first selected row, or of row 0 when nothing is selected.
    ShowPath(selected.isEmpty() ? 0 : selected.first().row());
    if (ok)
        lblMsg->setText(QString::fromUtf8(repair ? SFixerRepairedAll : SFixerVerifiedAll));
    else
        lblMsg->setText(Format(SFixerErrors, QString::fromUtf8(repair ? SFixerErrorsRepair : SFixerErrorsVerify)));
}

void TfrmDBFixer::Progress(int percentage, int phase, const QString& text)
{
    // The phase selects the bar: 0 header, 1 indexes, 2 data, 8 rebuild. Phase 9 announces the
    // next file, with its path in text. Other phases are ignored.
    switch (phase) {
    case 0: PBHeader->setValue(percentage); break;
    case 1: PBIndexes->setValue(percentage); break;
    case 2: PBData->setValue(percentage); break;
    case 8:
        PBRebuild->setValue(percentage);
        QCoreApplication::processEvents(); // the bar moves table by table
        break;
    case 9:
        // The three check bars start again for each announced file. The rebuild bar is left alone,
        // and Run resets it before the next run.
        for (QProgressBar* b : {PBHeader, PBIndexes, PBData})
            b->setValue(0);
        lblPath->setText(QString::fromUtf8(Repairing ? SFixerRepairing : SFixerVerifying)
                         + QDir::toNativeSeparators(text));
        // Execute blocks the event loop, so without this call the new path might not be painted
        // until the run ends.
        QCoreApplication::processEvents();
        break;
    default: break;
    }
}

void TfrmDBFixer::ShowLog()
{
    ApplEventsLog->Directory = TDBFixer::LogDirectory();
    ApplEventsLog->FileName = QString::fromLatin1(LogFileName);
    ApplEventsLog->SystemID = 0;
    ApplEventsLog->SubSystemID = 1;
    const QDateTime verify = TDBFixer::LastVerifyPerformed();
    const QDateTime repair = TDBFixer::LastRepairPerformed();
    // The later valid time wins: a check on 3 May and a repair on 2 May give 3 May. If one is
    // invalid the other is used; if both are, from is invalid and no range is set.
    const QDateTime from = !verify.isValid() ? repair : !repair.isValid() ? verify : std::max(verify, repair);
    if (from.isValid()) {
        TDateTimeRange range;
        // Just the lower bound is set, so this call puts no end on the range.
        range.SetMinimum(from);
        ApplEventsLog->SetDateRange(range);
    }
    ApplEventsLog->Execute(this);
}
