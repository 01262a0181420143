#include "processor/JsonReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kDepth = 8;

JsonReader::Outcome parse (const juce::String& text, juce::var& result, juce::String& message)
{
    return JsonReader::parse (text, kDepth, result, message);
}

// Documents the framework's parser reads, in the shapes a hand-edited or foreign profile takes: both readers
// must agree on every one of them, value for value and type for type.
TEST (JsonReader, ReadsWhatTheFrameworkReads)
{
    const std::vector<const char*> documents {
        R"({"format":"QUORVANE_91_Calibration","version":1,"factoryTolerance":false,"wheels":[{"wheel":1,"trimDb":-0.5}]})",
        R"({"a":null,"b":true,"c":false,"d":{},"e":[],"f":[[]],"g":{"h":{"i":[1,[2,[3]]]}}})",
        R"({"single":'say "hi"',"double":"it's","empty":'',"brackets":"[[{{","more":'}}]]'})",
        R"({"escapes":"\"\\\/\b\f\n\r\t\a\u00e9\u20AC\q","x":'\"'})",
        R"({"quoted":'\'',"name with spaces":1,"r\u00e9glage":"\u00e9t\u00e9"})",
        "{ \"spread\" :\r\n\t[ 1 ,\n 2 ] ,\n \"utf8\" : \"r\xc3\xa9glage\" }",
        R"({"a":[1,2,],"b":{"c":1,},})",
        R"({"ints":[0,-0,7,2147483647,2147483648,-2147483647,-2147483648,9223372036854775807,-9223372036854775807,000012]})",
        R"({"doubles":[1.5,-1.5,1e5,1E-5,1.,1.e3,-0.0,0.00050000002374873,1e-400,1e999,-1e999]})",
        R"({"minus":[- 5,-  1.25,-
7]})",
        R"({"a":1,"a":2,"b":3})",
        R"([{"a":1},2,"three"])",
        R"({"a":1} and text after the document)",
        "",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        const auto text = juce::String::fromUTF8 (document);
        juce::var framework;
        ASSERT_TRUE (juce::JSON::parse (text, framework).wasOk());

        juce::var ours;
        juce::String message;
        ASSERT_EQ (parse (text, ours, message), JsonReader::Outcome::read) << message;
        EXPECT_EQ (juce::JSON::toString (ours, true), juce::JSON::toString (framework, true));
    }

    juce::var numbers;
    juce::String message;
    ASSERT_EQ (parse (R"([2147483647,2147483648,-2147483648,1.0,1e2,-0])", numbers, message), JsonReader::Outcome::read);
    EXPECT_TRUE (numbers[0].isInt());
    EXPECT_TRUE (numbers[1].isInt64());
    EXPECT_TRUE (numbers[2].isInt64());
    EXPECT_TRUE (numbers[3].isDouble());
    EXPECT_TRUE (numbers[4].isDouble());
    EXPECT_TRUE (numbers[5].isInt());
}

// What the framework's parser refuses is refused with its message, which says where the fault stands.
TEST (JsonReader, RefusesWhatTheFrameworkRefusesInItsWords)
{
    const char* const documents[] = {
        "5", "{\"a\":}", "{\"a\" 1}", "{'a':1}", "{\"\":1}", "{,}", "[,1]", "{\"a\":1 \"b\":2}", "[1 2]",
        "{\"a\":[1,2", "{\"a\":1", "{\"a\":\"open", "{\"a\":'open\\'}", "{\"a\":\"\\u00g0\"}", "{\"a\":\"\\u0000\"}",
        "{\"a\":tru}", "{\"a\":NaN}", "{\"a\":.5}", "{\"a\":+1}", "{\"a\":1x}", "{\"a\":1\"b\"}", "{\"a\":1.5e}",
        "{\"a\":1e+}", "{\"a\":1.5.5}", "{\"a\":[01.5x]}", "{\n  \"a\": [\n    1,\n    x\n  ]\n}", "{\"r\xc3\xa9\":\"\xc3\xa9\" x}",
    };
    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        const auto text = juce::String::fromUTF8 (document);
        juce::var framework;
        const auto expected = juce::JSON::parse (text, framework);
        ASSERT_TRUE (expected.failed());

        juce::var result;
        juce::String message;
        EXPECT_EQ (parse (text, result, message), JsonReader::Outcome::notJson);
        EXPECT_EQ (message, expected.getErrorMessage());
    }

    // Where the framework's parser takes any character after a minus sign as a digit (and reads past the end
    // of the text when there is none), a number must have its digits.
    for (const char* document : { "{\"a\":-}", "{\"a\":-'1'}", "{\"a\":-\"x\"}", "{\"a\":- ,\"b\":1}", "{\"a\":-" })
    {
        SCOPED_TRACE (document);
        juce::var result;
        juce::String message;
        EXPECT_EQ (parse (document, result, message), JsonReader::Outcome::notJson);
        EXPECT_TRUE (message.endsWith ("error: Syntax error in number")) << message;
    }
}

// Nesting up to the limit is read; one level more, in any form and however deep, is refused at that level.
TEST (JsonReader, NestsToTheLimitAndNoFurther)
{
    struct Form { const char* name; juce::String open, close; };
    const Form forms[] = { { "arrays", "[", "]" }, { "objects", "{\"a\":", "}" }, { "objects in arrays", "[{\"a\":", "}]" } };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);
        const int levelsPerStep = form.open.containsChar ('[') && form.open.containsChar ('{') ? 2 : 1;
        const auto nested = [&form] (int steps, const juce::String& inner)
        { return "{\"x\":" + juce::String::repeatedString (form.open, steps) + inner + juce::String::repeatedString (form.close, steps) + "}"; };

        juce::var result;
        juce::String message;
        const int deepest = (kDepth - 1) / levelsPerStep;
        EXPECT_EQ (parse (nested (deepest, "1"), result, message), JsonReader::Outcome::read) << message;

        for (int steps : { deepest + 1, 100000 })
        {
            EXPECT_EQ (parse (nested (steps, "1"), result, message), JsonReader::Outcome::beyondLimits);
            EXPECT_EQ (message, "it nests objects and arrays more than 8 deep.");
        }
    }
}
} // namespace
