// Page commands, the working page, the version search and the outcome check,
// run on small answer pages.
#include "engine/ScriptInterpreter.h"

#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

// Each test gets a fresh VariableContext in which |ProgramName| resolves to MyTool and |SiteLogin|
// to ann, an interpreter bound to that context, and a scratch folder for answer files.
class InterpreterTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    // dir comes from the temporary tree, so every file that Answer writes lies inside it and goes
    // away with the fixture.
    void SetUp() override {
        ctx.fixed[u"ProgramName"] = u"MyTool";
        ctx.fixed[u"SiteLogin"] = u"ann";
        dir = tree_.Root();
    }

    // The answer is passed as text rather than as a file. The interpreter keeps its working page
    // after the run, so tests read interp.WorkingPage() afterwards.
    CommandsOutcome Run(const Lines& commands, std::string_view answer) {
        return interp.RunCommandsOnAnswer(commands, answer);
    }
    // Maps the 1-based Custom number used in scripts to the 0-based index of ctx.custom, so
    // Slot(1) reads custom[0], and converts the wide value to UTF-8. n must be at least 1.
    std::string Slot(int n) { return FromWide(ctx.custom[static_cast<size_t>(n - 1)]); }
    // Writes an answer file under the scratch folder and returns its path, for the entry points
    // that read answers from disk (CheckOutcome and RunCommands).
    std::filesystem::path Answer(const std::string& name, const std::string& text) {
        auto p = dir / name;
        SaveFileString(p, text);
        return p;
    }

    // Declared before interp on purpose: members are built in declaration order, so ctx already
    // exists when interp{ctx} binds to it.
    VariableContext ctx;
    ScriptInterpreter interp{ctx};
    std::filesystem::path dir;
};

// --- Working page and the answer of the outcome check ---------------------------

TEST(WorkingPageTest, LinesTabsNbspEntitiesAndBlankRuns) {
    // The cases show the working-page rules. Line ends and runs of blanks, tabs or 0xA0 become one
    // blank; &quot;, &amp; and &apos; are decoded; a blank is appended to any non-empty page. For
    // example, "  lead\r\n\r\n\r\ntrail  " gives " lead trail ": the leading run stays as one
    // blank and the trailing run merges with the appended one.
    struct Case {
        std::string answer;
        std::string page;
    } cases[] = {
        {"", ""},
        {"one", "one "},
        {"one\r\ntwo\r\n", "one two "},
        {"one\ntwo", "one two "},
        {"a\t\tb   c", "a b c "},
        {"x\xA0\xA0y", "x y "},
        {"say &quot;hi&quot; &amp; &apos;bye&apos;", "say \"hi\" & 'bye' "},
        {"&amp;quot;", "&quot; "}, // decoded once only
        {"  lead\r\n\r\n\r\ntrail  ", " lead trail "},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptInterpreter::MakeWorkingPage(c.answer), c.page) << c.answer;
}

// Unlike the working page, the outcome text gets no trailing blank. A bare LF vanishes, so
// "abc\ndef" gives "abcdef", while a CRLF leaves one blank; blank runs collapse even when they
// span a line end.
TEST(WorkingPageTest, OutcomeAnswerJoinsLinesWithoutSeparator) {
    EXPECT_EQ(ScriptInterpreter::JoinAnswer("Thank you\r\nfor  your\r\n  submission"),
              "Thank you for your submission");
    EXPECT_EQ(ScriptInterpreter::JoinAnswer("abc\ndef"), "abcdef");
    EXPECT_EQ(ScriptInterpreter::JoinAnswer("a \r\n b"), "a b"); // a run across a line end
}

// --- Find commands -----------------------------------------------------------------

TEST_F(InterpreterTest, FindCommandsCutThePage) {
    const std::string answer = "<p>Start</p> key one <b>KEY</b> two key three";
    // Every case starts again from the same answer. FINDTEXT keeps the page from the first match
    // on. FINDTEXTBEFORE keeps the text before the last match, ignoring case, so "KEY" hits the
    // final "key". FINDTEXTCUTBEFORE keeps the text before the first match. Command names ignore
    // case. A miss, an empty argument, or a substituted name that does not occur fails and leaves
    // the page whole.
    struct Case {
        std::string command, argument;
        bool ok;
        std::string page;
    } cases[] = {
        {"FINDTEXT", "key", true, "key one <b>KEY</b> two key three "},
        {"FINDTEXT", "Missing", false, "<p>Start</p> key one <b>KEY</b> two key three "},
        {"FINDTEXTBEFORE", "KEY", true, "<p>Start</p> key one <b>KEY</b> two "},
        {"FINDTEXTCUTBEFORE", "Key", true, "<p>Start</p> "},
        {"FINDTEXTCUTBEFORE", "absent", false, "<p>Start</p> key one <b>KEY</b> two key three "},
        {"findtext", "two", true, "two key three "},
        {"FINDTEXT", "|ProgramName|", false, "<p>Start</p> key one <b>KEY</b> two key three "},
        {"FINDTEXT", "", false, "<p>Start</p> key one <b>KEY</b> two key three "},
    };
    // A failed find still leaves the full working page, so the page is checked for every case, not
    // only for the ones that succeed.
    for (const Case& c : cases) {
        auto outcome = Run({c.command, c.argument}, answer);
        EXPECT_EQ(outcome, c.ok ? CommandsOutcome::Succeeded : CommandsOutcome::Failed)
            << c.command << " " << c.argument;
        EXPECT_EQ(interp.WorkingPage(), c.page) << c.command << " " << c.argument;
    }
}

// After substitution the argument is "MyTool 2", so the earlier "MyTool 1" is passed over and the
// page starts at the second occurrence.
TEST_F(InterpreterTest, ArgumentsAreSubstituted) {
    EXPECT_EQ(Run({"FINDTEXT", "|ProgramName| 2"}, "list: MyTool 1 MyTool 2 end"),
              CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "MyTool 2 end ");
}

// Commands run in order to the end. The first FINDTEXT fails, yet EXTRACTTEXT still stores 42 and
// the last FINDTEXT still cuts the page; the run as a whole reports Failed.
TEST_F(InterpreterTest, AFailedCommandDoesNotStopTheOthers) {
    auto outcome = Run({"FINDTEXT", "nowhere", "EXTRACTTEXT", "id= |Custom1|", "FINDTEXT", "tail"},
                       "<input id=42> tail end");
    EXPECT_EQ(outcome, CommandsOutcome::Failed);
    EXPECT_EQ(Slot(1), "42");
    EXPECT_EQ(interp.WorkingPage(), "tail end ");
}

// The list is read as command/argument pairs. The unknown command is skipped without failing the
// run, and the final lone FINDTEXT has no argument, so only FINDTEXT "b" acts, leaving "b c ".
TEST_F(InterpreterTest, UnknownCommandsAreIgnoredAndATrailingLineIsNotACommand) {
    EXPECT_EQ(Run({"NOSUCHCOMMAND", "x", "FINDTEXT", "b", "FINDTEXT"}, "a b c"), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "b c ");
}

// --- Extraction into the Custom slots -------------------------------------------------

TEST_F(InterpreterTest, ExtractTextValues) {
    // One answer serves every extraction case. "code=" occurs twice, so the first and last
    // occurrences hold different values.
    const std::string answer =
        "<input name=\"sid\" value=\"ab cd\"> <input name='k' value='x\"y'> code=Z9<br> "
        "again code=LAST> price: 10.5 (USD) &amp; more [x]";
    // The "price:" case has neither a quote nor a tag bracket after its search text, so the value
    // runs to the end of the working page, keeping the leading blank, the decoded "&" and the
    // page's trailing blank. The CLEAN variants pass the value through CleanValue, cutting it to
    // "10.5". Slot 10 is reachable, and a miss fails and stores nothing.
    struct Case {
        std::string command, argument;
        bool ok;
        int slot;
        std::string value;
    } cases[] = {
        {"EXTRACTTEXT", "value= |Custom1|", true, 1, "ab cd"}, // quoted: without the marks
        {"EXTRACTTEXT", "name='k' value= |Custom2|", true, 2,
         "x\"y"}, // the argument splits at its last blank
        {"EXTRACTTEXT", "code= |Custom3|", true, 3, "Z9"}, // unquoted: up to the tag bracket
        {"EXTRACTTEXTBEFORE", "code= |Custom4|", true, 4, "LAST"}, // the last occurrence
        {"EXTRACTTEXT", "price: |Custom5|", true, 5, " 10.5 (USD) & more [x] "},
        {"CLEANEXTRACTTEXT", "price: |Custom6|", true, 6, "10.5"},
        {"CLEANEXTRACTTEXTBEFORE", "code= |Custom7|", true, 7, "LAST"},
        {"EXTRACTTEXT", "nothere= |Custom8|", false, 8, "unchanged"},
        {"EXTRACTTEXT", "code= |Custom10|", true, 10, "Z9"},
    };
    for (const Case& c : cases) {
        // The slot is preset so that a failed extraction shows up as the preset value rather than
        // as an empty string.
        ctx.custom[static_cast<size_t>(c.slot - 1)] = u"unchanged";
        EXPECT_EQ(Run({c.command, c.argument}, answer),
                  c.ok ? CommandsOutcome::Succeeded : CommandsOutcome::Failed)
            << c.command << " " << c.argument;
        EXPECT_EQ(Slot(c.slot), c.value) << c.command << " " << c.argument;
    }
}

// The cases show CleanValue skipping leading blanks, then cutting at the first blank, "&", ")",
// "[" or "]". A value that is all blanks, or that starts with "[" after its blanks, comes out
// empty.
TEST_F(InterpreterTest, CleanValueRules) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {" 1.0 beta ", "1.0"}, {"a&b", "a"}, {"v2)x", "v2"}, {"  [x]", ""}, {"abc]", "abc"}, {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanValue(c.in), c.out) << c.in;
}

// All fourteen slots are preset, and every malformed argument must fail under all three extraction
// commands without touching any of them.
TEST_F(InterpreterTest, BadSlotsFailAndStoreNothing) {
    for (int n = 1; n <= 14; ++n) ctx.custom[static_cast<size_t>(n - 1)] = u"keep";
    const std::string answer = "code=7 ";
    // Rejected forms: a number outside 1 to 10 (11 and 0), lower-case "custom", missing bars, no
    // blank before the token, and a blank after it.
    for (std::string arg : {"code= |Custom11|", "code= |custom1|", "code= Custom1", "code= |Custom0|",
                            "code=|Custom1|", "code= |Custom1| "}) {
        EXPECT_EQ(Run({"EXTRACTTEXT", arg}, answer), CommandsOutcome::Failed) << arg;
        EXPECT_EQ(Run({"EXTRACT", arg}, answer), CommandsOutcome::Failed) << arg;
        EXPECT_EQ(Run({"EXTRACTVERSION", arg}, answer), CommandsOutcome::Failed) << arg;
    }
    // Slots 11 to 14 exist in ctx.custom, yet no extraction may write them.
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(Slot(n), "keep") << n;
}

// BeginPage installs the page's names and values as the field lists that EXTRACT reads. The lookup
// ignores case and the last match wins, so "TOKEN" yields "second"; an absent name stores an empty
// string without failing the run.
TEST_F(InterpreterTest, ExtractTakesTheLastFieldOfThatName) {
    ScriptPage page;
    page.names = {"user", "Token", "token"};
    page.values = {"ann", "first", "second"};
    interp.BeginPage(page);
    EXPECT_EQ(Run({"EXTRACT", "TOKEN |Custom1|", "EXTRACT", "absent |Custom2|"}, "x"),
              CommandsOutcome::Succeeded);
    EXPECT_EQ(Slot(1), "second");
    EXPECT_EQ(Slot(2), "");
}

// --- Forms ----------------------------------------------------------------------------

TEST_F(InterpreterTest, FindFormCollectsFormsUpToTheNumber) {
    const std::string answer =
        "<form action=\"/one.php\" method=get><input name=a value=1></form>"
        "<form action=\"/two.php\" method=post><input type=hidden name=b value=2>"
        "<input name=c value=3></form>"
        "<form action=\"/three.php\" method=post><input name=d value=4></form>";
    // FINDFORM 2 gathers the inputs of forms one and two, hidden ones included, while the action
    // and method come from form two alone.
    EXPECT_EQ(Run({"FINDFORM", "2"}, answer), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.names, (Lines{"a", "b", "c"}));
    EXPECT_EQ(interp.values, (Lines{"1", "2", "3"}));
    EXPECT_EQ(interp.formAction, "/two.php");
    EXPECT_EQ(interp.formMethod, "post");
    EXPECT_TRUE(interp.formFound);

    // The fields of the form then feed EXTRACT.
    EXPECT_EQ(Run({"FINDFORM", "3", "EXTRACT", "d |Custom1|"}, answer), CommandsOutcome::Succeeded);
    EXPECT_EQ(Slot(1), "4");
}

// The lists are filled first, so the test can see that a form without inputs empties them, besides
// failing and clearing formFound.
TEST_F(InterpreterTest, FindFormWithoutInputsFailsAndEmptiesTheLists) {
    ScriptPage page;
    page.names = {"x"};
    page.values = {"y"};
    interp.BeginPage(page);
    EXPECT_EQ(Run({"FINDFORM", "1"}, "<form action=/a><p>no inputs</p></form>"), CommandsOutcome::Failed);
    EXPECT_TRUE(interp.names.empty());
    EXPECT_TRUE(interp.values.empty());
    EXPECT_FALSE(interp.formFound);
}

// A form number that is a word gives Fault, which the run reports apart from an ordinary Failed.
TEST_F(InterpreterTest, FindFormWithAWordIsAFault) {
    EXPECT_EQ(Run({"FINDFORM", "second"}, "<form action=/a><input name=x></form>"), CommandsOutcome::Fault);
}

// --- Visible-text matching ----------------------------------------------------------

TEST_F(InterpreterTest, SmartFindMatchesTheVisibleText) {
    // Matching visible text skips tags, collapses blank runs and ignores case. On success the page
    // starts just after the last matched character, here before "</i>".
    const std::string answer = "<div>Your <b>program</b>   has been <i>added</i>.</div> Next step";
    EXPECT_EQ(Run({"SMARTFINDTEXT", "your program has been added"}, answer), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "</i>.</div> Next step ");

    // "gone" does not match, so the page stays as MakeWorkingPage built it.
    EXPECT_EQ(Run({"SMARTFINDTEXT", "program has gone"}, answer), CommandsOutcome::Failed);
    EXPECT_EQ(interp.WorkingPage(), ScriptInterpreter::MakeWorkingPage(answer)); // unchanged

    // Blanks after a matched blank are skipped across a tag too.
    EXPECT_EQ(Run({"SMARTFINDTEXT", "a b"}, "x a <br> b y"), CommandsOutcome::Succeeded);
    // The match ends at "b", so only " y" and the appended blank remain.
    EXPECT_EQ(interp.WorkingPage(), " y ");
}

TEST_F(InterpreterTest, SmartFindDecodesEntitiesAndIgnoresTagText) {
    // The working page holds "&quot;" after the first decoding; the command decodes again.
    EXPECT_EQ(Run({"SMARTFINDTEXT", "say \"hi\""}, "<p>say &amp;quot;hi&amp;quot; now</p>"),
              CommandsOutcome::Succeeded);
    // The last character matched is the second "&amp;quot;", so the page resumes right after it.
    EXPECT_EQ(interp.WorkingPage(), " now</p> ");
    // Text inside a tag is not visible.
    EXPECT_EQ(Run({"SMARTFINDTEXT", "Hello"}, "<a title='Hello'>x</a>"), CommandsOutcome::Failed);
}

TEST_F(InterpreterTest, SmartFindBeforeTakesTheLastMatch) {
    // Both "Next</b> page" and "next page" match the visible text. The later one is taken, and the
    // page keeps only what precedes it.
    EXPECT_EQ(Run({"SMARTFINDTEXTBEFORE", "next page"}, "a <b>Next</b> page b next page c"),
              CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "a <b>Next</b> page b ");
    EXPECT_EQ(Run({"SMARTFINDTEXTBEFORE", "absent"}, "a b"), CommandsOutcome::Failed);
}

// Each visible-text match, with the tags inside it, is replaced by the argument as written, so the
// lower-case "price:<i> </i>10" becomes "Price: 10".
TEST_F(InterpreterTest, UnsmartPutsThePlainTextInPlace) {
    EXPECT_EQ(Run({"UNSMART", "Price: 10"}, "Price: <b>10</b> USD; price:<i> </i>10<br>EUR"),
              CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "Price: 10 USD; Price: 10EUR ");
    // Never fails, even without a match.
    EXPECT_EQ(Run({"UNSMART", "absent"}, "a b"), CommandsOutcome::Succeeded);
    // With no match the page is left as built.
    EXPECT_EQ(interp.WorkingPage(), "a b ");
}

// --- Version search --------------------------------------------------------------------

TEST_F(InterpreterTest, VersionSearch) {
    // The argument becomes "MyTool |Custom1|". Occurrences followed by another edition word are
    // passed over, and the name matches in any case. Version words such as numbers, "Build", "v4",
    // "alpha2" and "beta" are gathered up to the first other word, each followed by a blank; "RC"
    // is not gathered. With no occurrence followed by a version word, the command fails.
    struct Case {
        std::string answer;
        bool ok;
        std::string version;
    } cases[] = {
        // Another edition first (Pro), then the product's own number and beta.
        {"<td>MyTool Pro 3.0</td> ... <td>MyTool 2.1 beta download</td>", true, "2.1 beta "},
        {"MyTool Build now", true, "Build "},
        {"MyTool Elite 2.0 and MyTool 1.5", true, "1.5 "},
        {"MyTool DeluxeLite 5 and MyTool v4 RC", true, "v4 "},
        // "Lite" alone is neither another edition nor a version word.
        {"MyTool Lite 5", false, ""},
        {"MyTool download", false, ""},
        {"MyTool", false, ""},
        {"mytool 1.0 alpha2 Beta next", true, "1.0 alpha2 Beta "},
    };
    for (const Case& c : cases) {
        // Preset each round, so a failure shows as the slot still holding "before".
        ctx.custom[0] = u"before";
        EXPECT_EQ(Run({"EXTRACTVERSION", "|ProgramName| |Custom1|"}, c.answer),
                  c.ok ? CommandsOutcome::Succeeded : CommandsOutcome::Failed)
            << c.answer;
        EXPECT_EQ(Slot(1), c.ok ? c.version : "before") << c.answer;
    }
}

// FINDVERSION passes over "MyTool Pro 9" and starts the page at the second occurrence.
// FINDVERSIONCUTBEFORE keeps everything up to the end of that occurrence's name, with no blank
// after it.
TEST_F(InterpreterTest, FindVersionCutsAtTheOccurrence) {
    const std::string answer = "head MyTool Pro 9 middle MyTool 2.0 tail";
    EXPECT_EQ(Run({"FINDVERSION", "MyTool"}, answer), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "MyTool 2.0 tail ");
    EXPECT_EQ(Run({"FINDVERSIONCUTBEFORE", "MyTool"}, answer), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "head MyTool Pro 9 middle MyTool");
    // "Other" does not occur, so FINDVERSION fails.
    EXPECT_EQ(Run({"FINDVERSION", "Other"}, answer), CommandsOutcome::Failed);
}

// 5000 copies of "x" give thousands of occurrences, none followed by a version, and the search
// must still end with Failed. In "vvv v7" the third "v" is the occurrence followed by the version
// "v7", so the page starts there.
TEST_F(InterpreterTest, VersionSearchWithOneCharacterTextEnds) {
    EXPECT_EQ(Run({"FINDVERSION", "x"}, std::string(5000, 'x')), CommandsOutcome::Failed);
    EXPECT_EQ(Run({"FINDVERSION", "v"}, "vvv v7"), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "v v7 ");
}

// --- Other commands ----------------------------------------------------------------------

TEST_F(InterpreterTest, ReloadHtmlTakesTheLastCheckedAnswer) {
    // RELOADHTML fails while no CheckOutcome has read an answer file.
    EXPECT_EQ(Run({"RELOADHTML", ""}, "current"), CommandsOutcome::Failed); // nothing checked yet
    auto file = Answer("a.htm", "Thanks\r\n  for  it\r\n");
    // CheckOutcome remembers this file. RELOADHTML then builds the working page from it instead of
    // from "current", so FINDTEXT finds "for" there.
    EXPECT_TRUE(interp.CheckOutcome(file, "Thanks", ""));
    EXPECT_EQ(Run({"RELOADHTML", "", "FINDTEXT", "for"}, "current"), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "for it ");
}

// The working page has already decoded "&amp;" once. REMOVEAMPS decodes again, turning "&nbsp;"
// into a blank and "&amp;quot;" into "&quot;". An empty page makes it fail.
TEST_F(InterpreterTest, RemoveAmpsDecodesNbsp) {
    EXPECT_EQ(Run({"REMOVEAMPS", ""}, "a&amp;nbsp;b&amp;amp;quot;"), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "a b&quot; ");
    EXPECT_EQ(Run({"REMOVEAMPS", ""}, ""), CommandsOutcome::Failed);
}

// Both arguments are substituted and kept as the login and password to store. They read nothing
// from the answer, so an empty answer still succeeds; Reset clears them.
TEST_F(InterpreterTest, LoginAndPasswordToStore) {
    EXPECT_EQ(Run({"ADDASLOGIN", "|SiteLogin|_x", "ADDASPASSWORD", "secret word"}, ""),
              CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.loginToStore, std::optional<std::string>("ann_x"));
    EXPECT_EQ(interp.passwordToStore, std::optional<std::string>("secret word"));
    interp.Reset();
    EXPECT_FALSE(interp.loginToStore.has_value());
}

// RunCommands reads its answer from a file. A missing file or an empty path gives Fault rather
// than Failed, while a readable file runs like Run.
TEST_F(InterpreterTest, AnswerFileThatCannotBeReadIsAFault) {
    EXPECT_EQ(interp.RunCommands({"FINDTEXT", "a"}, dir / "missing.htm1"), CommandsOutcome::Fault);
    EXPECT_EQ(interp.RunCommands({"FINDTEXT", "a"}, ""), CommandsOutcome::Fault);
    auto file = Answer("p.htm1", "x a y");
    EXPECT_EQ(interp.RunCommands({"FINDTEXT", "a"}, file), CommandsOutcome::Succeeded);
    EXPECT_EQ(interp.WorkingPage(), "a y ");
}

// --- Outcome check --------------------------------------------------------------------------

TEST_F(InterpreterTest, OutcomeCheck) {
    // The file splits "program was added" across a CRLF and writes it in another case, so the
    // check must join lines and ignore case.
    auto file = Answer("o.htm1", "<p>Your program\r\nwas ADDED.</p>\r\n<p>Error: none</p>");
    // An empty success text means success whatever the failure text. Success text that is found
    // wins even when the failure text also occurs. Success text that is not found fails, with or
    // without failure text. Tokens are substituted, so "|ProgramName|" becomes MyTool, which the
    // file lacks.
    struct Case {
        std::string success, failure;
        bool result;
    } cases[] = {
        {"", "", true},
        {"", "Error", true}, // empty success text: success unread
        {"program was added", "", true}, // across the line end, any case
        {"program was added", "Error", true}, // both occur: success wins
        {"not there", "Error", false},
        {"not there", "", false}, // failure by default
        {"|ProgramName| was added", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interp.CheckOutcome(file, c.success, c.failure), c.result)
            << c.success << " / " << c.failure;

    // With ProgramName set to "program", the substituted text does occur in the file.
    ctx.fixed[u"ProgramName"] = u"program";
    EXPECT_TRUE(interp.CheckOutcome(file, "Your |ProgramName| was", ""));
    // A missing file counts as success only when there is no success text to look for.
    EXPECT_TRUE(interp.CheckOutcome(dir / "missing", "", ""));
    EXPECT_FALSE(interp.CheckOutcome(dir / "missing", "x", ""));
}

// --- Hostile answers -----------------------------------------------------------------------------

TEST_F(InterpreterTest, HostileAnswersEndWithoutFaults) {
    // The fixed seed makes the same 200 answers come every run. The alphabet mixes tag brackets,
    // quotes, entity parts, bars, edition letters, version characters, line ends, a tab and 0xA0.
    std::mt19937 random(12345);
    const std::string alphabet = "<>\"' aAbB1&;xX|proPRO.\r\n\t\xA0";
    // One pass through every command kind. The FINDFORM argument is numeric, so no Fault should
    // come from the arguments themselves.
    const Lines commands = {"FINDTEXT",
                            "a",
                            "SMARTFINDTEXT",
                            "a b",
                            "SMARTFINDTEXTBEFORE",
                            "b 1",
                            "UNSMART",
                            "ab",
                            "FINDFORM",
                            "3",
                            "EXTRACTTEXT",
                            "a |Custom1|",
                            "CLEANEXTRACTTEXTBEFORE",
                            "b |Custom2|",
                            "FINDVERSION",
                            "a",
                            "EXTRACTVERSION",
                            "x |Custom3|",
                            "FINDVERSIONCUTBEFORE",
                            "b",
                            "REMOVEAMPS",
                            "",
                            "FINDTEXTBEFORE",
                            "x"};
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 399 characters.
        std::string answer(static_cast<size_t>(random() % 400), ' ');
        for (char& c : answer) c = alphabet[random() % alphabet.size()];
        // Failed is allowed; only a Fault counts against the interpreter here.
        EXPECT_NE(Run(commands, answer), CommandsOutcome::Fault) << answer;
    }
    // Many unclosed tags and long runs are read in bounded time.
    std::string big;
    // 20000 unclosed "<" keep the rest of the page inside open tags, so "ab" is never visible and
    // the run fails.
    for (int i = 0; i < 20000; ++i) big += "a<";
    EXPECT_EQ(Run({"SMARTFINDTEXT", "ab", "UNSMART", "ab", "SMARTFINDTEXTBEFORE", "ab"}, big),
              CommandsOutcome::Failed);
    // Every "p" is followed by another "p", so no version follows any of the 40000 occurrences.
    EXPECT_EQ(Run({"EXTRACTVERSION", "p |Custom1|"}, std::string(40000, 'p')), CommandsOutcome::Failed);
}

} // namespace
} // namespace quillon
