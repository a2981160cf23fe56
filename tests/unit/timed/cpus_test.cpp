// cpubench-timed's CPU lists, and the clusters of CPUs.
#include "cpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_khz.h"

namespace {

TEST(CpuList, ParsesSinglesRangesAndAll) {
  const std::vector<int> allowed = {0, 1, 2, 3, 4, 5, 6, 7};
  // An empty problem text means success. The list comes back ascending and without duplicates,
  // whatever the order typed: "6,1-2,1" gives 1, 2, 6.
  const struct {
    const char* text;
    std::vector<int> cpus;
  } good[] = {{"0", {0}},
              {"0,2", {0, 2}},
              {"4-7", {4, 5, 6, 7}},
              {"6,1-2,1", {1, 2, 6}},
              {"3-3", {3}},
              {"all", allowed}};
  for (const auto& c : good) {
    std::vector<int> cpus;
    EXPECT_EQ(parse_cpu_list(c.text, allowed, cpus), "") << c.text;
    EXPECT_EQ(cpus, c.cpus) << c.text;
  }
  // The message quotes the item at fault, not the whole text: "1," leaves an empty item after its
  // comma, hence ''. In "6-9", 6 and 7 are allowed, so 8 is the first CPU named.
  const struct {
    const char* text;
    const char* problem;
  } bad[] = {{"8", "CPU 8 is not one this process may run on"},
             {"6-9", "CPU 8 is not one this process may run on"},
             {"3-1", "reversed range: '3-1'"},
             {"", "not a CPU or a range of CPUs: ''"},
             {"1,", "not a CPU or a range of CPUs: ''"},
             {"-1", "not a CPU or a range of CPUs: '-1'"},
             {"1-", "not a CPU or a range of CPUs: '1-'"},
             {"x", "not a CPU or a range of CPUs: 'x'"},
             {"99999999", "not a CPU or a range of CPUs: '99999999'"}};
  for (const auto& c : bad) {
    std::vector<int> cpus;
    EXPECT_EQ(parse_cpu_list(c.text, allowed, cpus), c.problem) << c.text;
  }
  std::vector<int> cpus;
  // With no CPU allowed, "all" is an error, not an empty list that passes as success.
  EXPECT_NE(parse_cpu_list("all", {}, cpus), "");
}

TEST(Clusters, GroupCpusOfOneMaximumFrequency) {
  // CPUs 2 and 3 are left out, so the clusters must hold only the CPUs given.
  const std::vector<int> cpus = {0, 1, 4, 5};
  const std::vector<Cluster> c = clusters_of(cpus, phone_khz);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].max_khz, 1800000);
  EXPECT_EQ(c[0].cpus, (std::vector<int>{0, 1}));
  EXPECT_EQ(c[1].cpus, (std::vector<int>{4, 5}));
  // Here the result is no cluster at all, not one cluster of all four CPUs.
  EXPECT_TRUE(clusters_of(cpus, unreadable_khz).empty());
}

}  // namespace
