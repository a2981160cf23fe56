// cpubench-timed: the one writer of JSON, for the report and the sweep's
// part of it.  It places every comma, colon, line break and indentation
// and escapes every string, so that the code that chooses the fields never
// joins punctuation by hand; the document grows in a string, so that no
// field can be cut short by a buffer.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A text from the machine (a zone's type, the CPU model) with every
// control byte as JSON writes it, "\u001b", so that neither report passes
// one to a terminal; and a backslash before each byte of `also`.
std::string escape_control_bytes(const std::string& text,
                                 const char* also = "");

// A JSON number, the shortest that reads back as the same double, or null
// where it is not finite; and a JSON string, escaped.  Bytes from 0x80 up
// are kept as they are: the texts are UTF-8 already.
std::string json_number(double v);
std::string json_string(const std::string& s);

// Where the items of an object or array go.  An item on a line of its own
// starts at the container's `indent` columns, and a close on a line of its
// own two columns to the left of them.
enum JsonLayout {
  // {"a": 1, "b": 2}; json_new_line puts one item on a line of its own.
  JSON_INLINE,
  // Each item on a line of its own, and the close on one too, even with no
  // item: "[\n    1,\n    2\n  ]", "[\n  ]".
  JSON_LINES,
  // The same, but "[]" with no item.
  JSON_LINES_OR_EMPTY,
  // Each item on a line of its own, the close right after the last one:
  // "[\n    1,\n    2]", "[]".
  JSON_LINES_CLOSED_INLINE,
};

struct JsonLevel {
  JsonLayout layout;
  int indent;
  bool object;
  bool empty;
  bool new_line;  // the next item starts a line of its own
};

// A document being written: its text, and the objects and arrays open in it.
struct JsonWriter {
  std::string text;
  std::vector<JsonLevel> open;
};

// An object or array as the next value; json_close ends the innermost.
void json_open_object(JsonWriter& w, JsonLayout layout = JSON_INLINE,
                      int indent = 0);
void json_open_array(JsonWriter& w, JsonLayout layout = JSON_INLINE,
                     int indent = 0);
void json_close(JsonWriter& w);

// The key of an object's next member; its value follows.
void json_key(JsonWriter& w, const std::string& key);
// The next item of an inline object or array starts a line of its own.
void json_new_line(JsonWriter& w);

// A value: an item of an array, or after json_key.
void json_null(JsonWriter& w);
void json_bool(JsonWriter& w, bool b);
void json_bool(JsonWriter& w, const char*) = delete;  // a key without a value
void json_int(JsonWriter& w, long long v);
void json_number(JsonWriter& w, double v);
// null for an empty one.
void json_number(JsonWriter& w, const std::optional<double>& v);
void json_string(JsonWriter& w, const std::string& s);
// null for an empty one.
void json_string_or_null(JsonWriter& w, const std::string& s);

// A member: its key and its value.
void json_null(JsonWriter& w, const std::string& key);
void json_bool(JsonWriter& w, const std::string& key, bool b);
void json_int(JsonWriter& w, const std::string& key, long long v);
void json_number(JsonWriter& w, const std::string& key, double v);
void json_number(JsonWriter& w, const std::string& key,
                 const std::optional<double>& v);
void json_string(JsonWriter& w, const std::string& key, const std::string& s);
void json_string_or_null(JsonWriter& w, const std::string& key,
                         const std::string& s);
// A member whose value is an inline array of whole numbers (CPUs).
void json_ints(JsonWriter& w, const std::string& key,
               const std::vector<int>& v);

// The whole document, which must have no container left open, and the end
// of its line.
void json_print(std::FILE* out, const JsonWriter& w);
