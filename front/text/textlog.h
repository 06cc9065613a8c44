// The text log of --text-log: each text the program shows, with its virtual
// time, in UTF-8. Headless runs are deterministic, so the log is too.
//
//   12.345678 page
//   | 첫째 줄
//   | 둘째 줄
//   13.000000 list 0
//   | 예
//   | 아니오
//   13.512000 select 1
//   | 아니오
#pragma once

#include <cstdint>
#include <string>

#include "front/host/output.h"
#include "pc/machine.h"

namespace pc::front {

class TextLog {
  public:
    bool open(const std::string &path, std::string &error);
    void shown(uint64_t time, const ShownText &text);
    bool close(std::string &error);

  private:
    OutputFile out_; // its stream is null while no log is open
};

} // namespace pc::front
