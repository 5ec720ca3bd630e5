/*
 * Answers a program's command line in Czech and prepares the runtime folder of a process started
 * outside a login session. The parsing adds its own help option, lets QCommandLineParser read the
 * arguments and turns the outcome into an exit code, or -1 to go on. The raw scan for help and the
 * runtime folder need no application object, so both can run before one exists.
 */
#include "platform/ui/CommandLine.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString CzechHelpText(const QCommandLineParser& parser)
{
    // The replacements run over the whole help, so a description that contains one of these
    // headings changes too.
    QString text = parser.helpText();
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Použití:"));
    text.replace(QStringLiteral("Options:"), QStringLiteral("Volby:"));
    text.replace(QStringLiteral("Arguments:"), QStringLiteral("Argumenty:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[volby]"));
    return text;
}

int RefuseCommandLine(const QString& program, const QString& message)
{
    std::fprintf(stderr, "%s\n%s --help vypíše volby.\n", qPrintable(message), qPrintable(program));
    return 2;
}

bool AsksForHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-help"))
            return true;
    return false;
}

int ParseProgramCommandLine(QCommandLineParser& parser, const QStringList& arguments, const QString& program,
                            const std::function<bool(const QString&)>& acceptArgument)
{
    // Added before parse(), which would otherwise report -h as an unknown option.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Vypíše tuto nápovědu."));
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Only the first unknown name is told. Qt gives it without dashes: "x" is shown as
            // "-x", "colour" as "--colour".
            const QString& name = unknown.first();
            return RefuseCommandLine(program, QStringLiteral("Neznámá volba %1%2.")
                                                  .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        // Qt names the option whose value is missing in quotes.
        static const QRegularExpression quoted(QStringLiteral("'([^']+)'"));
        const QRegularExpressionMatch m = quoted.match(parser.errorText());
        return RefuseCommandLine(program, m.hasMatch() ? QStringLiteral("Volba %1 potřebuje hodnotu.").arg(m.captured(1))
                                                       : QStringLiteral("Chybná volba: %1").arg(parser.errorText()));
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(CzechHelpText(parser)));
        std::fflush(stdout);
        return 0;
    }
    if (acceptArgument)
        for (const QString& a : parser.positionalArguments())
            if (!acceptArgument(a))
                return RefuseCommandLine(program, QStringLiteral("Neznámý argument %1.").arg(a));
    return -1;
}

void UseRuntimeDirWithoutSession()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // An account without a passwd entry is named by its number, as in "runtime-1000".
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    const QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + user);
    ::mkdir(dir.constData(), 0700);
    // The result of mkdir is not looked at, as the folder may be there from an earlier run; what
    // lstat finds decides. It does not follow a link, so a link in that place does not count as a
    // folder.
    struct stat st {};
    // only a folder of this user's, closed to others
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    // An existing folder may have wider rights; if they cannot be narrowed to 0700, the variable
    // stays unset.
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", dir);
}
