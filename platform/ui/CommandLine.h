#pragma once
#include <QCommandLineParser>
#include <QStringList>
#include <functional>

// A program's command line read by QCommandLineParser, answered in Czech: -h/--help prints
// the help on the standard output (0); an unknown option, a missing value or an argument that
// acceptArgument refuses (no acceptArgument: every argument) is said on the error output with
// a pointer to --help (2); -1 when the program goes on. The help option is added here.
// arguments include the program's name, as QCoreApplication::arguments() does.
int ParseProgramCommandLine(QCommandLineParser& parser, const QStringList& arguments, const QString& program,
                            const std::function<bool(const QString&)>& acceptArgument = {});

// A refusal of the command line after it parsed: the text and the pointer to --help on the
// error output; gives 2.
int RefuseCommandLine(const QString& program, const QString& message);

// True when the raw arguments ask for the help (-h, --help, -help): a program that needs a
// screen answers them before it makes its application.
bool AsksForHelp(int argc, char* argv[]);

// Qt's help text with its headings in Czech.
QString CzechHelpText(const QCommandLineParser& parser);

// In a shell without a login session (no XDG_RUNTIME_DIR) the user's private runtime folder in
// the temporary folder, made as Qt would make it but without its warning; call before the
// application is made.
void UseRuntimeDirWithoutSession();
