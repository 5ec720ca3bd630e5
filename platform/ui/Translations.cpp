/*
 * Makes Qt's own widgets speak Czech and gives file dialogs readable columns. Qt asks the
 * translator installed last first, so the qtbase catalogue is consulted before the small table of
 * extra texts, which fills its gaps. The environment and settings functions take effect only on
 * what is read afterwards, so they belong at the start of the program, before the application
 * object and any QSettings.
 */
#include "platform/ui/Translations.h"
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {
// Texts of Qt's own widgets that its Czech catalogue lacks (the file chooser's "Typ" column).
class TMissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class calls itself empty while no catalogue file is loaded; this translator has
    // texts without one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        static const QHash<QByteArray, QString> texts{
            {"QAbstractFileIconProvider|Folder", QStringLiteral("Složka")},
            {"QAbstractFileIconProvider|File Folder", QStringLiteral("Složka")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("Jednotka")},
            {"QAbstractFileIconProvider|Shortcut", QStringLiteral("Zástupce")},
            {"QAbstractFileIconProvider|Alias", QStringLiteral("Zástupce")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("Neznámý")},
        };
        if (!context || !sourceText) return {};
        // The key joins context and source text, so only these contexts are touched. An unknown
        // key gives a null string, which tells Qt to go on looking.
        return texts.value(QByteArray(context) + '|' + sourceText);
    }
};

class TFileDialogFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* d = qobject_cast<QFileDialog*>(o)) Fit(*d);
        // The event is only observed; returning true would keep it from the dialog.
        return false;
    }

private:
    static void Fit(QFileDialog& d)
    {
        for (QTreeView* t : d.findChildren<QTreeView*>()) {
            QHeaderView* h = t->header();
            if (h->count() < 2) continue;
            // The first column takes the spare width and the others fit their contents, so the
            // last one must not stretch as well.
            h->setStretchLastSection(false);
            h->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int i = 1; i < h->count(); ++i) h->setSectionResizeMode(i, QHeaderView::ResizeToContents);
        }
        // The dialog only grows: 700 by 500 becomes 820 by 500.
        d.resize(std::max(d.width(), 820), std::max(d.height(), 460));
    }
};
} // namespace

void InstallFileDialogFit(QCoreApplication& app)
{
    // The filter is found again by its object name, so a second call does not add another.
    if (app.findChild<QObject*>(QStringLiteral("FileDialogFit"), Qt::FindDirectChildrenOnly)) return;
    auto* fit = new TFileDialogFit(&app);
    fit->setObjectName(QStringLiteral("FileDialogFit"));
    app.installEventFilter(fit);
}

bool InstallCzechTranslations(QCoreApplication& app)
{
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // dates, month names and numbers of Qt's widgets whatever the system's locale
    QLocale::setDefault(czech);
    app.installTranslator(new TMissingQtTexts(&app));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qt = new QTranslator(&app);
    // Without the catalogue the result is false, but the Czech locale and the extra texts stay in
    // place.
    if (!qt->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}

void UseCzechSystemDates()
{
    // LC_ALL would hide LC_TIME: its value goes to each category not named on its own
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // With LC_ALL=en_US.UTF-8 and LC_NUMERIC=de_DE.UTF-8, LC_NUMERIC keeps its value and the
        // other categories listed take en_US.UTF-8.
        for (const char* c : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                              "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            if (qEnvironmentVariableIsEmpty(c)) qputenv(c, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "cs_CZ.UTF-8");
}

void KeepQtSettingsIn(const QString& dir)
{
    // Both formats are redirected, as each has its own path; QSettings objects that already exist
    // keep their old one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}
