// The language server's messages on the wire: JSON-RPC bodies, each after a
// Content-Length header and a blank line, as editors send and expect them.
#pragma once

#include <cstdio>
#include <string>

// Reads the next message's body into `body`. 1, 0 at the end of the input,
// -1 when the header is not one (the message cannot be found, nor any after it).
int ReadMessage(FILE *in, std::string &body);

// Writes `body` as one message and flushes it. 1, or -1 when it cannot be written.
int WriteMessage(FILE *out, const std::string &body);
