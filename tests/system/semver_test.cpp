/*
 * Checks version ordering with a table of pairs, and the comparison beneath it for equal and
 * malformed versions.
 */
#include "commands/system/semver.h"

#include <gtest/gtest.h>

namespace quorvane::system {
namespace {

TEST(SemverPrecedence, Table) {
  struct Case {
    const char* available;
    const char* current;
    bool newer;
  };
  // Numeric parts compare as numbers: 2.10.0 is above 2.9.0 and beta.11 above beta.2, though text
  // order says otherwise. The major number of 20 digits does not fit in 64 bits, yet must still
  // rank higher. Malformed versions, such as a leading v, two parts or a leading zero, count as
  // not newer.
  for (const Case& c : {
           Case{"2.10.0", "2.9.0", true},
           Case{"2.9.0", "2.10.0", false},
           Case{"2.1.0", "2.1.0", false},
           Case{"2.2.0-beta.1", "2.1.0", true},
           Case{"2.1.0-rc.1", "2.1.0", false},
           Case{"2.1.0", "2.1.0-rc.1", true},
           Case{"2.1.0+build.7", "2.1.0", false},
           Case{"2.1.1+build.7", "2.1.0+build.9", true},
           Case{"1.0.0-alpha.1", "1.0.0-alpha", true},
           Case{"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
           Case{"1.0.0-beta.11", "1.0.0-beta.2", true},
           Case{"1.0.0-rc.1", "1.0.0-beta.11", true},
           Case{"10.0.0", "9.99.99", true},
           Case{"99999999999999999999.0.0", "2.1.0", true},
           Case{"v3.0.0", "2.1.0", false},
           Case{"3.0", "2.1.0", false},
           Case{"03.0.0", "2.1.0", false},
           Case{"3.0.0-01", "2.1.0", false},
           Case{"", "2.1.0", false},
       }) {
    EXPECT_EQ(is_newer_version(c.available, c.current), c.newer) << c.available << " vs " << c.current;
  }
}

TEST(SemverPrecedence, EqualIgnoringBuildMetadata) {
  EXPECT_EQ(compare_semver("1.2.3+a", "1.2.3+b"), 0);
  EXPECT_EQ(compare_semver("1.2.3-x.1", "1.2.3-x.1"), 0);
  // No value is distinct from 0, so a malformed version is not mistaken for an equal one.
  EXPECT_EQ(compare_semver("1.2", "1.2.3"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::system
