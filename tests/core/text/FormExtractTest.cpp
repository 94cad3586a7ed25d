#include "core/text/FormExtract.h"

#include <gtest/gtest.h>

using namespace quillon;
using Strings = std::vector<std::string>;

TEST(ExtractValueFromTag, KeysAndQuoting) {
    struct C {
        std::string tag, key, out;
    };
    const std::vector<C> cases = {
        {"input type=text name=email", "NAME=", "email"},
        {"input name=\"email\" value=\"a@b.c\"", "VALUE=", "a@b.c"},
        {"input value='42'", "VALUE=", "42"}, // single quotes go too
        {"input value=\"two words\"", "VALUE=", "two"}, // values end at a blank
        {"INPUT NAME=Upper", "name=", "Upper"}, // key in any case
        {"form action=\"/submit.php?a=1\" method=post", "ACTION=", "/submit.php?a=1"},
        {"form action=\"/s\" method=post", "METHOD=", "post"},
        {"input type=submit", "VALUE=", ""}, // key absent
        {"input value=", "VALUE=", ""},
        {"input value=\"\"", "VALUE=", ""},
        {"input name=\"it's\"", "NAME=", "its"},
        {"input USERNAME=u name=n", "NAME=", "uname=n"}, // both occurrences, as collected
        {"input\n name=\"x\"\n value=\"y\"", "NAME=", "x"}, // line breaks end a value
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractValueFromTag(c.tag, c.key), c.out) << c.tag << " / " << c.key;
}

TEST(ExtractValues, QualifyingInputsInOrder) {
    const std::string form = R"(
        <p>Name <input type="text" name="user" value="bob"></p>
        <input type="image" src="go.gif" name="go">
        <input type="hidden" src="x.gif" name="token" value="t1">
        <select name="cat"><option value="1">One</option></select>
        <textarea name="desc">text</textarea>
        <INPUT TYPE=password NAME=pw>
    )";
    Strings names = {"kept"}, values = {"kept"};
    ExtractValues(form, names, values);
    EXPECT_EQ(names, (Strings{"kept", "user", "token", "pw"}));
    EXPECT_EQ(values, (Strings{"kept", "bob", "t1", ""}));
}

TEST(ExtractForm, SecondFormCollectsBothFormsInputs) {
    const std::string page = R"(<html><body>
        <form name="search" action="/search" method="get">
          <input type="text" name="q" value="">
        </form>
        <p>text</p>
        <FORM ACTION="/submit.php" METHOD="POST" enctype="multipart/form-data">
          <input type="hidden" name="step" value="2">
          <input type="image" src="submit.png" name="send">
          <input type="file" name="pad">
        </FORM>
        <form action="/third" method="post"><input name="z" value="9"></form>
    </body></html>)";
    Strings names = {"old"}, values = {"old"};
    FormInfo info = ExtractForm(page, names, values, 2);
    EXPECT_EQ(info.action, "/submit.php");
    EXPECT_EQ(info.method, "POST");
    EXPECT_EQ(names, (Strings{"q", "step", "pad"}));
    EXPECT_EQ(values, (Strings{"", "2", ""}));

    info = ExtractForm(page, names, values, 1);
    EXPECT_EQ(info.action, "/search");
    EXPECT_EQ(info.method, "get");
    EXPECT_EQ(names, (Strings{"q"}));
    EXPECT_EQ(values, (Strings{""}));
}

TEST(ExtractForm, FewerFormsThanAskedGivesTheLastFormAndAllInputs) {
    const std::string page =
        "<form action=a method=get><input name=x value=1></form>"
        "<form action=b method=post><input name=y value=2></form>";
    Strings names, values;
    FormInfo info = ExtractForm(page, names, values, 5);
    EXPECT_EQ(info.action, "b");
    EXPECT_EQ(info.method, "post");
    EXPECT_EQ(names, (Strings{"x", "y"}));
    EXPECT_EQ(values, (Strings{"1", "2"}));
}

TEST(ExtractForm, FormWithoutActionDoesNotCountAndNestedFormIsText) {
    const std::string page =
        "<form name=nothing><input name=skip value=0></form>"
        "<form action=real method=post><form action=inner><input name=a value=1></form>"
        "<input name=after value=2>";
    Strings names, values;
    FormInfo info = ExtractForm(page, names, values, 1);
    EXPECT_EQ(info.action, "real");
    EXPECT_EQ(names, (Strings{"a"}));
    EXPECT_EQ(values, (Strings{"1"}));
}

TEST(ExtractForm, PageWithoutFormLeavesListsEmpty) {
    Strings names = {"x"}, values = {"y"};
    FormInfo info = ExtractForm("<html><input name=a value=b></html>", names, values, 1);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(info.action, "");
    EXPECT_EQ(info.method, "");
}

TEST(ExtractForm, FormLeftOpenRunsToTheEndOfThePage) {
    Strings names, values;
    FormInfo info = ExtractForm("<form action=go method=post><input name=a value=1><input name=b value=2>",
                                names, values, 1);
    EXPECT_EQ(info.action, "go");
    EXPECT_EQ(names, (Strings{"a", "b"}));
    EXPECT_EQ(values, (Strings{"1", "2"}));
}
