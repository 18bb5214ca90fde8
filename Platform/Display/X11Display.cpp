#include "Platform/Display/X11Display.h"

#include <xcb/xcb.h>

namespace X11Display {

void Disconnect::operator()(xcb_connection_t* connection) const
{
    xcb_disconnect(connection);
}

Connection open(const std::string& display)
{
    if (display.empty())
        return nullptr;
    Connection connection(xcb_connect(display.c_str(), nullptr));
    // xcb_connect never returns null; a failed connection is an error object
    // that still has to be released.
    if (xcb_connection_has_error(connection.get()) != 0)
        return nullptr;
    return connection;
}

} // namespace X11Display
