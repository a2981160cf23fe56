// cpubench-timed's reports of a set of runs, text or one JSON document:
// each formats the results that analyse gave, and computes nothing.
#pragma once

#include <cstdio>
#include <string>

#include "results.h"

// A text from the machine (a zone's type, the CPU model) with every
// control byte as JSON writes it, "\u001b", so that neither report passes
// one to a terminal; and a backslash before each byte of `also`.
std::string escape_control_bytes(const std::string& text,
                                 const char* also = "");

// A JSON number, the shortest that reads back as the same double, or null
// where it is not finite; and a JSON string, escaped.  For every part of
// the JSON report, the sweep's included.
std::string json_number(double v);
std::string json_string(const std::string& s);

// The version of the JSON report's fields, its top-level
// "schema_version": docs/json.md says what changes it.  Files from before
// the field are version 1; 2 gives a figure of energy's status as a code;
// 3 gives how each file and folder of the machine was read, the sampler's
// status and a setting's restoring as a code with its detail.
constexpr int kJsonSchemaVersion = 3;

void print_timed_summary(std::FILE* out, const Results& results);
// `more`: fields that follow the others (",\n  \"sweep\": ..."), or "".
void print_timed_json(std::FILE* out, const Results& results,
                      const std::string& more = "");
