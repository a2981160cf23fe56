// cpubench-timed: what a result needs so that it can be compared later
// without its maker: the hash of the binary that ran, the device's model,
// whether it was on a charger, and how warm it was at the start.  Read
// once, before the sampler and the runs start; every value says how it was
// read, and every text is UTF-8, as the environment's are.
#pragma once

#include <string>
#include <vector>

#include "environment.h"
#include "sensors.h"
#include "sysfs.h"

// /sys/class/power_supply/<name>/online: "1" for a charger that supplies.
struct PowerSupply {
  std::string name;
  SystemValue online;
};

// One sensor read once at the start: a thermal zone, or the battery.
struct StartTemperature {
  SensorKind kind = SENSOR_ZONE_MILLI_C;  // or SENSOR_BATTERY_TENTHS_C
  std::string name;                       // "thermal_zone3", "battery"
  std::string type;                       // a zone's type, else ""
  std::string path;                       // under /sys
  std::string unit;       // "millidegree C" or "tenth of a degree C"
  SensorReading reading;  // its status: sample_code, sample_detail
  bool valued = false;
  long value = 0;
};

struct Provenance {
  SystemValue binary_sha256;  // of /proc/self/exe, 64 hexadecimal digits
  SystemValue device_model;   // /proc/device-tree/model
  // Android's getprop ro.product.manufacturer and ro.product.model:
  // missing where there is no getprop.
  SystemValue product_manufacturer;
  SystemValue product_model;
  ReadStatus power_supplies_status;         // of the folder
  std::vector<PowerSupply> power_supplies;  // those with an online file
  std::vector<StartTemperature> temperatures;
};

// The path of Android's getprop, before the sysfs root goes in front.
constexpr const char* kGetprop = "/system/bin/getprop";
// How long one getprop may take before it is killed.
constexpr int kGetpropTimeoutMs = 2000;

Provenance read_provenance(const Environment& env);

// SHA-256 of the file at `path`, or how it could not be read.
SystemValue file_sha256(const std::string& path);

// The first line of what `program arg` writes, waited for at most
// `timeout_ms`: "ok", "no data", "missing" (no such program) or "not
// readable: <why>" (it failed, was killed, or gave no answer in time, and
// was killed then).
SystemValue command_output(const std::string& program, const std::string& arg,
                           int timeout_ms);

// Whether the device was on a charger: CHARGER_ON when a supply is online,
// CHARGER_OFF when every supply was read and none is, CHARGER_NONE when
// there is no supply with an online file (a desktop, a container), else
// CHARGER_NOT_KNOWN.  The report's words give each its text.
enum Charger : int {
  CHARGER_NONE,
  CHARGER_ON,
  CHARGER_OFF,
  CHARGER_NOT_KNOWN,
};
Charger charger_state(const Provenance& p);
