#include "Platform/Desktop/X11ActiveWindowWatch.h"

#include "Platform/Input/XcbConnection.h"
#include "Platform/Input/XcbSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

// Application ids and window classes are short; anything longer is cut.
constexpr std::uint32_t kMaxNameUnits = 256;

std::string_view propertyText(const xcb_get_property_reply_t& reply)
{
    return {static_cast<const char*>(xcb_get_property_value(&reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(&reply))};
}

} // namespace

X11ActiveWindowWatch::X11ActiveWindowWatch(XcbConnection& connection) : m_connection(connection)
{
    xcb_connection_t* c = m_connection.connection();
    if (xcb_connection_has_error(c))
        return;
    m_activeWindowAtom = internAtom(c, "_NET_ACTIVE_WINDOW");
    m_pidAtom = internAtom(c, "_NET_WM_PID");
    m_applicationIdAtom = internAtom(c, "_GTK_APPLICATION_ID");
    m_utf8Atom = internAtom(c, "UTF8_STRING");
}

X11ActiveWindowWatch::~X11ActiveWindowWatch()
{
    if (m_handlerToken)
        m_connection.removeEventHandler(m_handlerToken);
}

bool X11ActiveWindowWatch::isAvailable() const
{
    return !xcb_connection_has_error(m_connection.connection()) && m_activeWindowAtom != XCB_ATOM_NONE;
}

void X11ActiveWindowWatch::setOnChange(std::function<void()> handler)
{
    m_onChange = std::move(handler);
    if (m_onChange)
        watchRoot();
}

void X11ActiveWindowWatch::watchRoot()
{
    if (m_watching || !isAvailable())
        return;
    m_watching = true;
    xcb_connection_t* c = m_connection.connection();
    const xcb_window_t root = m_connection.rootWindow();
    // Added to what this connection already selects on the root, which
    // another watch may rely on.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    m_connection.flush();
    m_handlerToken = m_connection.addEventHandler([this, root](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return;
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (change.window != root || change.atom != m_activeWindowAtom)
            return;
        m_known.reset();
        if (m_onChange)
            m_onChange();
    });
}

std::optional<ActiveWindowOwner> X11ActiveWindowWatch::activeWindow()
{
    // Without the root watched, nothing says when a kept answer went stale.
    if (m_watching && m_known)
        return *m_known;
    auto owner = readActiveWindow();
    if (m_watching)
        m_known = owner;
    return owner;
}

std::optional<ActiveWindowOwner> X11ActiveWindowWatch::readActiveWindow()
{
    if (!isAvailable())
        return std::nullopt;
    xcb_connection_t* c = m_connection.connection();
    const xcb_window_t window = activeWindowOf(c, m_connection.rootWindow(), m_activeWindowAtom);
    if (window == XCB_NONE)
        return std::nullopt;

    // Asked together, answered in one round trip.
    const auto pidCookie = xcb_get_property(c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const auto idCookie = xcb_get_property(c, 0, window, m_applicationIdAtom, m_utf8Atom, 0, kMaxNameUnits);
    const auto classCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxNameUnits);
    // An error comes back here, not as an event: a window that is gone by
    // now fails all three.
    bool gone = false;
    const auto reply = [&](xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_property_reply_t> answer(xcb_get_property_reply(c, cookie, &error));
        if (error) {
            gone = true;
            std::free(error);
        }
        return answer;
    };
    const auto pid = reply(pidCookie);
    const auto id = reply(idCookie);
    const auto wmClass = reply(classCookie);
    if (gone)
        return std::nullopt;

    ActiveWindowOwner owner;
    if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
        if (value > 0)
            owner.processIdentifier = value;
    }
    if (id && id->type == m_utf8Atom && id->format == 8) {
        std::string_view text = propertyText(*id);
        text = text.substr(0, text.find('\0'));
        if (!text.empty())
            owner.applicationIds.emplace_back(text);
    }
    if (wmClass && wmClass->type == XCB_ATOM_STRING && wmClass->format == 8)
        for (std::string& name : namesFromWMClass(propertyText(*wmClass)))
            owner.applicationIds.push_back(std::move(name));
    return owner;
}

std::vector<std::string> X11ActiveWindowWatch::namesFromWMClass(std::string_view value)
{
    const auto firstEnd = value.find('\0');
    const std::string_view instance = value.substr(0, firstEnd);
    std::string_view className;
    if (firstEnd != std::string_view::npos) {
        className = value.substr(firstEnd + 1);
        className = className.substr(0, className.find('\0'));
    }
    std::vector<std::string> names;
    if (!className.empty())
        names.push_back(utf8FromLatin1(className));
    if (!instance.empty() && instance != className)
        names.push_back(utf8FromLatin1(instance));
    return names;
}
