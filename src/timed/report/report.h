// cpubench-timed's reports of a set of runs, text or one JSON document:
// each formats the results that analyse gave, and computes nothing.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "json_writer.h"  // its escapes, also for the text report
#include "results.h"

// The version of the JSON report's fields, its top-level
// "schema_version": docs/json.md says what changes it.  Files from before
// the field are version 1; 2 gives a figure of energy's status as a code;
// 3 gives how each file and folder of the machine was read, the sampler's
// status and a setting's restoring as a code with its detail.
constexpr int kJsonSchemaVersion = 3;

void print_timed_summary(std::FILE* out, const Results& results);
// `more`: what writes the members that follow the others (the sweep's),
// or none.
void print_timed_json(std::FILE* out, const Results& results,
                      const std::function<void(JsonWriter&)>& more = {});
