#pragma once
// Reaching the X server before Qt does: Qt ends the process with an abort when
// it cannot open the display, so the app asks first and can say why.

#include <memory>
#include <string>

struct xcb_connection_t;

namespace X11Display {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const;
};
/// A connection to the X server, closed when it goes.
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

/// A connection to the X server that `display` names (the DISPLAY syntax,
/// ":0"); none when there is none to reach. Hold it until Qt has its own: an
/// X server whose last client leaves resets, and may refuse a connection
/// meanwhile.
Connection open(const std::string& display);

} // namespace X11Display
