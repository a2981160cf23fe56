// cpubench-timed: a run's rate over wall time, in bins.
#include "timeline.h"

#include <algorithm>

namespace {

// Turns the marks in one run's readings into rates over wall time. Readings without a wall time
// are dropped, the differences between neighbouring marks are summed into one accumulator per bin,
// and each bin's sums then become a start time, a rate and a CPU share, or NaN where the bin got
// nothing. Bins covered for more than half their width go on to give the stability figure and the
// start of a slowdown that lasts to the end of the run.
struct Bin {
  double passes = 0.0;
  double cpu = 0.0;
  double wall = 0.0;
};

}  // namespace

Timeline timeline_of(const PassReadings& r, double origin, double unit_per_pass,
                     double bin_seconds) {
  Timeline tl;
  tl.bin_seconds = bin_seconds;
  // Every interval between two consecutive marks goes to the bin in which
  // it starts.
  std::vector<const PassReading*> marks;
  for (std::size_t i = 0; i < r.count; ++i) {
    if (!std::isnan(r.readings[i].wall)) marks.push_back(&r.readings[i]);
  }
  if (marks.size() < 2) return tl;
  // Floor and not a plain cast, so that a time just before the origin falls in bin -1 and not in
  // bin 0. With origin 100 and bins of one second, a mark at 102.3 falls in bin 2.
  const auto bin_of = [&](double wall) {
    return static_cast<long>(std::floor((wall - origin) / bin_seconds));
  };
  const long first = bin_of(marks.front()->wall);
  std::vector<Bin> bins(
      static_cast<std::size_t>(bin_of(marks.back()->wall) - first + 1));
  for (std::size_t i = 1; i < marks.size(); ++i) {
    const PassReading& a = *marks[i - 1];
    const PassReading& b = *marks[i];
    Bin& bin = bins[static_cast<std::size_t>(bin_of(a.wall) - first)];
    bin.passes += static_cast<double>(b.pass - a.pass);
    bin.cpu += b.cpu_seconds - a.cpu_seconds;
    bin.wall += b.wall - a.wall;
  }
  double fastest = 0.0, slowest = INFINITY;
  std::vector<bool> full;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const Bin& b = bins[i];
    tl.t.push_back(static_cast<double>(first + static_cast<long>(i)) *
                   bin_seconds);
    const bool some = b.cpu > 0.0 && b.wall > 0.0;
    tl.rate.push_back(some ? b.passes / b.cpu * unit_per_pass : NAN);
    tl.cpu_share.push_back(some ? b.cpu / b.wall : NAN);
    full.push_back(some && b.wall > bin_seconds / 2.0);
    if (full.back()) {
      ++tl.full_bins;
      fastest = std::max(fastest, tl.rate.back());
      slowest = std::min(slowest, tl.rate.back());
    }
  }
  if (tl.full_bins < 2) return tl;
  tl.stability_percent = slowest / fastest * 100.0;
  // From the last full bin back, as long as they run slow.
  for (std::size_t i = bins.size(); i-- > 0;) {
    // A bin that is not full neither ends the slow stretch nor marks its start.
    if (!full[i]) continue;
    if (tl.rate[i] >= kSlowRatio * fastest) break;
    tl.slow_from = tl.t[i];
  }
  return tl;
}
