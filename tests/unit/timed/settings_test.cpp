// The settings a sweep saves and puts back: the order of the two limits'
// writes, each file back to the byte, a setspeed written back only under
// the userspace governor, a failed restore and its line, and the files
// that cannot be written.
#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/settings_test.XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string put(const std::string& name, const std::string& text) const {
    const std::string file = path + "/" + name;
    std::ofstream(file) << text;
    return file;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

SavedFile saved(const std::string& path, const std::string& found) {
  SavedFile f;
  f.path = path;
  f.found = found;
  f.read = true;
  return f;
}

TEST(MinimumFirst, EachWriteIsAcceptedWhereItLands) {
  struct Case {
    long cur_max, min;
    bool min_first;
  } cases[] = {
      {1804800, 300000, true},    // down from the top: the minimum can go
      {300000, 1804800, false},   // up from a low pin: the maximum first
      {1017600, 1017600, true},   // equal is accepted
      {1017600, 1017601, false},  // a kHz above is not
      {-1, 300000, true},         // not read: as the kernel lists them
  };
  for (const Case& c : cases) {
    EXPECT_EQ(minimum_first(c.cur_max, c.min), c.min_first)
        << c.cur_max << " " << c.min;
  }
}

TEST(RestorePolicies, LimitsBackToTheByte) {
  Folder d;
  SavedPolicy p;
  p.policy = "policy0";
  p.method = SET_BY_LIMITS;
  p.governor = saved(d.put("scaling_governor", "schedutil\n"), "schedutil\n");
  p.min = saved(d.put("scaling_min_freq", "1804800\n"), "300000\n");
  p.max = saved(d.put("scaling_max_freq", "1804800\n"), "1401600\n");
  const std::vector<RestoredFile> r = restore_policies({p});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(d.read("scaling_min_freq"), "300000\n");
  EXPECT_EQ(d.read("scaling_max_freq"), "1401600\n");
  EXPECT_EQ(r[0].path, p.min.path);  // the minimum could go first
  EXPECT_EQ(r[0].value, "300000");
  for (const RestoredFile& f : r) EXPECT_EQ(f.status, RESTORE_DONE) << f.path;
}

TEST(RestorePolicies, SetspeedOnlyUnderTheUserspaceGovernor) {
  for (const char* governor : {"schedutil\n", "userspace\n"}) {
    Folder d;
    SavedPolicy p;
    p.policy = "policy4";
    p.method = SET_BY_SETSPEED;
    p.governor = saved(d.put("scaling_governor", "userspace\n"), governor);
    const std::string was =
        governor[0] == 'u' ? "1017600\n" : "<unsupported>\n";
    p.setspeed = saved(d.put("scaling_setspeed", "2419200\n"), was);
    const std::vector<RestoredFile> r = restore_policies({p});
    EXPECT_EQ(d.read("scaling_governor"), governor);
    if (governor[0] == 'u') {
      ASSERT_EQ(r.size(), 2u);
      EXPECT_EQ(d.read("scaling_setspeed"), "1017600\n");
    } else {
      // The kernel shows <unsupported> again by itself; it takes no write.
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(d.read("scaling_setspeed"), "2419200\n");
    }
  }
}

TEST(RestorePolicies, AFailureNamesTheFileAndTheValue) {
  Folder d;
  SavedPolicy p;
  p.method = SET_BY_SETSPEED;
  p.governor = saved(d.path + "/gone/scaling_governor", "schedutil\n");
  const std::vector<RestoredFile> r = restore_policies({p});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].status, RESTORE_FAILED);
  EXPECT_EQ(r[0].detail, "No such file or directory");
  EXPECT_EQ(restore_failure_line(r[0]),
            "cpubench-timed: could not put back " + p.governor.path +
                " (No such file or directory): write schedutil to it by "
                "hand, as root: echo schedutil > " +
                p.governor.path);
}

TEST(Unwritable, NamesEachFileTheMethodWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  Folder d;
  SavedPolicy p;
  p.method = SET_BY_LIMITS;
  p.governor = saved(d.put("scaling_governor", "x\n"), "x\n");
  p.min = saved(d.put("scaling_min_freq", "1\n"), "1\n");
  p.max = saved(d.put("scaling_max_freq", "1\n"), "1\n");
  chmod(p.max.path.c_str(), 0444);
  chmod(p.governor.path.c_str(), 0444);  // not written by this method
  EXPECT_EQ(unwritable({p}), std::vector<std::string>{p.max.path});
}

}  // namespace
