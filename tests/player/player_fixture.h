// The player's handlers on a freshly reset machine: the library started as
// storyplay starts it, a scratch folder as the current folder, a story file
// open for the handlers to read from, and a host that answers each prompt
// with the next key and keeps the screen as it was then.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "player/player.h"
#include "tests/hanlib/hanlib_fixture.h"
#include "tests/player/files.h"

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override { start(); }
    void TearDown() override;

    // Resets the machine with `config` and starts the library as storyplay
    // does (transparent text after the logo screen), in a fresh folder.
    void start(const pc::Config &config = {});

    // Writes S.str with `lines` and opens it as the story being read.
    void open_story(const std::vector<std::string> &lines);
    // The next record of the open story, without its newline; "<end>" at the
    // end of the file.
    std::string next_record();
    // Runs `handler` on `record` (its newline added).
    void run(void (*handler)(const char *), const std::string &record);

    ScriptHost host;
    std::unique_ptr<playtest::Folder> folder;
    std::string home;
};
