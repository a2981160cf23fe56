// Maximum frequencies of a made-up phone's CPUs, in place of sysfs.
#pragma once

// Four little cores at 1.8 GHz, two big ones at 2.8 GHz.
inline long phone_khz(int cpu) { return cpu < 4 ? 1800000 : 2800000; }
// A kernel that tells no CPU's maximum frequency.
inline long unreadable_khz(int /*cpu*/) { return -1; }
