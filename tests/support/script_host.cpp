/*
 * Records the planes at each prompt before answering it, so that a prompt with no scripted key
 * also leaves its screen in seen.
 */
#include "tests/support/script_host.h"

#include <gtest/gtest.h>

#include "pc/vga.h"

Planes screen_now() {
    Planes p(static_cast<size_t>(4) * kPlaneBytes);
    for (unsigned plane = 0; plane < 4; plane++)
        for (unsigned off = 0; off < kPlaneBytes; off++)
            p[plane * kPlaneBytes + off] = pc::vga::plane_byte(plane, off);
    return p;
}

void ScriptHost::prompt() {
    seen.push_back(screen_now());
    if (given < keys.size()) {
        // One key is pushed per prompt, and given then points at the next.
        pc::push_key(keys[given++]);
        return;
    }
    ADD_FAILURE() << "a prompt with no key left to give (prompt " << seen.size() << ")";
    pc::push_key(kEsc);
}

void ScriptHost::retrace() {
    retraces++;
    if (on_retrace) on_retrace();
}
