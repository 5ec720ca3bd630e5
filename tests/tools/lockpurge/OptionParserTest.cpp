/*
 * Checks how TOptionParser divides arguments into recognised options and leftovers. Each parser
 * gets its TBoolOption objects first, then Parse matches them, and the results are read from Found
 * and Unused. A match depends on the number of dashes, the letter or long name, and the two case
 * flags.
 */
#include "tools/lockpurge/u_OptionParser.h"
#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList Args;
    bool Found;
    QStringList Unused;
};

TEST(OptionParser, InfoOnlyForms)
{
    // Both case flags are off here, so only the dashes and the exact text decide: "-I " fails for
    // its trailing space. In the last case both forms are taken and "a" and "b" stay in their
    // order.
    const Case cases[] = {
        {{"-i"}, true, {}},
        {{"-I"}, true, {}},
        {{"--InfoOnly"}, true, {}},
        {{"--infoonly"}, true, {}},
        {{"--INFOONLY"}, true, {}},
        {{"/I"}, false, {"/I"}},
        {{"InfoOnly"}, false, {"InfoOnly"}},
        {{"-InfoOnly"}, false, {"-InfoOnly"}},
        {{"---InfoOnly"}, false, {"---InfoOnly"}},
        {{"-I "}, false, {"-I "}},
        {{}, false, {}},
        {{"a", "-I", "b", "--infoonly"}, true, {"a", "b"}},
    };
    for (const Case& c : cases) {
        TOptionParser p(c.Args);
        TBoolOption* o = p.AddOption(new TBoolOption('I', "InfoOnly", false, false));
        p.Parse();
        EXPECT_EQ(o->Found(), c.Found) << c.Args.join(' ').toStdString();
        EXPECT_EQ(p.Unused(), c.Unused) << c.Args.join(' ').toStdString();
        EXPECT_EQ(p.Arguments(), c.Args);
        EXPECT_EQ(o->Parser(), &p);
    }
}

TEST(OptionParser, ShorterConstructorsSetTheCaseFlags)
{
    TBoolOption letter('x');
    EXPECT_TRUE(letter.ShortCaseSensitive());
    EXPECT_TRUE(letter.LongForm().isEmpty());
    TBoolOption two('x', "Long");
    EXPECT_TRUE(two.ShortCaseSensitive());
    EXPECT_FALSE(two.LongCaseSensitive());
    TBoolOption three('x', "Long", false);
    EXPECT_FALSE(three.ShortCaseSensitive());
    EXPECT_FALSE(three.LongCaseSensitive());

    TOptionParser p({"-x", "--long", "-v", "--Verbose", "--verbose", "-q"});
    TBoolOption* x = p.AddOption(new TBoolOption('X', "Long"));            // -X only; --long fits
    TBoolOption* v = p.AddOption(new TBoolOption('v', "Verbose", true, true));
    TBoolOption* none = p.AddOption(new TBoolOption(QChar(), "q"));          // no letter: -q is not it
    p.Parse();
    EXPECT_TRUE(x->Found());
    EXPECT_TRUE(v->Found());
    EXPECT_FALSE(none->Found());
    // "-x" stays because the letter X is case-sensitive by default, "--verbose" because that long
    // name was made case-sensitive, and "-q" because a long name needs two dashes.
    EXPECT_EQ(p.Unused(), QStringList({"-x", "--verbose", "-q"}));
}

} // namespace
