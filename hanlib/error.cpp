// Fatal errors: the message reaches standard error in text mode, then the
// program ends.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hanlib/hanlib.h"
#include "pc/dos.h"

static const char *_errmessage = nullptr;

// One DOS write of the whole message to standard error.
static void _writeerr(void) {
    if (_errmessage) dos_write(2, _errmessage, (unsigned)strlen(_errmessage));
}

void puterr(const char *message, int16_t code) {
    _errmessage = message;
    // In graphics mode the message would be lost: closehan prints it at exit,
    // once the text mode is back.
    if (_isgraphmode)
        _hookputerr = _writeerr;
    else
        _writeerr();
    exit(code);
}

void printerr(int16_t code, const char *format, ...) {
    // Static: the message is printed at exit, after this frame is gone.
    static char buffer[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    puterr(buffer, code);
}

void PutSelectError(void) {
    puterr("\r\nFatal error: Switch not selected!\r\n", 1);
}

void PutLinkError(void) {
    puterr("\r\nFatal error: Device not linked!\r\n", 1);
}
