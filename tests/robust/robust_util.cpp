/*
 * Fills the folders that test programs run in and reads what their stderr says. A test writes its
 * files with put_picture_files and put_story, passes the same folder to run, and gives the
 * resulting err text to trouble_in. The folder on disk is all that links these calls.
 */
#include "tests/robust/robust_util.h"

#include <cstdio>

#include "tests/fuzz/files.h"

namespace robust {
namespace {

std::string text_of(const fuzz::Bytes &b) {
    return std::string(b.begin(), b.end());
}

} // namespace

Outcome run(const std::string &exe, const std::vector<std::string> &args, const std::string &dir,
            long fsize_limit) {
    storytest::RunResult r = storytest::run_program(exe, args, dir, fsize_limit);
    Outcome out;
    out.status = r.status;
    out.out = r.out;
    out.err = r.err;
    // Without this line in stderr both counts stay at -1, so a run that reported nothing differs
    // from one that reported 0.
    size_t at = r.err.find("pc: far heap: ");
    if (at != std::string::npos)
        std::sscanf(r.err.c_str() + at, "pc: far heap: %ld allocations, %ld bytes",
                    &out.allocations, &out.in_use);
    return out;
}

void put_picture_files(const std::string &dir, bool logo) {
    storytest::write_file(dir + "/P.GDF", text_of(fuzz::talk_pictures()));
    storytest::write_file(dir + "/W.GDF", text_of(fuzz::strip_picture()));
    storytest::write_file(dir + "/P.PAL", text_of(fuzz::palettes(2)));
    storytest::write_file(dir + "/A.MID", text_of(fuzz::song(6)));
    if (!logo) return;
    fuzz::Bytes logogdf = fuzz::gdf_record(fuzz::image_block(40, 20, 9)),
                second = fuzz::gdf_record(fuzz::image_block(32, 12, 11));
    // LOGO.GDF is two records end to end, the second straight after the first.
    logogdf.insert(logogdf.end(), second.begin(), second.end());
    storytest::write_file(dir + "/LOGO.GDF", text_of(logogdf));
    storytest::write_file(dir + "/LOGO.PAL", text_of(fuzz::palettes(2)));
    storytest::write_file(dir + "/LOGO.MID", text_of(fuzz::song(3)));
    storytest::write_file(dir + "/BYE.MID", text_of(fuzz::song(2)));
}

void put_story(const std::string &dir, const std::string &name,
               const std::vector<std::string> &records) {
    storytest::write_file(dir + "/" + name + ".str", storytest::story_file(records));
}

std::vector<std::string> names_in(const std::string &dir) {
    return storytest::list_dir(dir);
}

std::string trouble_in(const std::string &text) {
    // The marks are longer than "pc: " because the harmless far-heap count line starts with that
    // too.
    static const char *const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:", "pc: timer", "pc: farfree"};
    std::string found;
    // Each mark is listed once, in kMarks order: "pc: timer" printed before "runtime error:" still
    // gives "runtime error:, pc: timer".
    for (const char *m : kMarks)
        if (text.find(m) != std::string::npos) found += std::string(found.empty() ? "" : ", ") + m;
    return found;
}

} // namespace robust
