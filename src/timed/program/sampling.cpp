// The sampler beside the runs of a schedule (sampling.h).
#include "sampling.h"

#include <unistd.h>

#include <algorithm>

#include "cpus.h"
#include "sampler.h"

std::size_t sampler_capacity(const TimedOptions& o, const Schedule& s,
                             std::size_t sources) {
  // With 10 s runs, three planned and no energy, this is 2 * 10 * 3 + 60 = 120 s; at a sample
  // every 0.5 s that asks for 240 + 16 = 256 samples, unless the 4 MiB bound below is smaller.
  const double wall = 2.0 * o.seconds * static_cast<double>(runs_planned(s)) +
                      60.0 + (o.energy ? o.idle_seconds : 0.0);
  const std::size_t most = (4u << 20) / sample_bytes(sources);
  return std::min<std::size_t>(
      most, static_cast<std::size_t>(wall / o.sensor_seconds) + 16);
}

std::vector<SensorSource> start_sensors(const TimedOptions& o,
                                        const Schedule& s,
                                        const Environment& environment) {
  std::vector<SensorSource> sources =
      sensor_sources(environment, o.energy, o.reportable);
  std::vector<int> measured = s.cpus;
  // Copies without a CPU list may land on any allowed CPU, so the whole allowed set counts as
  // measured.
  if (s.copies > 0 && measured.empty()) measured = allowed_cpus();
  start_sampler(
      sources, o.sensor_seconds, sampler_cpu(allowed_cpus(), measured),
      sampler_capacity(o, s, sources.size()), isatty(STDERR_FILENO) == 1);
  return sources;
}
