// The end of a compilation: the whole story checked, the warnings told in
// script order, what the compilation kept released.
#include "compiler/check.h"
#include "compiler/warnings.h"

void CheckStory(COMPILE_t *c) {
    c->u8script = !c->utf8 && !c->u8bad && c->u8follow == 0 && c->u8line > 0;
    if (c->nomemory) return;
    CheckRecords(c);
    CheckLogoFiles(c);
    if (c->u8script)
        Warn(c, W_ENCODING, c->u8line, c->u8column,
             "the script is UTF-8 but was read as Johab (the player shows its bytes as "
             "Johab, other characters than these; compile it without --johab, or with --utf8)");
}

long CompileFinish(COMPILE_t *c) {
    if (c->msg != NULL) CheckStory(c);
    long n = TellWarnings(c);
    ReleaseRecords(c);
    return n;
}
