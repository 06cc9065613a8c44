// storycomp's warnings about a scene: pictures drawn in colours not their
// own, a PI that recolours the background, a clear colour no pixel has, and
// the operands of the kit's own commands. Each script is one case; the
// pictures are tiny GDF files written here, their palettes beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "story_util.h"
#include "storycomp_fixture.h"

using namespace storytest;

namespace {

// `n` records of an 8 x 1 picture of one colour.
std::string gdf(int n, int colour) {
    // The length 12 is given because the literal holds NUL bytes: built from the literal alone,
    // the string would stop after its first byte.
    std::string rec("\x0c\0\0\0\x08\0\x01\0\0\0\x01\0", 12);
    // One byte per plane, the highest bit of the colour first, so the eight pixels share one
    // colour: colour 2 (binary 0010) appends 00 00 ff 00.
    for (int p = 3; p >= 0; p--)
        rec += (colour >> p & 1) ? '\xff' : '\0';
    std::string f;
    for (int i = 0; i < n; i++)
        f += rec;
    return f;
}
// `n` palettes alike, every component `v` (a multiple of 4).
std::string pal(int n, char v) {
    return std::string(48 * static_cast<size_t>(n), v);
}

// The script line, counted from 1, and the pieces of text its warning must contain; the column is
// left unchecked here.
struct Expect {
    long line;
    std::vector<std::string> words;
};

// One script and its whole expected output, in the order printed; an empty warnings list means
// that storycomp must stay silent.
struct SceneCase {
    const char *what;
    std::string script;
    std::vector<Expect> warnings;
    // The default makes FIG.PAL's colours equal to BACK.PAL's, so drawing with NONE changes
    // nothing; '\x40' makes them differ and brings out the palette warnings. As the last member it
    // can be left out of a case.
    char figure_palette = '\x20'; // FIG.PAL's components; BACK.PAL's are 0x20
};

void PrintTo(const SceneCase &c, std::ostream *os) {
    *os << c.what;
}

class SceneWarns : public StorycompFolder, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneWarns, AtTheLineWithWhatThePlayerDoes) {
    const SceneCase &c = GetParam();
    // Without these four files storycomp would warn about the logo and farewell screens too, and
    // the count below would be off.
    write_file(dir_.file("LOGO.GDF"), gdf(2, 1));
    write_file(dir_.file("LOGO.PAL"), pal(2, '\x20'));
    write_file(dir_.file("LOGO.MID"), "MThd");
    write_file(dir_.file("BYE.MID"), "MThd");
    write_file(dir_.file("BACK.GDF"), gdf(4, 2));
    write_file(dir_.file("BACK.PAL"), pal(4, '\x20'));
    // The pixels all have colour 3, which is why the cases expect clear colour 5 to be reported
    // and 3 to pass.
    write_file(dir_.file("FIG.GDF"), gdf(1, 3));
    write_file(dir_.file("FIG.PAL"), pal(1, c.figure_palette));
    RunResult r = compile(c.script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got = stderr_lines(r.err);
    ASSERT_EQ(got.size(), c.warnings.size()) << r.err;
    for (size_t i = 0; i < got.size(); i++) {
        const Expect &e = c.warnings[i];
        EXPECT_EQ(got[i].rfind("STORY.txt:" + std::to_string(e.line) + ":", 0), 0u) << got[i];
        for (const std::string &w : e.words)
            EXPECT_NE(got[i].find(w), std::string::npos) << "\"" << w << "\" in " << got[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SceneWarns,
    ::testing::Values(
        SceneCase{"one scene: nothing to say",
                  "SPI BACK.GDF BACK.PAL\nPI 8 8 FIG.GDF 0 NONE 0\nTPI 8 8 FIG.GDF 0 NONE 0 5\n"
                  "BAND 1 0\nFSPI BACK.GDF BACK.PAL 1.5s\nFPI 0 0 FIG.GDF 0 FIG.PAL 0 90r\n",
                  {{3, {"has no pixel of colour 5"}}}},
        SceneCase{"a picture drawn with NONE in other colours than its own",
                  "SPI BACK.GDF BACK.PAL\nPI 8 8 FIG.GDF 0 NONE 0\n",
                  {{2,
                    {"FIG.GDF was made with the colours of FIG.PAL",
                     "palette 1 of BACK.PAL, set at line 1", "picconv --scene",
                     "picconv --palette BACK.PAL 1"}}},
                  '\x40'},
        SceneCase{"a PI whose palette recolours the background",
                  "SPI BACK.GDF BACK.PAL\nPI 8 8 FIG.GDF 0 FIG.PAL 0\nPI 8 8 FIG.GDF 0 FIG.PAL 0\n",
                  {{2, {"PI loads palette 0 of FIG.PAL over a background", "draw it with NONE"}}},
                  '\x40'},
        SceneCase{"talk frames in other colours, and a clear colour none has",
                  "SPI BACK.GDF BACK.PAL\nTAT 0 5\nF 8 8 FIG.GDF 0\nF 8 8 FIG.GDF 0\n"
                  "F 8 8 FIG.GDF 0\n",
                  {{3, {"FIG.GDF was made with the colours of FIG.PAL"}},
                   {3, {"picture 0 of FIG.GDF has no pixel of colour 5", "--clear 5"}},
                   {4, {"no pixel of colour 5"}},
                   {5, {"no pixel of colour 5"}}},
                  '\x40'},
        SceneCase{"a clear colour the picture has",
                  "TPI 8 8 FIG.GDF 0 NONE 0 3\nTAT 1 3\nF 8 8 FIG.GDF 0\nF 8 8 FIG.GDF 0\n"
                  "F 8 8 FIG.GDF 0\n",
                  {}},
        SceneCase{"operands of the kit's own commands",
                  "BAND 3 0\nTPI 8 8 FIG.GDF 0 NONE 0 16\nFSPI BACK.GDF BACK.PAL 2m\nTAT 0\n"
                  "F 8 8 FIG.GDF 0\nF 8 8 FIG.GDF 0\nF 8 8 FIG.GDF 0\n",
                  {{1, {"band 3 is none of 0 (none), 1 (shaded) and 2 (solid)"}},
                   {2, {"colour 16 is none of the 16"}},
                   {3, {"\"2m\" is no length"}},
                   {4, {"TAT needs 2 operands"}}}}),
    [](const auto &info) { return test_name(info.param.what); });

} // namespace
