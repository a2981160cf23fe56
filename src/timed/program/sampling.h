// The sampler beside the runs of a schedule: its sources, its CPU and the
// room it is given.
#pragma once

#include <vector>

#include "environment.h"
#include "run_settings.h"
#include "schedule.h"
#include "sensors.h"

// The samples that the runs may need at most: the schedule's runs at half
// their CPU share, the idle baseline and a minute more, one every
// `o.sensor_seconds`, and never more than a few MiB of `sources` sources.
std::size_t sampler_capacity(const TimedOptions& o, const Schedule& s,
                             std::size_t sources);

// Starts the sampler on a CPU that no run measures where there is one,
// sized as above (it thins the samples out beyond); returns its sources.
std::vector<SensorSource> start_sensors(const TimedOptions& o,
                                        const Schedule& s,
                                        const Environment& environment);
