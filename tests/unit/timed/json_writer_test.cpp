// cpubench-timed's JSON writer: what it writes to the byte, and that a
// strict parser reads the same values back.
#include "json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "json_document.h"

using namespace std::string_literals;

namespace {

// A document of one array holding `s`, and the string as it was written.
std::string written_string(const std::string& s) {
  // The string needs a container around it, and the default inline layout adds exactly one bracket
  // at each end, so cutting the first and last character leaves the string with its quotes and
  // escapes.
  JsonWriter w;
  json_open_array(w);
  json_string(w, s);
  json_close(w);
  return w.text.substr(1, w.text.size() - 2);
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlBytesOnly) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\"", "\"a \\\"b\\\"\""},
      {"C:\\x\\", "\"C:\\\\x\\\\\""},
      {"line\nnext\ttab\r", "\"line\\u000anext\\u0009tab\\u000d\""},
      {"nul\0one\x01 esc\x1b us\x1f"s,
       "\"nul\\u0000one\\u0001 esc\\u001b us\\u001f\""},
      // DEL and every byte from 0x80 up are kept: the texts are UTF-8.
      {"del\x7f", "\"del\x7f\""},
      {"\xc3\xa9t\xc3\xa9 45 \xc2\xb0"
       "C \xf0\x9f\x98\x80",
       "\"\xc3\xa9t\xc3\xa9 45 \xc2\xb0"
       "C \xf0\x9f\x98\x80\""},
      {"", "\"\""},
  };
  // The bytes are checked first, then read back: an escape that is valid JSON but stands for
  // another character would pass the parser alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(written_string(c.text), c.written);
    EXPECT_EQ(parse_json("[" + c.written + "]")[0].text, c.text);
  }
}

TEST(JsonWriter, KeysAreEscapedLikeValues) {
  JsonWriter w;
  json_open_object(w);
  json_int(w, "a\"b\\c\x01", 1);
  json_close(w);
  EXPECT_EQ(w.text, "{\"a\\\"b\\\\c\\u0001\": 1}");
  EXPECT_EQ(parse_json(w.text)["a\"b\\c\x01"].num(), 1.0);
}

// A long text with control bytes throughout is written whole.
TEST(JsonWriter, NoTextIsCutShort) {
  // Every seventh character is a control byte, 715 of the 5000, and each grows to six characters
  // when escaped. The written string is thus 8575 characters without its quotes, well over the
  // length of the input.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 0) ? '\x02' : 'x';
  JsonWriter w;
  json_open_object(w);
  json_string(w, "long", text);
  json_close(w);
  EXPECT_EQ(parse_json(w.text)["long"].text, text);
}

TEST(JsonWriter, NestsWithOneCommaBetweenItems) {
  JsonWriter w;
  json_open_object(w);
  json_string(w, "name", "x");
  // A key is written apart from its value when the value is a container; the container opened next
  // belongs to it and must not get a comma of its own.
  json_key(w, "list");
  json_open_array(w);
  json_int(w, 1);
  json_open_object(w);
  json_bool(w, "yes", true);
  json_bool(w, "no", false);
  json_close(w);
  // Empty containers stand between other items, since they too must count as items: a comma has to
  // follow each even though nothing was written inside.
  json_open_array(w);
  json_close(w);
  json_open_object(w);
  json_close(w);
  json_null(w);
  json_close(w);
  json_key(w, "inner");
  json_open_object(w);
  json_key(w, "deeper");
  json_open_array(w);
  json_open_array(w);
  json_int(w, -7);
  // json_close takes no kind: it ends the innermost open container with the bracket that fits.
  // These four close the inner array, "deeper", "inner" and the document, in that order.
  json_close(w);
  json_close(w);
  json_close(w);
  json_close(w);
  // Every open has met its close; a container left here would mean a document cut off before its
  // end.
  EXPECT_TRUE(w.open.empty());
  EXPECT_EQ(w.text,
            "{\"name\": \"x\", \"list\": [1, {\"yes\": true, \"no\": false}, "
            "[], {}, null], \"inner\": {\"deeper\": [[-7]]}}");
  const Json doc = parse_json(w.text);
  EXPECT_EQ(doc["list"].items.size(), 5u);
  EXPECT_TRUE(doc["list"][1]["yes"].boolean);
  EXPECT_TRUE(doc["list"][4].is_null());
  EXPECT_EQ(doc["inner"]["deeper"][0][0].num(), -7.0);
}

// Each layout with no item, one and two: where the breaks and the close go.
TEST(JsonWriter, EachLayoutPlacesItsBreaksAndItsClose) {
  const struct {
    JsonLayout layout;
    const char *none, *one, *two;
  } cases[] = {
      {JSON_INLINE, "[]", "[1]", "[1, 2]"},
      {JSON_LINES, "[\n  ]", "[\n    1\n  ]", "[\n    1,\n    2\n  ]"},
      {JSON_LINES_OR_EMPTY, "[]", "[\n    1\n  ]", "[\n    1,\n    2\n  ]"},
      {JSON_LINES_CLOSED_INLINE, "[]", "[\n    1]", "[\n    1,\n    2]"},
  };
  // With an indent of 4, items stand at four spaces and a close on its own line at two. The empty
  // array tells JSON_LINES, which breaks even then, from JSON_LINES_OR_EMPTY; the close after an
  // item tells the latter from JSON_LINES_CLOSED_INLINE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const char* want[] = {c.none, c.one, c.two};
    for (int items = 0; items < 3; ++items) {
      JsonWriter w;
      json_open_array(w, c.layout, 4);
      for (int i = 1; i <= items; ++i) json_int(w, i);
      json_close(w);
      EXPECT_EQ(w.text, want[items]);
      EXPECT_EQ(parse_json(w.text).items.size(),
                static_cast<std::size_t>(items));
    }
  }
}

// An inline object whose members after the first three start lines of
// their own, as the energy's setup is written.
TEST(JsonWriter, AnInlineItemMayStartALineOfItsOwn) {
  JsonWriter w;
  json_open_object(w, JSON_LINES, 2);
  json_key(w, "energy");
  // Inline items need no indent of their own; the 3 is what json_new_line() uses for the lines it
  // starts.
  json_open_object(w, JSON_INLINE, 3);
  json_number(w, "a", 1.0);
  // Called before the item it moves. The comma then ends the old line without a trailing space,
  // and the break holds for one item only: "d" follows "c" on the same line.
  json_new_line(w);
  json_key(w, "b");
  json_open_array(w);
  json_close(w);
  json_new_line(w);
  json_number(w, "c", 2.0);
  json_number(w, "d", 3.0);
  json_close(w);
  json_close(w);
  EXPECT_EQ(w.text,
            "{\n  \"energy\": {\"a\": 1,\n   \"b\": [],\n   \"c\": 2, "
            "\"d\": 3}\n}");
  EXPECT_EQ(parse_json(w.text)["energy"]["d"].num(), 3.0);
}

TEST(JsonWriter, NullForWhatIsNotThere) {
  JsonWriter w;
  json_open_object(w);
  json_null(w, "none");
  // JSON has no form for NaN or an infinity, so these become null just as an absent value does,
  // and the key is kept in each case.
  json_number(w, "empty", std::optional<double>());
  json_number(w, "given", std::optional<double>(2.5));
  json_number(w, "nan", NAN);
  json_number(w, "inf", -INFINITY);
  json_string_or_null(w, "no text", "");
  json_string_or_null(w, "text", "t");
  json_close(w);
  EXPECT_EQ(w.text,
            "{\"none\": null, \"empty\": null, \"given\": 2.5, \"nan\": null, "
            "\"inf\": null, \"no text\": null, \"text\": \"t\"}");
}

// The shortest of 15, 16 or 17 significant digits that reads back as the
// same double, and whole numbers without a point.
TEST(JsonWriter, NumbersAsTheReportWritesThem) {
  const struct {
    double v;
    const char* written;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {0.1, "0.1"},
      {2.5e-7, "2.5e-07"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.123456789, "123456789.12345679"},
      {1e21 + 131072.0, "1.0000000000000001e+21"},
      {5e-324, "4.94065645841247e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  // Both forms of json_number are held to the same text, the one that appends to a writer and the
  // one that returns a string. 0.1 needs no more than 15 digits, 1/3 needs 16 and 0.1 + 0.2 needs
  // 17. For -0.0 only the text checks the sign, as -0.0 == 0.0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    JsonWriter w;
    json_open_array(w);
    json_number(w, c.v);
    json_close(w);
    EXPECT_EQ(w.text, std::string("[") + c.written + "]");
    EXPECT_EQ(json_number(c.v), c.written);
    EXPECT_EQ(parse_json(w.text)[0].num(), c.v);
  }
  JsonWriter w;
  json_open_array(w);
  json_int(w, 0);
  json_int(w, -42);
  // This is 2^53 + 1, which no double can hold, so an integer sent through a double would end in
  // 2. For the same reason the text is compared here, not a number read back.
  json_int(w, 9007199254740993LL);
  json_close(w);
  EXPECT_EQ(w.text, "[0, -42, 9007199254740993]");
}

TEST(JsonWriter, PrintsTheDocumentAndEndsItsLine) {
  JsonWriter w;
  json_open_object(w, JSON_LINES, 2);
  json_int(w, "a", 1);
  json_close(w);
  std::FILE* f = std::tmpfile();
  // Stops the test before a null stream is used.
  ASSERT_NE(f, nullptr);
  json_print(f, w);
  // A stream open for both must be repositioned between writing and reading, and the reading has
  // to begin at the start.
  std::rewind(f);
  std::string got;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) got += static_cast<char>(c);
  std::fclose(f);
  // The last line break comes from json_print(), as closing a JSON_LINES object ends at its brace.
  EXPECT_EQ(got, "{\n  \"a\": 1\n}\n");
}

}  // namespace
