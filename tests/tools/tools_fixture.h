// A fresh machine, host graphics library and tools' display library for
// each test, the tools' start-up, and a folder of its own for files.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/vga.h"
#include "tests/hanlib/hanlib_fixture.h"
#include "tests/tools/bgihan_globals.h"

// A test name from a description: its letters and digits, words capitalised.
inline std::string name_of(const std::string &what) {
    std::string name;
    bool up = true;
    for (char c : what) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            up = false;
        } else {
            up = true;
        }
    }
    return name;
}

inline const char *adapter_name(pc::Adapter a) {
    switch (a) {
    case pc::Adapter::vga:
        return "vga";
    case pc::Adapter::ega:
        return "ega";
    case pc::Adapter::ega64:
        return "ega64";
    case pc::Adapter::egamono:
        return "egamono";
    case pc::Adapter::hercules:
        return "hercules";
    case pc::Adapter::none:
        return "none";
    }
    return "?";
}

// The tools' start-up; _errorcode afterwards (0 when the mode is on).
inline int16_t start_tools(int16_t mode = 3) {
    linkhan(__initbgihan3all__);
    inithan(initbgihan, mode, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));
    return _errorcode;
}

class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override { start(pc::Adapter::vga); }
    void TearDown() override {
        reset_hanlib();
        reset_bgihan();
        std::filesystem::current_path(saved_dir_);
    }

    // A machine with the given adapter and a library at load.
    void start(pc::Adapter adapter) {
        pc::Config config;
        config.adapter = adapter;
        pc::reset(config);
        reset_hanlib();
        reset_bgihan();
    }

    // Makes a fresh folder for the test's files and works in it.
    std::string work_dir() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (auto &c : name)
            if (c == '/') c = '_';
        auto dir = std::filesystem::path(TOOLS_TEST_WORK) / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        return dir.string();
    }

  private:
    std::filesystem::path saved_dir_ = std::filesystem::current_path();
};
