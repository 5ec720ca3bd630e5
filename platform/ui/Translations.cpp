#include "platform/ui/Translations.h"
#include <QCoreApplication>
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
        return texts.value(QByteArray(context) + '|' + sourceText);
    }
};
} // namespace

bool InstallCzechTranslations(QCoreApplication& app)
{
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // dates, month names and numbers of Qt's widgets whatever the system's locale
    QLocale::setDefault(czech);
    app.installTranslator(new TMissingQtTexts(&app));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qt = new QTranslator(&app);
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
        for (const char* c : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                              "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            if (qEnvironmentVariableIsEmpty(c)) qputenv(c, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "cs_CZ.UTF-8");
}

void KeepQtSettingsIn(const QString& dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}
