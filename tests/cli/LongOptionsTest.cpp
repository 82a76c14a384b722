// The shared reading of the Linux programs' long options: both spellings of
// a value, any order among the words, repeats, and one message for each
// kind of fault.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/LongOptions.h"

namespace {

// One option table with a field behind each option. The options are bound to the fields of this
// very object, and the lambda holds its address, so a Table is made in place and not copied.
struct Table {
    std::string out = "default";
    std::optional<std::string> lastCall;
    std::vector<std::string> names;
    std::optional<int> page;
    bool json = false;
    std::vector<std::string> words;
    cli::LongOptions options{"--help,-h"};

    Table()
    {
        options.text("--out", out);
        options.text("--lastcall", lastCall);
        options.texts("--hide-name", names);
        // Both limits are allowed values; the fault cases below refuse 0 and 100.
        options.number("--page", page, 1, 99);
        options.flag("--json", json);
        options.words([this](const std::vector<std::string>& given) { words = given; });
    }
};

TEST(LongOptionsTest, ValuesInBothSpellingsAmongTheWordsInAnyOrder)
{
    Table t;
    // --lastcall stands before the final "--json" and takes it as its value, so json is true
    // because of the earlier --json alone.
    ASSERT_EQ(t.options.parse({"first", "--out", "a", "--hide-name=Bob", "second", "--json", "--out=b",
                               "--hide-name", "Sue Ann", "--page=7", "--lastcall", "--json"}),
              cli::Request::Run);
    EXPECT_EQ(t.out, "b") << "the last one given counts";
    EXPECT_EQ(t.names, (std::vector<std::string>{"Bob", "Sue Ann"}));
    EXPECT_EQ(t.page, 7);
    EXPECT_TRUE(t.json);
    // A value is taken as it stands, dashes and all, as the programs took it.
    EXPECT_EQ(t.lastCall, "--json");
    EXPECT_EQ(t.words, (std::vector<std::string>{"first", "second"}));
    // The names come in the order of the table, not of the command line, and once each: --lastcall
    // is given last but listed second, and --out appears once though given twice.
    EXPECT_EQ(t.options.given(), (std::vector<std::string>{"--out", "--lastcall", "--hide-name", "--page", "--json"}));
}

TEST(LongOptionsTest, NothingGivenLeavesTheDefaults)
{
    Table t;
    ASSERT_EQ(t.options.parse({}), cli::Request::Run);
    EXPECT_EQ(t.out, "default");
    // The optional fields tell an option that was not given from one with a value, which a plain
    // string or number could not.
    EXPECT_FALSE(t.lastCall);
    EXPECT_FALSE(t.page);
    EXPECT_TRUE(t.words.empty());
    EXPECT_TRUE(t.options.given().empty());
}

TEST(LongOptionsTest, EachFaultHasOneMessage)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Among the rules held here: a shortened name such as --ou is not completed, an empty value
    // after = counts as none, and a number must fill the whole word, without spaces or letters
    // around it.
    const Case cases[] = {
        {{"--colour"}, "unknown option --colour"},
        {{"--colour=red", "word"}, "unknown option --colour"},
        {{"-x"}, "unknown option -x"},
        {{"--ou", "x"}, "unknown option --ou"},
        {{"--out"}, "--out needs a value"},
        {{"word", "--page"}, "--page needs a value"},
        {{"--out="}, "--out needs a value"},
        {{"--json=no"}, "--json takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--page", "0"}, "--page takes a whole number from 1 to 99, not \"0\""},
        {{"--page=100"}, "--page takes a whole number from 1 to 99, not \"100\""},
        {{"--page", "7x"}, "--page takes a whole number from 1 to 99, not \"7x\""},
        {{"--page", " 7"}, "--page takes a whole number from 1 to 99, not \" 7\""},
    };
    for (const Case& c : cases) {
        // A new table for each case, so that nothing read in one can reach the next.
        Table t;
        try {
            t.options.parse(c.arguments);
            // Reached only when parse() did not throw, which is itself the failure.
            ADD_FAILURE() << c.arguments[0] << " was read";
        } catch (const cli::UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.arguments[0];
        }
    }
}

TEST(LongOptionsTest, HelpAndVersionWinOverTheValues)
{
    for (const char* help : {"--help", "-h"}) {
        Table t;
        // The 0 would be a fault for --page, yet help is returned although it comes later. The
        // request is therefore looked for before values are checked.
        EXPECT_EQ(t.options.parse({"--page", "0", help, "word"}), cli::Request::Help) << help;
        EXPECT_FALSE(t.page) << "nothing is taken for a help request";
    }
    Table t;
    // The table has no entry for --version; parse() knows it without one, and "x" is not reported
    // as a bad number.
    EXPECT_EQ(t.options.parse({"--version", "--page=x"}), cli::Request::Version);
}

TEST(LongOptionsTest, WordsAfterADoubleDashAreWords)
{
    Table t;
    // The double dash itself is not among the words, and --out behind it neither takes a value nor
    // changes the default.
    ASSERT_EQ(t.options.parse({"--json", "--", "--out", "-x"}), cli::Request::Run);
    EXPECT_EQ(t.words, (std::vector<std::string>{"--out", "-x"}));
    EXPECT_EQ(t.out, "default");
}

TEST(LongOptionsTest, AWordTheProgramRefusesIsAUsageError)
{
    cli::LongOptions options;
    // The program's own limit on words sits in this function; what it throws must come out of
    // parse() unchanged in type.
    options.words([](const std::vector<std::string>& words) {
        if (words.size() > 1)
            throw cli::UsageError("one directory only");
    });
    EXPECT_THROW(options.parse({"a", "b"}), cli::UsageError);
    // No words function is set here, so a single word is already a fault.
    cli::LongOptions none;
    try {
        none.parse({"stray"});
        ADD_FAILURE() << "a word was taken by a table of none";
    } catch (const cli::UsageError& error) {
        EXPECT_EQ(std::string(error.what()), "unexpected word stray");
    }
}

} // namespace
