// The converters' GDF and PAL pair: both new files take their names, or the
// old ones stay as they were, whichever rename fails.
#include <gtest/gtest.h>
#include <ostream>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/tools/tools_fixture.h"
#include "tools/picpair.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_here() {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator("."))
        names.insert(e.path().filename());
    return names;
}

struct PairCase {
    const char *what;
    bool old_files;   // PIC.GDF and PIC.PAL are there before
    bool pal_blocked; // the PAL's name is taken by a folder once both are open
};

void PrintTo(const PairCase &c, std::ostream *os) {
    *os << c.what;
}

class PicPair : public ToolsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PicPair, BothNewFilesOrTheOldOnes) {
    const PairCase &c = GetParam();
    work_dir();
    if (c.old_files) {
        support::write_file("PIC.GDF", "old gdf");
        support::write_file("PIC.PAL", "old pal");
    }
    picpair_t p;
    ASSERT_EQ(picopen(&p, "PIC.GDF", "PIC.PAL"), 0);
    outwrite(&p.gdf, "new gdf", 7);
    outwrite(&p.pal, "new pal", 7);
    if (c.pal_blocked) {
        // Taken after the check: the rename of the PAL is what fails.
        fs::remove("PIC.PAL");
        fs::create_directory("PIC.PAL");
        support::write_file("PIC.PAL/x", "");
    }
    int r = picfinish(&p);
    std::set<std::string> expected = {"PIC.GDF", "PIC.PAL"};
    if (c.pal_blocked) {
        EXPECT_EQ(r, -1);
        ASSERT_EQ(p.failed, &p.pal);
        EXPECT_STREQ(p.failed->target, "PIC.PAL");
        if (c.old_files)
            EXPECT_EQ(support::read_text("PIC.GDF"), "old gdf");
        else
            expected = {"PIC.PAL"};
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(support::read_text("PIC.GDF"), "new gdf");
        EXPECT_EQ(support::read_text("PIC.PAL"), "new pal");
    }
    EXPECT_EQ(names_here(), expected) << "a file was left aside";
}

INSTANTIATE_TEST_SUITE_P(Cases, PicPair,
                         ::testing::Values(PairCase{"new", false, false},
                                           PairCase{"replaced", true, false},
                                           PairCase{"pal_fails_old_gdf_back", true, true},
                                           PairCase{"pal_fails_no_gdf", false, true}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
