// Reading aloud: each text the program shows (a page when it is complete, a
// list menu and each move of its selection, a notice, a caption) handed to a
// speech service, the previous one cut off when a new page or selection
// comes. The service differs by front (speech-dispatcher in the window, the
// browser's own speech in the web page); what is said and when is here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "front/text/utf8text.h"
#include "pc/machine.h"

namespace pc::front {

// A speech service: says UTF-8 text, stops what it says.
class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void say(const std::string &utf8) = 0;
    virtual void stop() = 0;
};

class Narrator {
  public:
    // The service to speak through; null for none (nothing is said).
    void set_speaker(std::unique_ptr<Speaker> speaker);
    // How to open the service the first time reading aloud is turned on, so
    // that a reader who never turns it on never starts one.
    void set_opener(std::function<std::unique_ptr<Speaker>()> opener) {
        opener_ = std::move(opener);
    }
    bool has_speaker() const { return speaker_ != nullptr; }
    void set_on(bool on);
    bool on() const { return on_; }
    // A text the program showed (a text sink of pc::add_text_sink).
    void shown(const ShownText &text);
    // Says the last page, list or notice again.
    void again();

  private:
    void say(const std::string &utf8);
    std::unique_ptr<Speaker> speaker_;
    std::function<std::unique_ptr<Speaker>()> opener_;
    bool on_ = false;
    std::string last_; // what was said of the last page, list, notice or caption
};

// The run's one narrator.
Narrator &narrator();

} // namespace pc::front
