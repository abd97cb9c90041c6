/*
 * Checks how many processors the library counts as usable, given the affinity mask and the cgroup
 * CPU quota. One case narrows the real mask of the running test and watches the count follow it.
 * The other builds small cgroup trees in temporary folders and passes their root and the cgroup
 * text to the quota reader, so its results do not depend on the quota of the machine.
 */
#include "LandweaveLib/HxProcessors.h"
#include "LandweaveAffinity.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace HxProcessorsTests
{

using LandweaveTest::AffinityScope;
using LandweaveTest::AllowedProcessors;

TEST(HxProcessors, FollowTheAffinityMask)
{
    const std::vector<int> allowed = AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    const unsigned all = LandweaveLib::UsableProcessors();
    EXPECT_GE(all, 1u);
    // An upper bound and not an equality, since a CPU quota on the machine can push the count
    // below the size of the mask.
    EXPECT_LE(all, allowed.size());
    {
        AffinityScope one({allowed.back()});
        ASSERT_TRUE(one.Set());
        EXPECT_EQ(1u, LandweaveLib::UsableProcessors());
    }
    // Under a quota of one processor the count would stay at 1 even with two in the mask, so the
    // number of allowed processors alone is not enough.
    if (allowed.size() >= 2 && all >= 2)
    {
        AffinityScope two({allowed[0], allowed[1]});
        ASSERT_TRUE(two.Set());
        EXPECT_EQ(2u, LandweaveLib::UsableProcessors());
    }
    // The scopes have ended and the first count is back, so the answer follows the current mask
    // and is not kept from an earlier call.
    EXPECT_EQ(all, LandweaveLib::UsableProcessors());
}

TEST(HxProcessors, ReadTheCgroupQuotaOnTheWayUpToTheRoot)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // path under the root, content
        // Lines as in /proc/self/cgroup: hierarchy number, controllers, path. The unified
        // hierarchy has number 0 and no controllers.
        std::string selfCgroup;
        // Zero means that no quota applies; a real quota gives at least 1.
        unsigned expected;
    };
    // The count is quota divided by period, rounded up: 250000 / 100000 = 2.5 gives 3, and 20000 /
    // 100000 = 0.2 gives 1. Along the path to the root the smallest result holds, so a step with 4
    // inside a job with 2 gets 2. In the older cpu controller files a quota of -1 means no limit.
    const std::vector<Case> cases = {
        {"unified, no quota", {{"job/cpu.max", "max 100000\n"}}, "0::/job\n", 0},
        {"unified, two and a half processors round up", {{"job/cpu.max", "250000 100000\n"}}, "0::/job\n", 3},
        {"unified, less than one processor is one", {{"job/cpu.max", "20000 100000\n"}}, "0::/job\n", 1},
        {"unified, the parent's tighter quota holds",
         {{"slurm/job/step/cpu.max", "400000 100000\n"}, {"slurm/job/cpu.max", "200000 100000\n"}},
         "0::/slurm/job/step\n", 2},
        {"unified, a child's tighter quota holds",
         {{"slurm/job/cpu.max", "800000 100000"}, {"slurm/job/step/cpu.max", "100000 100000"}},
         "0::/slurm/job/step\n", 1},
        {"unified inside a container: its cgroup is the mount's root",
         {{"cpu.max", "300000 100000\n"}}, "0::/\n", 3},
        {"hybrid: the unified hierarchy under unified/", {{"unified/job/cpu.max", "200000 100000\n"}},
         "1:cpu:/\n0::/job\n", 2},
        {"cpu controller, no quota",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "4:cpu,cpuacct:/job\n0::/\n", 0},
        {"cpu controller with a quota",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "150000\n"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "4:cpu,cpuacct:/job\n0::/\n", 2},
        {"cpu controller of a container: the path names the host's cgroup",
         {{"cpu/cpu.cfs_quota_us", "400000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         "3:cpu:/docker/0123abcd\n", 4},
        {"another controller's quota files are not read",
         {{"cpuset/job/cpu.cfs_quota_us", "100000\n"}, {"cpuset/job/cpu.cfs_period_us", "100000\n"}},
         "5:cpuset:/job\n", 0},
        {"damaged files read as no quota",
         {{"job/cpu.max", "lots 100000\n"}, {"cpu/job/cpu.cfs_quota_us", "x"}}, "0::/job\n2:cpu:/job\n", 0},
        {"a period of zero is no quota", {{"job/cpu.max", "100000 0\n"}}, "0::/job\n", 0},
        {"no cgroup files at all", {}, "0::/job\n", 0},
    };
    for (const Case& c : cases)
    {
        // A new root for each row, so that files of one row cannot be found by the next.
        LandweaveTest::TempDir root;
        for (const auto& [path, content] : c.files)
            LandweaveTest::WriteTextFile(root.File(path), content);
        EXPECT_EQ(c.expected, LandweaveLib::CgroupQuotaProcessors(root.Path().string(), c.selfCgroup)) << c.what;
    }
}

} // namespace HxProcessorsTests
