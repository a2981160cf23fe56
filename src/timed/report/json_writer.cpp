// cpubench-timed: the JSON writer, the one place of the document's
// punctuation and escapes.
#include "json_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

std::string escape_control_bytes(const std::string& text, const char* also) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c != '\0' && std::strchr(also, c) != nullptr) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// `v` with `digits` significant digits, in a string of its own length.
std::string printed(double v, int digits) {
  // This first call writes nothing and returns the length, without the terminator.
  const int size = std::snprintf(nullptr, 0, "%.*g", digits, v);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The size plus one lets snprintf put its terminator on the string's own; without it the last
  // digit would be cut.
  std::snprintf(&text[0], text.size() + 1, "%.*g", digits, v);
  return text;
}

}  // namespace

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  // The shortest form that reads back as the same double.
  std::string text;
  // 0.1 already reads back at 15 digits and stays "0.1"; 0.1 + 0.2 needs all 17,
  // "0.30000000000000004". 17 digits are enough for an IEEE double, so the last pass needs no
  // fallback.
  for (int digits = 15; digits <= 17; ++digits) {
    text = printed(v, digits);
    if (std::strtod(text.c_str(), nullptr) == v) break;
  }
  return text;
}

std::string json_string(const std::string& s) {
  return "\"" + escape_control_bytes(s, "\"\\") + "\"";
}

namespace {

void spaces(JsonWriter& w, int n) {
  w.text.append(static_cast<std::size_t>(n), ' ');
}

// What comes before an item: the comma after the one before, and the
// break of its line or the space after that comma.
void before_item(JsonWriter& w) {
  // A value at the top level has no container, so neither a comma nor a break.
  if (w.open.empty()) return;
  JsonLevel& level = w.open.back();
  if (!level.empty) w.text += ',';
  if (level.layout != JSON_INLINE || level.new_line) {
    w.text += '\n';
    spaces(w, level.indent);
  } else if (!level.empty) {
    w.text += ' ';
  }
  level.empty = false;
  // json_new_line holds for one item, so the flag is cleared once it has been used.
  level.new_line = false;
}

// Before a value: in an array, it is an item; in an object, its key has
// placed it.
void before_value(JsonWriter& w) {
  // json_key has already called before_item for the member; a second call here would put a comma
  // between the key and its value.
  if (!w.open.empty() && !w.open.back().object) before_item(w);
}

void open(JsonWriter& w, char bracket, bool object, JsonLayout layout,
          int indent) {
  // The bracket is an item of the outer container, so its comma and break must be placed before
  // the new level is pushed.
  before_value(w);
  w.text += bracket;
  w.open.push_back({layout, indent, object, true, false});
}

}  // namespace

void json_open_object(JsonWriter& w, JsonLayout layout, int indent) {
  open(w, '{', true, layout, indent);
}

void json_open_array(JsonWriter& w, JsonLayout layout, int indent) {
  open(w, '[', false, layout, indent);
}

void json_close(JsonWriter& w) {
  if (w.open.empty()) return;
  // A copy, as a reference would dangle after the pop.
  const JsonLevel level = w.open.back();
  w.open.pop_back();
  if (level.layout == JSON_LINES ||
      (level.layout == JSON_LINES_OR_EMPTY && !level.empty)) {
    w.text += '\n';
    // The layouts that get here need an indent of 2 or more, because spaces turns its count into
    // an unsigned size.
    spaces(w, level.indent - 2);
  }
  w.text += level.object ? '}' : ']';
}

void json_key(JsonWriter& w, const std::string& key) {
  before_item(w);
  w.text += json_string(key);
  w.text += ": ";
}

void json_new_line(JsonWriter& w) {
  // This matters for JSON_INLINE alone, since before_item breaks the line for the other layouts
  // anyway.
  if (!w.open.empty()) w.open.back().new_line = true;
}

void json_null(JsonWriter& w) {
  before_value(w);
  w.text += "null";
}

void json_bool(JsonWriter& w, bool b) {
  before_value(w);
  w.text += b ? "true" : "false";
}

void json_int(JsonWriter& w, long long v) {
  before_value(w);
  w.text += std::to_string(v);
}

void json_number(JsonWriter& w, double v) {
  before_value(w);
  w.text += json_number(v);
}

void json_number(JsonWriter& w, const std::optional<double>& v) {
  before_value(w);
  w.text += v ? json_number(*v) : "null";
}

void json_string(JsonWriter& w, const std::string& s) {
  before_value(w);
  w.text += json_string(s);
}

void json_string_or_null(JsonWriter& w, const std::string& s) {
  if (s.empty()) {
    json_null(w);
  } else {
    json_string(w, s);
  }
}

// The overloads with a key all work like this one: json_key places the comma and the key, and the
// value's own before_value then adds nothing.
void json_null(JsonWriter& w, const std::string& key) {
  json_key(w, key);
  json_null(w);
}

void json_bool(JsonWriter& w, const std::string& key, bool b) {
  json_key(w, key);
  json_bool(w, b);
}

void json_int(JsonWriter& w, const std::string& key, long long v) {
  json_key(w, key);
  json_int(w, v);
}

void json_number(JsonWriter& w, const std::string& key, double v) {
  json_key(w, key);
  json_number(w, v);
}

void json_number(JsonWriter& w, const std::string& key,
                 const std::optional<double>& v) {
  json_key(w, key);
  json_number(w, v);
}

void json_string(JsonWriter& w, const std::string& key, const std::string& s) {
  json_key(w, key);
  json_string(w, s);
}

void json_string_or_null(JsonWriter& w, const std::string& key,
                         const std::string& s) {
  json_key(w, key);
  json_string_or_null(w, s);
}

void json_ints(JsonWriter& w, const std::string& key,
               const std::vector<int>& v) {
  json_key(w, key);
  // The default layout is inline, so 0 and 4 give "[0, 4]" and an empty vector gives "[]".
  json_open_array(w);
  for (int i : v) json_int(w, i);
  json_close(w);
}

void json_print(std::FILE* out, const JsonWriter& w) {
  std::fwrite(w.text.data(), 1, w.text.size(), out);
  std::fputc('\n', out);
}
