#pragma once
// A small command-line parser: options with a letter and/or a long name.
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TOptionParser;

class TOption {
public:
    // Letter only: short form case-sensitive, no long name.
    explicit TOption(QChar shortForm);
    // Short form case-sensitive, long form not.
    TOption(QChar shortForm, const QString& longForm);
    // Long form not case-sensitive.
    TOption(QChar shortForm, const QString& longForm, bool shortCaseSensitive);
    TOption(QChar shortForm, const QString& longForm, bool shortCaseSensitive, bool longCaseSensitive);
    virtual ~TOption() = default;

    // Tries the first argument; true (and the argument removed) when the option took it.
    virtual bool Parse(QStringList& args) = 0;

    QChar ShortForm() const { return FShortForm; }  // null: none
    const QString& LongForm() const { return FLongForm; }  // empty: none
    bool ShortCaseSensitive() const { return FShortCaseSensitive; }
    bool LongCaseSensitive() const { return FLongCaseSensitive; }
    TOptionParser* Parser() const { return FParser; }
    bool Found() const { return FFound; }

protected:
    void SetFound() { FFound = true; }
    QString LongPrefix() const;
    QChar ShortPrefix() const;

private:
    friend class TOptionParser;
    QChar FShortForm;
    QString FLongForm;
    bool FShortCaseSensitive;
    bool FLongCaseSensitive;
    TOptionParser* FParser = nullptr;
    bool FFound = false;
};

// An option without a value.
class TBoolOption : public TOption {
public:
    using TOption::TOption;
    bool Parse(QStringList& args) override;
};

class TOptionParser {
public:
    // Over the program's arguments (without the program itself).
    TOptionParser();
    explicit TOptionParser(const QStringList& args);
    TOptionParser(const TOptionParser&) = delete;
    TOptionParser& operator=(const TOptionParser&) = delete;

    // Takes ownership of the option and returns it.
    template <class T> T* AddOption(T* option)
    {
        AddOwned(option);
        return option;
    }
    void Parse();

    const QStringList& Arguments() const { return FArguments; }
    const QStringList& Unused() const { return FUnused; }  // arguments no option took
    const QString& LongPrefix() const { return FLongPrefix; }
    QChar ShortPrefix() const { return FShortPrefix; }

private:
    void AddOwned(TOption* option);
    QStringList FArguments;
    std::vector<std::unique_ptr<TOption>> FOptions;
    QStringList FUnused;
    QString FLongPrefix = "--";
    QChar FShortPrefix = '-';
};
