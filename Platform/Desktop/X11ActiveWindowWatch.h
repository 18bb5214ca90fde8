#pragma once
// The active window on X11: the window the window manager names in the root
// window's _NET_ACTIVE_WINDOW, watched through property-change events on the
// root (never polled), and described by its _NET_WM_PID, _GTK_APPLICATION_ID
// and WM_CLASS. The window's own properties are read only when asked, once
// per change.

#include "Platform/Desktop/ActiveWindowWatch.h"

#include <xcb/xcb.h>

#include <string_view>

class XcbConnection;

class X11ActiveWindowWatch final : public ActiveWindowWatch {
public:
    /// Watches through `connection`, which must outlive this object.
    explicit X11ActiveWindowWatch(XcbConnection& connection);
    ~X11ActiveWindowWatch() override;

    X11ActiveWindowWatch(const X11ActiveWindowWatch&) = delete;
    X11ActiveWindowWatch& operator=(const X11ActiveWindowWatch&) = delete;

    bool isAvailable() const override;
    std::optional<ActiveWindowOwner> activeWindow() override;
    void setOnChange(std::function<void()> handler) override;

    /// The class and the instance of a WM_CLASS value ("instance\0class\0",
    /// Latin-1) as UTF-8, class first, empty ones left out.
    static std::vector<std::string> namesFromWMClass(std::string_view value);

private:
    void watchRoot();
    std::optional<ActiveWindowOwner> readActiveWindow();

    XcbConnection& m_connection;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_atom_t m_applicationIdAtom = XCB_ATOM_NONE;
    xcb_atom_t m_utf8Atom = XCB_ATOM_NONE;
    int m_handlerToken = 0;
    bool m_watching = false;
    std::function<void()> m_onChange;
    /// What the last read found, until the next change.
    std::optional<std::optional<ActiveWindowOwner>> m_known;
};
