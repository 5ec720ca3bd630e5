/*
 * Builds, fills, checks and saves the settings dialog. The constructor creates the pages, takes
 * InitialConfig from whether a data directory is open, loads the values and then limits the pages
 * by the user's rights. While the dialog is in use, PageChanged guards the way out of the finance
 * page and has the backend open the currency data on demand. DoValidate refuses bad input, Values
 * gathers the fields into one TVolbyValues, and DoCommit hands that to the backend in an order
 * that matters. InitialConfig changes the loading, the visible pages, the checks and the saving
 * alike.
 */
#include "core/Volby_f.h"
#include "core/Prompter.h"
#include "platform/Exception.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "platform/Clock.h"

namespace {

// Used both to show the date and to parse it back, so it has to fit the input mask of
// edtFirstOpenDate.
const char* const DateFormat = "dd.MM.yyyy";
const char* const LblVatSmall = "Snížená sazba DPH";
const char* const LblVatBasic = "Základní sazba DPH";
const char* const LblFirstOpenDate = "První otevřené datum pro editaci v aktuálním roce";

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 leaves the limit at Qt's own default.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLabel* Label(QWidget* parent, const char* caption, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setBuddy(buddy);
    return l;
}

// Gives no value for an empty or non-numeric field, which keeps an unset rate apart from a rate of
// 0: "21" gives 21, "0" gives 0, "" gives nothing.
std::optional<int> RateOf(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

QString ProposedDataDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The home directory stands in when the system names no place for application data.
    if (dir.isEmpty()) dir = QDir::homePath();
    dir = QDir::toNativeSeparators(QDir::cleanPath(dir));
    // Trailing separators are cut off, but at least one character is kept, so a bare "/" survives.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))))
        dir.chop(1);
    return dir;
}

TVolby::TVolby(IVolbyBackend& backend, TAccessLevelFunc level, QWidget* parent)
    : TAk_dialog(parent), Backend(backend), Level(std::move(level))
{
    setObjectName(QStringLiteral("Volby"));
    setWindowTitle(QStringLiteral("Volby"));

    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    pgcSettings = new QTabWidget(ClientArea());
    pgcSettings->setObjectName(QStringLiteral("pgcSettings"));
    layout->addWidget(pgcSettings);

    // The pages must exist before LoadValues and ApplyAccess below, which use their widgets
    // without checking them.
    BuildLocal();
    BuildAppearance();
    BuildData();
    BuildFinances();
    tabDualCurrency = new QWidget(pgcSettings);
    tabDualCurrency->setObjectName(QStringLiteral("tabDualCurrency"));
    auto* cur = new QVBoxLayout(tabDualCurrency);
    DualCurrencySettingsFrame = new QWidget(tabDualCurrency);
    DualCurrencySettingsFrame->setObjectName(QStringLiteral("DualCurrencySettingsFrame"));
    // The frame gets an empty layout now because showEvent counts its entries and SetCurrencyFrame
    // adds to it, both without a null check.
    new QVBoxLayout(DualCurrencySettingsFrame);
    cur->addWidget(DualCurrencySettingsFrame, 1);
    pgcSettings->addTab(tabDualCurrency, QStringLiteral("Měna"));

    // This has to be known before the next two calls, since both branch on it.
    InitialConfig = !Backend.IsDataDirOpen();
    LoadValues();
    ApplyAccess();
    PrevPage = pgcSettings->currentIndex();
    // Connected last, so adding, hiding and selecting pages during construction does not run
    // PageChanged. PrevPage is set just before, giving the first real change a correct starting
    // page.
    connect(pgcSettings, &QTabWidget::currentChanged, this, &TVolby::PageChanged);
}

void TVolby::BuildLocal()
{
    tabLocal = new QWidget(pgcSettings);
    tabLocal->setObjectName(QStringLiteral("tabLocal"));
    auto* page = new QHBoxLayout(tabLocal);

    auto* left = new QGridLayout;
    edtArrivalPlace = Edit(tabLocal, "edtArrivalPlace", 4);
    edtDepartPlace = Edit(tabLocal, "edtDepartPlace", 4);
    for (QLineEdit* e : {edtArrivalPlace, edtDepartPlace})
        e->setMaximumWidth(60);
    left->addWidget(Label(tabLocal, "Místo vzletu", edtArrivalPlace), 0, 0);
    left->addWidget(edtArrivalPlace, 1, 0);
    left->addWidget(Label(tabLocal, "Místo přistání", edtDepartPlace), 0, 1);
    left->addWidget(edtDepartPlace, 1, 1);
    lstYears = new QListWidget(tabLocal);
    lstYears->setObjectName(QStringLiteral("lstYears"));
    lstYears->setMaximumHeight(80);
    left->addWidget(Label(tabLocal, "První otevřený rok pro editaci", lstYears), 2, 0, 1, 2);
    left->addWidget(lstYears, 3, 0, 1, 2);
    edtFirstOpenDate = Edit(tabLocal, "edtFirstOpenDate");
    // The two dots belong to the mask and stay in the text when no digit is typed. An empty field
    // therefore reads as "..", which DoValidate allows for.
    edtFirstOpenDate->setInputMask(QStringLiteral("99.99.9999;_"));
    edtFirstOpenDate->setMaximumWidth(100);
    left->addWidget(Label(tabLocal, LblFirstOpenDate, edtFirstOpenDate), 4, 0, 1, 2);
    left->addWidget(edtFirstOpenDate, 5, 0, 1, 2);
    edtTermDesc = Edit(tabLocal, "edtTermDesc", 12);
    edtTermDesc->setMaximumWidth(120);
    left->addWidget(Label(tabLocal, "Označení aktuálního roku", edtTermDesc), 6, 0, 1, 2);
    left->addWidget(edtTermDesc, 7, 0, 1, 2);
    left->setRowStretch(8, 1);
    page->addLayout(left, 1);

    auto* org = new QFrame(tabLocal);
    org->setObjectName(QStringLiteral("pnlOrganization"));
    org->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlOrganization = org;
    auto* og = new QGridLayout(org);
    edtOrganization = Edit(org, "edtOrganization");
    edtCompRegisterID = Edit(org, "edtCompRegisterID");
    edtTaxRegisterID = Edit(org, "edtTaxRegisterID");
    og->addWidget(Label(org, "Organizace", edtOrganization), 0, 0, 1, 2);
    og->addWidget(edtOrganization, 1, 0, 1, 2);
    og->addWidget(Label(org, "IČO", edtCompRegisterID), 2, 0);
    og->addWidget(edtCompRegisterID, 3, 0);
    og->addWidget(Label(org, "DIČ", edtTaxRegisterID), 2, 1);
    og->addWidget(edtTaxRegisterID, 3, 1);
    auto* address = new QGroupBox(QStringLiteral("Adresa"), org);
    auto* ag = new QGridLayout(address);
    edtStreet = Edit(address, "edtStreet");
    edtCity = Edit(address, "edtCity");
    medtPostCode = Edit(address, "medtPostCode");
    // The space after the third digit is part of the mask, so even an unfilled field returns it;
    // Values trims it away.
    medtPostCode->setInputMask(QStringLiteral("999 99; "));
    medtPostCode->setMaximumWidth(70);
    ag->addWidget(Label(address, "Ulice a č. or.", edtStreet), 0, 0, 1, 2);
    ag->addWidget(edtStreet, 1, 0, 1, 2);
    ag->addWidget(Label(address, "Město (Pošta)", edtCity), 2, 0);
    ag->addWidget(edtCity, 3, 0);
    ag->addWidget(Label(address, "PSČ", medtPostCode), 2, 1);
    ag->addWidget(medtPostCode, 3, 1);
    og->addWidget(address, 4, 0, 1, 2);
    og->setRowStretch(5, 1);
    page->addWidget(org, 1);
    pgcSettings->addTab(tabLocal, QStringLiteral("Místní"));
}

void TVolby::BuildAppearance()
{
    tabAppearance = new QWidget(pgcSettings);
    tabAppearance->setObjectName(QStringLiteral("tabAppearance"));
    auto* g = new QGridLayout(tabAppearance);
    rbNone = new QRadioButton(QStringLiteral("Žádné"), tabAppearance);
    rbNone->setObjectName(QStringLiteral("rbNone"));
    rbPicture = new QRadioButton(QStringLiteral("Obrázek"), tabAppearance);
    rbPicture->setObjectName(QStringLiteral("rbPicture"));
    g->addWidget(rbNone, 0, 0, 1, 3);
    g->addWidget(rbPicture, 1, 0, 1, 3);
    edtFileName = Edit(tabAppearance, "edtFileName");
    lblFileName = Label(tabAppearance, "Soubor", edtFileName);
    btnBrowse = new QToolButton(tabAppearance);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    g->addWidget(lblFileName, 2, 0);
    g->addWidget(edtFileName, 2, 1);
    g->addWidget(btnBrowse, 2, 2);
    auto* placement = new QGroupBox(QStringLiteral("Umístění"), tabAppearance);
    placement->setObjectName(QStringLiteral("grpPlacement"));
    placement->hide();
    g->addWidget(placement, 3, 0, 1, 3);
    g->setRowStretch(4, 1);
    g->setColumnStretch(1, 1);
    connect(rbNone, &QRadioButton::toggled, this, &TVolby::PictureModeChanged);
    // Both buttons lead to the same handler. It looks at the state of rbPicture and not at the
    // signal's argument, so it does not matter which button sent the signal.
    connect(rbPicture, &QRadioButton::toggled, this, &TVolby::PictureModeChanged);
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, QString(), edtFileName->text(),
            QStringLiteral("Bitmaps (*.BMP);;Metafile (*.EMF);;All Files (*.*)"));
        // A cancelled file dialog returns an empty string, and the path already entered is then
        // kept.
        if (!f.isEmpty())
            edtFileName->setText(QDir::toNativeSeparators(f));
    });
    pgcSettings->addTab(tabAppearance, QStringLiteral("Vzhled"));
}

void TVolby::BuildData()
{
    tabData = new QWidget(pgcSettings);
    tabData->setObjectName(QStringLiteral("tabData"));
    auto* v = new QVBoxLayout(tabData);
    // Where the data live: a folder of this computer, or a database server for several.
    rbDataFolder = new QRadioButton(QStringLiteral("Složka na tomto počítači"), tabData);
    rbDataFolder->setObjectName(QStringLiteral("rbDataFolder"));
    // The two data buttons share the parent tabData, which makes Qt treat them as one exclusive
    // group. With different parents both could be checked at once.
    rbDataServer = new QRadioButton(QStringLiteral("Databázový server (více počítačů)"), tabData);
    rbDataServer->setObjectName(QStringLiteral("rbDataServer"));
    v->addWidget(rbDataFolder);
    bedtRootDataDir = Edit(tabData, "bedtRootDataDir");
    v->addWidget(Label(tabData, "Datový adresář", bedtRootDataDir));
    auto* row = new QHBoxLayout;
    row->addWidget(bedtRootDataDir, 1);
    auto* browse = new QToolButton(tabData);
    // DataPlaceChanged finds the button by this name. If only one of the two places were renamed,
    // the button would silently stop following the choice.
    browse->setObjectName(QStringLiteral("btnRootDataDir"));
    browse->setText(QStringLiteral("..."));
    row->addWidget(browse);
    v->addLayout(row);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("Cesta k datům"),
                                                            bedtRootDataDir->text());
        if (!d.isEmpty())
            bedtRootDataDir->setText(QDir::toNativeSeparators(d));
    });
    for (const char* text : {"Složku mohou sdílet jen pracovní stanice na tomto počítači; pro více počítačů "
                             "slouží databázový server.",
                             "Vybraný adresář musí obsahovat podadresáře \"data\" a \"Net\"."}) {
        auto* help = new QLabel(QString::fromUtf8(text), tabData);
        help->setWordWrap(true);
        v->addWidget(help);
    }
    v->addSpacing(8);
    v->addWidget(rbDataServer);
    auto* server = new QGridLayout;
    edtServerHost = Edit(tabData, "edtServerHost");
    edtServerPort = Edit(tabData, "edtServerPort");
    // The digits in this mask are optional, so a short port or none at all can be entered; Values
    // fills in the port for an empty field.
    edtServerPort->setInputMask(QStringLiteral("00000; "));
    edtServerPort->setMaximumWidth(70);
    edtServerDatabase = Edit(tabData, "edtServerDatabase");
    edtServerUser = Edit(tabData, "edtServerUser");
    int line = 0;
    for (auto [edit, caption] : {std::pair{edtServerHost, "Počítač"}, {edtServerPort, "Port"},
                                 {edtServerDatabase, "Databáze"}, {edtServerUser, "Uživatel"}}) {
        server->addWidget(Label(tabData, caption, edit), line, 0);
        server->addWidget(edit, line, 1);
        ++line;
    }
    v->addLayout(server);
    auto* serverHelp = new QLabel(QStringLiteral("Heslo k serveru se neukládá: použije se soubor .pgpass, "
                                                 "jinak se program na heslo zeptá při přihlášení."),
                                  tabData);
    serverHelp->setWordWrap(true);
    v->addWidget(serverHelp);
    // One connection is enough, because in an exclusive group choosing the server button also
    // switches this one off.
    connect(rbDataFolder, &QRadioButton::toggled, this, [this] { DataPlaceChanged(); });
    rbDataFolder->setChecked(true);
    // Needs tabData, the folder field and the four server fields to be assigned already, so it can
    // run only after they are created.
    DataPlaceChanged();
    edtPassword = Edit(tabData, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaximumWidth(200);
    v->addSpacing(8);
    v->addWidget(Label(tabData, "Heslo pro Volarion", edtPassword));
    v->addWidget(edtPassword);
    v->addStretch(1);
    pgcSettings->addTab(tabData, QStringLiteral("Datové"));
}

void TVolby::BuildFinances()
{
    tabFinances = new QWidget(pgcSettings);
    tabFinances->setObjectName(QStringLiteral("tabFinances"));
    auto* g = new QGridLayout(tabFinances);
    edtVatRateSmall = Edit(tabFinances, "edtVatRateSmall");
    edtVatRateBasic = Edit(tabFinances, "edtVatRateBasic");
    int row = 0;
    for (auto [edit, caption] : {std::pair{edtVatRateSmall, LblVatSmall}, {edtVatRateBasic, LblVatBasic}}) {
        // The mask admits at most two digits, which limits a rate to 0 to 99. The digits are
        // optional, so the field can also be left empty, and CheckVatRates reports that.
        edit->setInputMask(QStringLiteral("00; "));
        edit->setMaximumWidth(40);
        g->addWidget(Label(tabFinances, caption, edit), row, 0);
        g->addWidget(edit, row, 1);
        ++row;
    }
    g->setRowStretch(row, 1);
    g->setColumnStretch(2, 1);
    pgcSettings->addTab(tabFinances, QStringLiteral("Finanční"));
}

void TVolby::LoadValues()
{
    // Everything is read from the backend once; what follows only spreads this copy over the
    // fields.
    const TVolbyValues v = Backend.Load();
    edtArrivalPlace->setText(v.ArrivalPlace);
    edtDepartPlace->setText(v.DepartPlace);
    // a required date: without a stored one the year's first day is proposed
    const QDate firstOpen = v.FirstOpenDate.isValid() || InitialConfig ? v.FirstOpenDate
                                                                       : QDate(Today().year(), 1, 1);
    // An invalid date turns into an empty string, so a first configuration without a stored date
    // shows a blank field.
    edtFirstOpenDate->setText(firstOpen.toString(QString::fromLatin1(DateFormat)));
    edtOrganization->setText(v.Organization);
    edtCompRegisterID->setText(v.CompRegisterID);
    edtTaxRegisterID->setText(v.TaxRegisterID);
    edtStreet->setText(v.Street);
    edtCity->setText(v.City);
    medtPostCode->setText(v.PostCode);
    // An unset rate is shown as an empty field and not as 0.
    edtVatRateSmall->setText(v.VatRateSmall ? QString::number(*v.VatRateSmall) : QString());
    edtVatRateBasic->setText(v.VatRateBasic ? QString::number(*v.VatRateBasic) : QString());
    edtFileName->setText(v.PicturePath);
    (v.PicturePath.isEmpty() ? rbNone : rbPicture)->setChecked(true);
    // Called directly as well, because a button that already had the wanted state sends no signal.
    PictureModeChanged();
    if (!InitialConfig) {
        lstYears->addItems(v.TermNames);
        // Terms count from 1 and list rows from 0: term 3 selects row 2, and term 0 gives row -1,
        // which selects nothing. Values adds the one back.
        lstYears->setCurrentRow(v.FirstOpenTerm - 1);
        bedtRootDataDir->setText(v.RootDataDir);
        edtTermDesc->setText(v.TermDesc);
    } else {
        bedtRootDataDir->setText(ProposedDataDir());
    }
    // The prefix "pg:" in the data directory marks data on a server. Values writes the same
    // prefix, so the two places must change together.
    const bool onServer = v.RootDataDir.startsWith(QLatin1String("pg:"));
    (onServer ? rbDataServer : rbDataFolder)->setChecked(true);
    // The marker is no folder path, so the folder field is emptied and not left showing it.
    if (onServer)
        bedtRootDataDir->clear();
    edtServerHost->setText(v.Server.Host);
    // Without a host the port is left blank, so the field does not show a number that belongs to
    // no server.
    edtServerPort->setText(v.Server.Host.isEmpty() ? QString() : QString::number(v.Server.Port));
    edtServerDatabase->setText(v.Server.Database);
    edtServerUser->setText(v.Server.User);
}

// Lets only the fields of the chosen data place be edited. The others are disabled but keep their
// text, so switching back and forth loses nothing.
void TVolby::DataPlaceChanged()
{
    const bool folder = rbDataFolder->isChecked();
    bedtRootDataDir->setEnabled(folder);
    if (QWidget* browse = tabData->findChild<QWidget*>(QStringLiteral("btnRootDataDir")))
        browse->setEnabled(folder);
    for (QLineEdit* e : {edtServerHost, edtServerPort, edtServerDatabase, edtServerUser})
        e->setEnabled(!folder);
}

void TVolby::ApplyAccess()
{
    if (InitialConfig) {
        // Nobody is logged in yet: only the data directory and the password can be set.
        setWindowTitle(QStringLiteral("Počáteční konfigurace"));
        // Pages are hidden and not removed, so their indexes stay the same and Values can still
        // read their fields.
        pgcSettings->setTabVisible(pgcSettings->indexOf(tabLocal), false);
        pgcSettings->setTabVisible(pgcSettings->indexOf(tabAppearance), false);
        pgcSettings->setCurrentWidget(tabData);
        return;
    }
    // Only level 0 passes. Read only is not enough here, and without a level function everything
    // is refused.
    auto full = [this](int object) { return Level && Level(object) == alFull; };
    pgcSettings->setCurrentWidget(tabLocal);
    pgcSettings->setTabVisible(pgcSettings->indexOf(tabData), full(38));
    pgcSettings->setTabVisible(pgcSettings->indexOf(tabAppearance), full(39));
    // Object 40 governs the organization panel and also the two place fields beside it, while
    // object 41 below governs the year list, the first open date and the year's name. When the
    // level comes from TDM_UserAccess, a closed period does not lower any of the objects 38 to 41.
    const bool org = full(40);
    pnlOrganization->setEnabled(org);
    edtArrivalPlace->setEnabled(org);
    edtDepartPlace->setEnabled(org);
    const bool term = full(41);
    lstYears->setEnabled(term);
    edtFirstOpenDate->setEnabled(term);
    edtTermDesc->setEnabled(term);
}

// The currency page is decided anew on every show, so a frame has to be handed to SetCurrencyFrame
// before the dialog is shown for the page to appear that time.
void TVolby::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // "Měna" only with the currency frame of an open period: never as an empty page
    pgcSettings->setTabVisible(pgcSettings->indexOf(tabDualCurrency),
                               DualCurrencySettingsFrame->layout()->count() > 0);
    if (InitialConfig)
        edtPassword->setFocus();
}

void TVolby::SetCurrencyFrame(QWidget* frame)
{
    // From here on the frame is a child of the dialog and is destroyed with it.
    frame->setParent(DualCurrencySettingsFrame);
    DualCurrencySettingsFrame->layout()->addWidget(frame);
}

void TVolby::PictureModeChanged()
{
    const bool picture = rbPicture->isChecked();
    lblFileName->setEnabled(picture);
    edtFileName->setEnabled(picture);
    btnBrowse->setEnabled(picture);
    // Clearing the path is what makes the choice count: Values then returns an empty PicturePath,
    // and DoCommit passes an empty path to SetPicture.
    if (!picture)
        edtFileName->clear();
}

// Checks the small rate, then the basic one, and stops at the first that fails, so one warning is
// shown at a time and the focus goes to the field it names. An empty field gets a different text
// from an unreadable one. Callers have only the result to act on, as the message is already out.
bool TVolby::CheckVatRates()
{
    for (auto [edit, caption] : {std::pair{edtVatRateSmall, LblVatSmall}, {edtVatRateBasic, LblVatBasic}}) {
        const QString text = edit->text().trimmed();
        QString msg;
        if (text.isEmpty())
            msg = QStringLiteral("Pole %1 musí mít hodnotu");
        else if (!RateOf(edit))
            msg = QStringLiteral("Pole %1 nemá korektní hodnotu");
        if (!msg.isEmpty()) {
            ShowWarning(msg.arg(QString::fromUtf8(caption)));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// The signal arrives when the page has already changed, so a refusal has to switch back to the
// finance page.
void TVolby::PageChanged(int index)
{
    // Going back below raises the same signal again; without this flag that inner call would be
    // handled as a change made by the user.
    if (Reverting)
        return;
    const int finances = pgcSettings->indexOf(tabFinances);
    const int currency = pgcSettings->indexOf(tabDualCurrency);
    if (PrevPage == finances && index != finances && !CheckVatRates()) {
        Reverting = true;
        pgcSettings->setCurrentIndex(finances);
        Reverting = false;
        // Leaves PrevPage on the finance page, so the next attempt to leave is checked again.
        return;
    }
    if ((index == currency || PrevPage == currency) && !CurrencyOpened) {
        // The flag is set before the call, so the currency data are requested at most once per
        // dialog, even if OpenCurrencyParams throws.
        CurrencyOpened = true;
        Backend.OpenCurrencyParams();
    }
    PrevPage = index;
}

// Collects the fields without judging them: an unreadable date becomes an invalid QDate and an
// unreadable rate an empty optional. Fields of hidden or disabled widgets are read too, so what
// LoadValues put there passes through unchanged.
TVolbyValues TVolby::Values() const
{
    TVolbyValues v;
    v.ArrivalPlace = edtArrivalPlace->text();
    v.DepartPlace = edtDepartPlace->text();
    for (int i = 0; i < lstYears->count(); ++i)
        v.TermNames.append(lstYears->item(i)->text());
    // No selected row is -1 and gives term 0, the reverse of the shift in LoadValues.
    v.FirstOpenTerm = lstYears->currentRow() + 1;
    v.FirstOpenDate = QDate::fromString(edtFirstOpenDate->text(), QString::fromLatin1(DateFormat));
    v.TermDesc = edtTermDesc->text();
    v.Organization = edtOrganization->text();
    v.CompRegisterID = edtCompRegisterID->text();
    v.TaxRegisterID = edtTaxRegisterID->text();
    v.Street = edtStreet->text();
    v.City = edtCity->text();
    v.PostCode = medtPostCode->text().trimmed();
    v.PicturePath = edtFileName->text().trimmed();
    v.RootDataDir = bedtRootDataDir->text().trimmed();
    if (rbDataServer->isChecked()) {
        // Replaces whatever the folder field holds, so with the server chosen a folder typed
        // earlier is not saved. With the folder chosen, the Server fields keep their defaults.
        v.RootDataDir = QStringLiteral("pg:") + QLatin1String(ServerDataDirName);
        v.Server.Host = edtServerHost->text().trimmed();
        // An empty port becomes 5432, the standard port of PostgreSQL.
        v.Server.Port = edtServerPort->text().trimmed().isEmpty() ? 5432 : edtServerPort->text().trimmed().toInt();
        v.Server.Database = edtServerDatabase->text().trimmed();
        v.Server.User = edtServerUser->text().trimmed();
    }
    // Not trimmed, unlike the paths and server fields above, because spaces can be part of a
    // password.
    v.Password = edtPassword->text();
    v.VatRateSmall = RateOf(edtVatRateSmall);
    v.VatRateBasic = RateOf(edtVatRateBasic);
    return v;
}

void TVolby::DoValidate()
{
    // Before the first configuration the date page is hidden; an empty date is left unset.
    const bool dateEmpty = edtFirstOpenDate->text().remove(QLatin1Char('.')).trimmed().isEmpty();
    // The dots of the mask are removed before the test for emptiness, so ".." counts as empty.
    // That is accepted only in the first configuration; a half-typed date is refused in either
    // case.
    if (!(InitialConfig && dateEmpty)
        && !QDate::fromString(edtFirstOpenDate->text(), QString::fromLatin1(DateFormat)).isValid()) {
        edtFirstOpenDate->setFocus();
        throw Exception(QStringLiteral("Pole %1 nemá korektní hodnotu")
                              .arg(QString::fromUtf8(LblFirstOpenDate)));
    }
    // Only host and database are required. An empty port gets its default in Values, and an empty
    // user is let through.
    if (rbDataServer->isChecked() && (edtServerHost->text().trimmed().isEmpty()
                                      || edtServerDatabase->text().trimmed().isEmpty())) {
        (edtServerHost->text().trimmed().isEmpty() ? edtServerHost : edtServerDatabase)->setFocus();
        throw Exception(QStringLiteral("Zadejte počítač a databázi serveru."));
    }
    // PageChanged checks the rates only when the finance page is left, so confirming while still
    // on that page needs its own check. CheckVatRates has already shown its message, and EAbort
    // carries no text.
    if (pgcSettings->currentWidget() == tabFinances && !CheckVatRates())
        throw EAbort();
}

void TVolby::DoCommit()
{
    // The fields are copied once, so clearing edtFileName below does not alter what the later
    // calls receive.
    const TVolbyValues v = Values();
    // Checked before anything is written, so that a refusal leaves the settings as they were.
    if (!InitialConfig && v.TermDesc.trimmed().isEmpty())
        throw Exception(QStringLiteral("Hodnota pole \"%1\" je vyžadována").arg(QStringLiteral("Popis období")));
    if (!v.PicturePath.isEmpty()) {
        // The picture comes first because SetPicture can report failure; the throw then happens
        // before the other settings are saved.
        if (!Backend.SetPicture(v.PicturePath)) {
            edtFileName->clear();
            throw Exception(QStringLiteral("Obrázek se nepodařilo nastavit"));
        }
    } else {
        Backend.SetPicture(QString());
    }
    Backend.SaveSettings(v);
    // In the first configuration no data directory is open and LoadValues left the year list and
    // the year's name empty, so there is nothing to store for them.
    if (!InitialConfig) {
        Backend.SetFirstOpenTerm(v.FirstOpenTerm);
        Backend.SetTermName(v.TermDesc);
    }
    // The page "Měna" was read from the data set open now: written there before a change of
    // folder, never into the other data set.
    Backend.ApplyCurrencyParams();
    Backend.ChangeDataDir(v.RootDataDir, v.Password);
    Backend.SetOrganizationPanel(v.Organization);
}
