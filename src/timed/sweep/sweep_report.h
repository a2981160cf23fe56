// cpubench-timed --sweep: the sweep's part of the text report (a table a
// cluster and benchmark) and of the JSON document; each formats the
// figures of sweep_results and computes none.
#pragma once

#include <cstdio>
#include <string>

#include "json_writer.h"
#include "records.h"

void print_sweep_text(std::FILE* out, const SweepResult& r);

// The document's "sweep" member, in the object that `w` has open.
void sweep_json(JsonWriter& w, const SweepResult& r);
