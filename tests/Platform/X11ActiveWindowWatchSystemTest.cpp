#include "Platform/Desktop/X11ActiveWindowWatch.h"

#include "Platform/Input/XcbConnection.h"
#include "PrivateXServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// A window manager's part played by the test, on a connection of its own:
// it names the active window in the root window's _NET_ACTIVE_WINDOW. The
// watch hears of it through its own connection's events.
class X11ActiveWindowWatchSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_watched = XcbConnection::open(m_server.display().toStdString());
        m_manager = XcbConnection::open(m_server.display().toStdString());
        ASSERT_NE(m_watched, nullptr);
        ASSERT_NE(m_manager, nullptr);
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
    }

    xcb_connection_t* c() const { return m_manager->connection(); }

    xcb_atom_t atom(const std::string& name)
    {
        auto* reply = xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 0, std::uint16_t(name.size()), name.data()),
                                            nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return found;
    }

    /// A window with the properties its toolkit would set.
    xcb_window_t makeWindow(std::optional<std::uint32_t> pid, std::optional<std::string> applicationId,
                            std::optional<std::string> wmClass)
    {
        const xcb_window_t window = xcb_generate_id(c());
        xcb_create_window(c(), XCB_COPY_FROM_PARENT, window, m_manager->rootWindow(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &*pid);
        if (applicationId)
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atom("_GTK_APPLICATION_ID"),
                                atom("UTF8_STRING"), 8, std::uint32_t(applicationId->size()), applicationId->data());
        if (wmClass)
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                std::uint32_t(wmClass->size()), wmClass->data());
        xcb_flush(c());
        return window;
    }

    void activate(xcb_window_t window)
    {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, m_manager->rootWindow(), m_activeWindow, XCB_ATOM_WINDOW, 32,
                            1, &window);
        m_manager->roundTrip();
    }

    /// Waits until the watch has been told `count` changes in all.
    bool heard(int count)
    {
        return testsupport::waitUntil([&] {
            m_watched->dispatchPending();
            return m_changes >= count;
        }, 10s);
    }

    testsupport::PrivateXServer m_server;
    std::unique_ptr<XcbConnection> m_watched;
    std::unique_ptr<XcbConnection> m_manager;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    int m_changes = 0;
};

TEST_F(X11ActiveWindowWatchSystemTest, FollowsTheActiveWindowAndNamesItsOwner)
{
    X11ActiveWindowWatch watch(*m_watched);
    ASSERT_TRUE(watch.isAvailable());
    EXPECT_EQ(watch.activeWindow(), std::nullopt) << "no window manager has said anything yet";
    watch.setOnChange([&] { ++m_changes; });

    const xcb_window_t player =
        makeWindow(4242, std::string("org.gnome.Lollypop"), std::string("lollypop\0Lollypop\0", 18));
    activate(player);
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(watch.activeWindow(), (ActiveWindowOwner{4242, {"org.gnome.Lollypop", "Lollypop", "lollypop"}}));

    const xcb_window_t terminal = makeWindow(std::nullopt, std::nullopt, std::string("xterm\0XTerm\0", 12));
    activate(terminal);
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(watch.activeWindow(), (ActiveWindowOwner{std::nullopt, {"XTerm", "xterm"}}));

    activate(XCB_NONE);
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(watch.activeWindow(), std::nullopt);

    // A window gone by the time it is asked about names nobody.
    const xcb_window_t closed = makeWindow(1, std::nullopt, std::nullopt);
    activate(closed);
    xcb_destroy_window(c(), closed);
    m_manager->roundTrip();
    ASSERT_TRUE(heard(4));
    EXPECT_EQ(watch.activeWindow(), std::nullopt);

    // Other properties of the root change nothing; without a handler the
    // watch tells no one.
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, m_manager->rootWindow(), atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, 1, &player);
    watch.setOnChange({});
    activate(player);
    m_watched->roundTrip();
    m_watched->dispatchPending();
    EXPECT_EQ(m_changes, 4);
}

TEST(X11ActiveWindowWatch, TakesTheClassThenTheInstanceOfWMClass)
{
    struct Row {
        std::string value;
        std::vector<std::string> names;
        const char* why;
    } rows[] = {
        {std::string("navigator\0Firefox\0", 18), {"Firefox", "navigator"}, "both, class first"},
        {std::string("vlc\0vlc\0", 8), {"vlc"}, "the same name once"},
        {std::string("\0Only\0", 6), {"Only"}, "no instance"},
        {std::string("only\0", 5), {"only"}, "no class"},
        {std::string("caf\xE9\0Caf\xE9\0", 10), {"Caf\xC3\xA9", "caf\xC3\xA9"}, "Latin-1 becomes UTF-8"},
        {"", {}, "nothing"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(X11ActiveWindowWatch::namesFromWMClass(row.value), row.names) << row.why;
}

} // namespace
