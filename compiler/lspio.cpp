// Framing of the language server's messages: header lines ended by CR LF, a
// blank line, then exactly Content-Length bytes of body.
#include "compiler/lspio.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Bodies larger than this are refused rather than allocated: no script comes near it.
static const long MESSAGE_MAX = 64L * 1024 * 1024;

// One header line without its CR LF; 0 at the end of the input.
static int HeaderLine(FILE *in, std::string &line) {
    line.clear();
    int ch;
    while ((ch = getc(in)) != EOF) {
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return 1;
        }
        line += (char)ch;
        if (line.size() > 1024) return -1;
    }
    return line.empty() ? 0 : -1;
}

int ReadMessage(FILE *in, std::string &body) {
    std::string line;
    long length = -1;
    int any = 0;
    for (;;) {
        int got = HeaderLine(in, line);
        if (got == 0) return any ? -1 : 0;
        if (got < 0) return -1;
        any = 1;
        if (line.empty()) break;
        static const char FIELD[] = "Content-Length:";
        if (strncasecmp(line.c_str(), FIELD, sizeof FIELD - 1) == 0) {
            char *end;
            length = strtol(line.c_str() + sizeof FIELD - 1, &end, 10);
            if (*end != '\0' || length < 0 || length > MESSAGE_MAX) return -1;
        }
    }
    if (length < 0) return -1;
    body.assign((size_t)length, '\0');
    if (length > 0 && fread(&body[0], 1, (size_t)length, in) != (size_t)length) return -1;
    return 1;
}

int WriteMessage(FILE *out, const std::string &body) {
    if (fprintf(out, "Content-Length: %zu\r\n\r\n", body.size()) < 0) return -1;
    if (fwrite(body.data(), 1, body.size(), out) != body.size()) return -1;
    return fflush(out) == 0 ? 1 : -1;
}
