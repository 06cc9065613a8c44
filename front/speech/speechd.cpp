// speech-dispatcher through libspeechd. Its callbacks carry no pointer of
// ours, so the one open connection's listener is kept here.

#include "front/speech/speechd.h"

#include <speech-dispatcher/libspeechd.h>

#include <cstdlib>
#include <mutex>

namespace pc::front {
namespace {

// Guards listener, which told() reads on the service's thread while opening and closing a
// connection change it. told() keeps the lock during the call, so a listener must not open or
// destroy a speaker: it would wait on itself.
std::mutex listener_mutex;
std::function<void(bool)> listener;

void told(size_t, size_t, SPDNotificationType state) {
    std::lock_guard lock(listener_mutex);
    if (!listener) return;
    listener(state == SPD_EVENT_BEGIN || state == SPD_EVENT_RESUME);
}

class SpeechDispatcher final : public Speaker {
  public:
    explicit SpeechDispatcher(SPDConnection *connection) : connection_(connection) {}
    // The lock is taken only after the close, so a notification that arrives during it can still
    // get through told().
    ~SpeechDispatcher() override {
        spd_cancel(connection_);
        spd_close(connection_);
        std::lock_guard lock(listener_mutex);
        listener = nullptr;
    }
    void say(const std::string &utf8) override { spd_say(connection_, SPD_MESSAGE, utf8.c_str()); }
    void stop() override { spd_cancel(connection_); }

  private:
    SPDConnection *connection_;
};

} // namespace

std::unique_ptr<Speaker> open_speechd(std::function<void(bool speaking)> speaking,
                                      std::string &error) {
    char *why = nullptr;
    // Notifications need the threaded mode; the 1 asks for the service to be started when it is
    // not running.
    SPDConnection *c =
        spd_open2("quonfield-story-kit", "story", nullptr, SPD_MODE_THREADED, nullptr, 1, &why);
    if (!c) {
        error = why ? why : "speech-dispatcher does not answer";
        std::free(why);
        return nullptr;
    }
    spd_set_language(c, "ko");
    spd_set_data_mode(c, SPD_DATA_TEXT);
    {
        std::lock_guard lock(listener_mutex);
        listener = std::move(speaking);
    }
    // The listener and these callbacks are in place before notifications are turned on, so the
    // first one is not lost.
    c->callback_begin = told;
    c->callback_end = told;
    c->callback_cancel = told;
    spd_set_notification_on(c, SPD_BEGIN);
    spd_set_notification_on(c, SPD_END);
    spd_set_notification_on(c, SPD_CANCEL);
    return std::make_unique<SpeechDispatcher>(c);
}

} // namespace pc::front
