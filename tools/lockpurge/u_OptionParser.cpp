/*
 * Matches command-line arguments against registered options by letter or long name. The parser
 * hands the remaining arguments to its options in the order they were added; the first that
 * accepts removes what it used and marks itself found. Options take their prefixes from the parser
 * that owns them.
 */
#include "tools/lockpurge/u_OptionParser.h"
#include <QCoreApplication>

TOption::TOption(QChar shortForm) : TOption(shortForm, QString(), true, false) {}

TOption::TOption(QChar shortForm, const QString& longForm) : TOption(shortForm, longForm, true, false) {}

TOption::TOption(QChar shortForm, const QString& longForm, bool shortCaseSensitive)
    : TOption(shortForm, longForm, shortCaseSensitive, false)
{
}

TOption::TOption(QChar shortForm, const QString& longForm, bool shortCaseSensitive, bool longCaseSensitive)
    : FShortForm(shortForm), FLongForm(longForm), FShortCaseSensitive(shortCaseSensitive),
      FLongCaseSensitive(longCaseSensitive)
{
}

// An option not yet added to a parser falls back to the default prefix.
QString TOption::LongPrefix() const { return FParser ? FParser->LongPrefix() : QStringLiteral("--"); }

QChar TOption::ShortPrefix() const { return FParser ? FParser->ShortPrefix() : QChar('-'); }

bool TBoolOption::Parse(QStringList& args)
{
    if (args.isEmpty())
        return false;
    const QString& arg = args.first();
    bool match = false;
    // With 'I' and no case sensitivity, both "-I" and "-i" match; a null letter skips this form.
    if (!ShortForm().isNull()) {
        const QString form = QString(ShortPrefix()) + ShortForm();
        match = arg == form || (!ShortCaseSensitive() && arg.toLower() == form.toLower());
    }
    if (!match && !LongForm().isEmpty()) {
        const QString form = LongPrefix() + LongForm();
        match = arg == form || (!LongCaseSensitive() && arg.toLower() == form.toLower());
    }
    if (match) {
        // The reference arg points into this list, so it must not be read after the removal.
        args.removeFirst();
        SetFound();
    }
    return match;
}

TOptionParser::TOptionParser() : TOptionParser(QCoreApplication::arguments().mid(1)) {}

TOptionParser::TOptionParser(const QStringList& args) : FArguments(args) {}

void TOptionParser::AddOwned(TOption* option)
{
    option->FParser = this;
    FOptions.emplace_back(option);
}

void TOptionParser::Parse()
{
    QStringList rest = FArguments;
    FUnused.clear();
    while (!rest.isEmpty()) {
        bool taken = false;
        for (const auto& o : FOptions)
            if ((taken = o->Parse(rest)))
                break;
        // Moving the refused argument away shortens the list, so the loop always advances.
        if (!taken)
            FUnused.append(rest.takeFirst());
    }
}
