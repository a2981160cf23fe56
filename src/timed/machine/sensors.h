// cpubench-timed: the sensors beside a run (each cpufreq policy's
// frequency and the limits set on it, the thermal zones, the cooling
// devices, the battery), what one reading of them holds, and the time each
// policy spent at each frequency and each cooling device at each state.  Every
// reading says how it was read; a failed one has no value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "environment.h"
#include "process_clock.h"

enum SensorKind {
  SENSOR_REQUESTED_KHZ,  // scaling_cur_freq: what the governor asked for
  SENSOR_HARDWARE_KHZ,   // cpuinfo_cur_freq: what the hardware reports
  SENSOR_ZONE_MILLI_C,   // a thermal zone's temp
  SENSOR_BATTERY_TENTHS_C,
  SENSOR_BATTERY_STATUS,  // a code of battery_status_name
  // The fuel gauge and the chargers, read with --energy only.
  SENSOR_BATTERY_MICROVOLTS,  // voltage_now
  SENSOR_BATTERY_CURRENT,     // current_now, as the gauge gives it: its unit
                              // and sign are the analysis's to settle
  SENSOR_BATTERY_ENERGY_UWH,  // energy_now: µWh left
  SENSOR_BATTERY_CHARGE_UAH,  // charge_counter: µAh
  SENSOR_SUPPLY_ONLINE,       // a supply's online: 1 when plugged in
  // One power rail of an energy meter's energy_value (the `type` names the
  // rail), in µW·s since boot; a meter whose file names no rail has one
  // source of no type, whose readings say why.
  SENSOR_RAIL_MICROWATT_SECONDS,
  // The limits on a policy and the cooling devices.
  SENSOR_MAX_KHZ,        // scaling_max_freq: the cap the governor is held to
  SENSOR_MIN_KHZ,        // scaling_min_freq: the floor
  SENSOR_COOLING_STATE,  // a cooling device's cur_state, 0 for none
};

struct SensorSource {
  SensorKind kind;
  std::string name;  // "policy4", "thermal_zone3", "cooling_device2"
  // A thermal zone's type ("cpu-1-0"), a cooling device's
  // ("thermal-cpufreq-0"), a rail's name, else ""
  std::string type;
  std::string path;  // under /sys, as the report names it
  std::string file;  // the path opened, the sysfs root in front
  // A rail's name as its meter's file writes it, byte for byte, by which
  // the sampler finds its line (`type` is the name as the reports show it).
  std::string rail{};
};

// The sources of a machine: the policies, the thermal zones and the
// cooling devices found before the runs (with cpuinfo_cur_freq only where
// it could be read then), and the battery; with `energy`, also the battery's
// fuel gauge, each supply's online, and every rail of every energy meter under
// kIioDir; with `supplies` (--reportable, whose rule of the charger goes by
// the runs), each supply's online.
std::vector<SensorSource> sensor_sources(const Environment& env,
                                         bool energy = false,
                                         bool supplies = false);

// Where the energy meters of a phone's power rails are: iio:deviceN folders
// with energy_value, which reads
//   t=<ms>
//   CH0(T=<ms>)[<rail>], <µW·s since boot>
// one line a rail.
constexpr const char* kIioDir = "/sys/bus/iio/devices";
constexpr const char* kPowerSupplyDir = "/sys/class/power_supply";

// The rails that an energy_value lists, in its order.
std::vector<std::string> rail_names(const std::string& text);

enum SampleStatus : std::int8_t {
  SAMPLE_OK,
  SAMPLE_MISSING,
  SAMPLE_NO_DATA,
  SAMPLE_NOT_READABLE,
  SAMPLE_UNPARSEABLE,
  SAMPLE_SLOW,         // read above kSlowReadSeconds, or skipped since one was
  SAMPLE_NOT_REGULAR,  // a FIFO, a device or a socket: never read
  SAMPLE_TOO_LONG,     // more than kSensorBytes: no value of one
  SAMPLE_IMPLAUSIBLE,  // a number, but none that the kernel means
};

// The most of a sensor's file that is read: a frequency, a temperature or
// a battery's status takes a dozen bytes; a file that goes past this is no
// such value, whatever it starts with.
constexpr std::size_t kSensorBytes = 64;
// An energy meter's file holds a line a rail, about 50 bytes each, and a
// meter has at most a few dozen rails.
constexpr std::size_t kRailFileBytes = 4096;

// What a temperature can be, in °C: a thermal zone's reading (in m°C) or
// the battery's (in tenths) outside it is implausible.  So is a zone's
// reading within -40...150 itself: a zone that reports whole degrees
// (41), which read as millidegrees would be 0.041 °C.
constexpr int kLowestCelsius = -40;
constexpr int kHighestCelsius = 150;

// Reads longer than this, kSlowReads in a row, make a source slow: it is
// then read only once every kSlowEvery samples.  One long read is not
// enough, nor one during which the sampler was preempted: on a loaded
// machine any read can wait for a CPU.
constexpr double kSlowReadSeconds = 0.005;
constexpr int kSlowReads = 2;
constexpr int kSlowEvery = 10;

// One reading of one source, small and flat: the sampler writes it to
// memory that the program reads.
struct SensorReading {
  // In the source's unit, when it has one: 64 bits, for an energy counter
  // in µW·s since boot.
  std::int64_t value = 0;
  std::int16_t err = 0;  // errno, when not readable
  std::int8_t status = SAMPLE_MISSING;
  std::uint8_t length = 0;  // of text
  char text[15] = {};       // the start of what an unparseable file held
  bool valued = false;      // ok, or slow but read
  // A rail's: its meter's own time of the value (the T= of its line), in
  // ms, on the meter's clock; 0 for every other source.
  std::int64_t meter_ms = 0;
};

// Reads a source with system calls only: the sampler calls it.
SensorReading read_sensor(const SensorSource& source);
using SensorRead = SensorReading (*)(const SensorSource& source);

// Sample `k` (counted from 0) of every source into `row`, one reading a
// source.  `slow` holds for each source its long reads in a row, by
// `clock`, that `preemptions` (the sampler's involuntary context switches)
// did not explain; at kSlowReads the source is slow from then on: read
// only every kSlowEvery-th sample, and every reading of it "slow", with
// its value where it was read.
using Clock = double (*)();
using Preemptions = long (*)();
// The sources that a slow read does not thin out: the gauge, the rails and
// what says whether a charger is in (the battery's status, a supply's
// online), since a run's energy needs every sample of them.  Their
// readings still say "slow".
bool read_at_every_sample(SensorKind kind);
long read_preemptions();
void sample_sources(const std::vector<SensorSource>& sources,
                    std::vector<int>& slow, long k, SensorReading* row,
                    SensorRead read = read_sensor,
                    Clock clock = read_monotonic_seconds,
                    Preemptions preemptions = read_preemptions);

// Whether `sources` (those of --energy) have anything whose energy could be
// measured: a rail, or a gauge's current or counter that is there to read
// (read once now).  Without, the idle baseline is not waited for.
bool energy_to_measure(const std::vector<SensorSource>& sources);

// The reading of a source of this kind that held `text` (`size` bytes).
SensorReading parse_sensor(SensorKind kind, const char* text, std::size_t size);

// The reading of `rail` in `text` (an energy_value, `size` bytes): its line
// "CHn(T=<ms>)[<rail>], <µW·s>" gives the value and the meter's time of it.
// Unparseable, quoting the value, where that is not a whole number of 64
// bits (or quoting the line where its T= is not one); quoting the file's
// first line where no line names the rail.
SensorReading parse_rail(const char* text, std::size_t size,
                         const std::string& rail);

// A reading's status as a code: "ok", "missing", "no data", "not
// readable", "unparseable", "implausible" or "slow"; and its detail: the
// reason a file was not readable ("Permission denied", "not a regular
// file"), the start of what an unparseable or implausible file held
// ("'4x'"), "too long", or "" for none.
const char* sample_code(const SensorReading& r);
std::string sample_detail(const SensorReading& r);
// Both, as the reports and the energy figures' details give them: "ok",
// "not readable: Permission denied", "unparseable: '4x'".  They are worded
// here, beside the reading, because analysis quotes them in the details of
// the energy figures it makes.
std::string sensor_status(const SensorReading& r);

// "Charging", "Discharging", "Full", "Not charging", "Unknown".
const char* battery_status_name(int code);

// A policy's stats/time_in_state: each frequency with the time spent at
// it, in the kernel's units of 10 ms.
struct FrequencyTime {
  long khz;
  long long ticks;
};
struct TimeInState {
  ReadStatus status;  // as a SystemValue's, and unparseable on a bad line
  std::vector<FrequencyTime> rows;
};

TimeInState parse_time_in_state(const std::string& text);
TimeInState read_time_in_state(const std::string& policy);

// A cooling device's stats/time_in_state_ms ("state0\t1200\n" a line):
// each state, in place of a frequency, with its milliseconds.
TimeInState parse_cooling_time_in_state(const std::string& text);
TimeInState read_cooling_time_in_state(const std::string& device);

// Why a residency could not be told: a reading failed, the two readings
// do not compare, or no time was counted between them.
enum ResidencyCode {
  RESIDENCY_OK,
  RESIDENCY_NOT_READ,        // `read` is how the reading that failed went
  RESIDENCY_NOT_COMPARABLE,  // detail: "the frequencies changed", "a time
                             // went back"
  RESIDENCY_NO_TIME_COUNTED,
};

// The share of the time between two readings of one policy spent at each
// frequency, highest frequency first (of a cooling device, at each state,
// highest first); empty, with the status saying why, when the two cannot
// be compared.
struct Residency {
  std::string policy;
  ResidencyCode status = RESIDENCY_OK;
  std::string detail;
  ReadStatus read;
  std::vector<long> khz;
  std::vector<double> share;
  std::string type;  // a cooling device's, else ""
  // A cooling device's share of the time at a state above 0 (analysis
  // sums it), else 0.
  double cooled = 0.0;
};
Residency residency(const std::string& policy, const TimeInState& before,
                    const TimeInState& after, const char* rows = "frequencies");
