#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

// What tests that play a window manager or a panel on an X server write on
// windows: atoms by name and 32-bit properties.

inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

inline void SetProperty32(xcb_connection_t* c, xcb_window_t window, const char* property, xcb_atom_t type,
                          const std::vector<uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, InternAtom(c, property), type, 32,
                        uint32_t(values.size()), values.data());
}
