// A scratch folder to compile scripts in, for the test programs that run
// storycomp (built with STORYCOMP_PATH, the program's path).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "story_util.h"

namespace storytest {

class StorycompFolder : public ::testing::Test {
  protected:
    // Writes `script` as STORY.txt and runs storycomp with `args` there.
    RunResult compile(const std::string &script, std::vector<std::string> args = {"STORY"}) {
        write_file(dir_.file("STORY.txt"), script);
        return run_program(STORYCOMP_PATH, args, dir_.path());
    }
    TempDir dir_;
};

} // namespace storytest
