#include "engine/AliasTable.h"
#include "engine/CommandInput.h"
#include "engine/CommandText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const TokenQueue& queue)
{
    std::vector<std::string> texts;
    for (const CommandToken& token : queue)
        texts.push_back(token.text);
    return texts;
}

using Tokens = std::vector<std::string>;

TEST(CommandText, ExpansionOfOneText)
{
    AliasTable aliases;
    aliases.AddBuiltinAliases();
    struct Case {
        std::string text;
        Tokens queued;
        bool result;  // true when the number of tokens is not one
    };
    const Case cases[] = {
        {"line 0,0 10,10", {"line", "0,0", "10,10"}, true},
        {"  line   0,0  ", {"line", "0,0"}, true},
        {"ze", {"^C", "^C", "zoom", "e"}, true},
        {"ZE", {"^C", "^C", "zoom", "e"}, true},
        {"ze 1", {"ze", "1"}, true},          // not an alias as a whole
        {"^C^Cline", {"^C", "^C", "line"}, true},
        {"_line 1,1", {"line 1,1"}, false},   // one literal token without the "_"
        {"_imagetoggle", {"imagetoggle"}, false},
        {"text \"A B\"", {"text", "A B"}, true},
        {"say \"unterminated  rest", {"say", "unterminated  rest"}, true},
        {"a\\\"b", {"a\"b"}, false},          // \" gives a quote
        {"a\\b", {"a\\b"}, false},            // any other backslash is itself
        {"a^cb", {"a", "^C", "b"}, true},
        {"\"x^Cy\"", {"x", "^C", "y"}, true}, // ^C splits inside quotes too
        {"^x", {"^x"}, false},
        {"^C", {"^C"}, false},
        {"line", {"line"}, false},
        {"", {}, true},
        {"   ", {}, true},
    };
    for (const Case& c : cases) {
        TokenQueue queue;
        EXPECT_EQ(ExpandCommandString(aliases, c.text, queue), c.result) << c.text;
        EXPECT_EQ(Texts(queue), c.queued) << c.text;
    }
}

TEST(CommandText, NewTokensGoInFrontUnlessTheTextCancels)
{
    AliasTable aliases;
    TokenQueue queue;
    ExpandCommandString(aliases, "waiting1 waiting2", queue);
    ExpandCommandString(aliases, "new1 new2", queue);
    EXPECT_EQ(Texts(queue), (Tokens{"new1", "new2", "waiting1", "waiting2"}));
    ExpandCommandString(aliases, "a^cb", queue);  // a cancel inside a word does not empty the queue
    EXPECT_EQ(Texts(queue), (Tokens{"a", "^C", "b", "new1", "new2", "waiting1", "waiting2"}));
    ExpandCommandString(aliases, "line ^C", queue);  // a cancel at the start of a word does
    EXPECT_EQ(Texts(queue), (Tokens{"line", "^C"}));
    ExpandCommandString(aliases, "^C", queue);
    EXPECT_EQ(Texts(queue), (Tokens{"^C"}));
}

TEST(CommandText, PushTokensExpandsTheFirstWordAsAnAlias)
{
    CommandInput input(nullptr);
    struct Case {
        std::string text;
        Tokens queued;
    };
    const Case cases[] = {
        {"line 0,0 10,10", {"line", "0,0", "10,10"}},
        {"e", {"^C", "^C", "erase"}},
        {"ze 1", {"^C", "^C", "zoom", "e"}},  // "ze" cancels: the 1 goes with the rest of the queue
        {"z e", {"^C", "^C", "zoom"}},
        {"dimlinear", {"^C", "^C", "_dimlinear"}},  // a token inside a macro keeps its "_"
        {"_dimlinear", {"dimlinear"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        input.Tokens().clear();
        input.PushTokens(c.text);
        EXPECT_EQ(Texts(input.Tokens()), c.queued) << c.text;
    }
}

TEST(CommandText, ALiteralArgumentIsOneTokenThatNeverCancels)
{
    CommandInput input(nullptr);
    input.PushTokens("left over");
    input.PushCommandWithArgument("open", "/home/me/a b/^Cx \"y\".ksp");
    ASSERT_EQ(input.Tokens().size(), 4u);
    EXPECT_EQ(Texts(input.Tokens()), (Tokens{"^C", "^C", "open", "/home/me/a b/^Cx \"y\".ksp"}));
    EXPECT_TRUE(IsCancelToken(input.Tokens()[0]));
    EXPECT_TRUE(input.Tokens()[3].literal);
    EXPECT_FALSE(IsCancelToken(CommandToken{"^C", true, {}}));
    EXPECT_TRUE(IsCancelToken(CommandToken{"^c", false, {}}));
}

}  // namespace
