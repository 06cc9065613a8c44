// Reading aloud on the desktop through speech-dispatcher, the service screen
// readers use; its espeak-ng module has a Korean voice.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "front/text/narrator.h"

namespace pc::front {

// A connection to speech-dispatcher (SPEECHD_ADDRESS or its default socket,
// started on demand as its clients do), speaking Korean. Null, with the reason
// in `error`, when there is no service. `speaking` is told from the service's
// own thread as speech starts and stops.
std::unique_ptr<Speaker> open_speechd(std::function<void(bool speaking)> speaking,
                                      std::string &error);

} // namespace pc::front
