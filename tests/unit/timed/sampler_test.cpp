// cpubench-timed's sampler: what it keeps when its memory is full.
#include "sampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(Sampler, AFullSamplerKeepsEverySecondSample) {
  // Five samples of two sources: the second and the fourth are kept, each
  // with its own readings, in order.
  std::vector<double> t = {0, 1, 2, 3, 4};
  std::vector<SensorReading> r(10);
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = parse_sensor(SENSOR_ZONE_MILLI_C, "0", 1);
    r[i].value = static_cast<std::int32_t>(i);
  }
  ASSERT_EQ(thin_samples(t.data(), r.data(), 5, 2), 2u);
  EXPECT_EQ(t[0], 1.0);
  EXPECT_EQ(t[1], 3.0);
  EXPECT_EQ(r[0].value, 2);
  EXPECT_EQ(r[1].value, 3);
  EXPECT_EQ(r[2].value, 6);
  EXPECT_EQ(r[3].value, 7);
}

}  // namespace
