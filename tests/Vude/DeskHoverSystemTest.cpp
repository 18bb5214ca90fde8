// Hover on a real X server. Qt hears of the pointer only when it moves, and
// a menu's grab hides the pointer's crossings from it: after a chip left the
// tray, a menu closed or a wheel scrolled the row, the chip under the still
// pointer must be the one that looks hovered, and no other.
#include "Platform/Input/XcbConnection.h"

#include "NotchXHelperProcess.h"
#include "PrivateXServer.h"
#include "TestSupport.h"
#include "XTestPointer.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kEscapeKeycode = 9;
constexpr int kWheelDown = 5;

class DeskHoverSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(m_tray.start(m_server, {"hover"}));
        const QStringList ready = m_tray.waitFor("ready").split(' ');
        ASSERT_EQ(ready.size(), 5) << "the tray did not come up";
        m_first = QPoint(ready[1].toInt(), ready[2].toInt());
        m_second = QPoint(ready[3].toInt(), ready[4].toInt());
        m_x = XcbConnection::open(m_server.display().toStdString());
        ASSERT_TRUE(m_x);
        m_pointer = std::make_unique<testsupport::XTestPointer>(*m_x);
    }

    /// What the tray says is hovered once it says `expected`, or its last
    /// answer when it does not within a generous time.
    std::string hoveredBecomes(const std::string& expected)
    {
        std::string last;
        testsupport::waitUntil(
            [&] {
                m_tray.send("hovered");
                last = m_tray.waitFor("hovered").toStdString();
                return last == expected;
            },
            5s);
        return last;
    }

    bool menuShown(bool shown)
    {
        const std::string expected = shown ? "menu shown yes" : "menu shown no";
        return testsupport::waitUntil(
            [&] {
                m_tray.send("menu shown");
                return m_tray.waitFor("menu shown").toStdString() == expected;
            },
            5s);
    }

    void wheelDown()
    {
        m_pointer->press(kWheelDown);
        m_pointer->release(kWheelDown);
    }

    testsupport::PrivateXServer m_server;
    testsupport::NotchXHelperProcess m_tray;
    std::unique_ptr<XcbConnection> m_x;
    std::unique_ptr<testsupport::XTestPointer> m_pointer;
    QPoint m_first;
    QPoint m_second;
};

TEST_F(DeskHoverSystemTest, WhenAChipLeavesTheOneThatTakesItsPlaceIsHovered)
{
    m_pointer->moveTo(m_first.x(), m_first.y());
    ASSERT_EQ(hoveredBecomes("hovered file 0.pdf"), "hovered file 0.pdf");
    m_tray.send("remove first");
    ASSERT_EQ(m_tray.waitFor("removed").toStdString(), "removed");
    EXPECT_EQ(hoveredBecomes("hovered file 1.pdf"), "hovered file 1.pdf");
}

TEST_F(DeskHoverSystemTest, WhenAMenuClosesOnlyTheChipUnderThePointerIsHovered)
{
    struct Row {
        const char* why;
        QPoint to;
        const char* hovered;
    };
    const Row rows[] = {
        {"off the tray while the menu was open", QPoint(m_first.x(), 400), "hovered none"},
        {"onto the next chip", m_second, "hovered file 1.pdf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        m_pointer->moveTo(m_first.x(), m_first.y());
        ASSERT_EQ(hoveredBecomes("hovered file 0.pdf"), "hovered file 0.pdf");
        m_pointer->press(3);
        m_pointer->release(3);
        ASSERT_TRUE(menuShown(true));
        m_pointer->moveTo(row.to.x(), row.to.y());
        m_pointer->key(kEscapeKeycode, true);
        m_pointer->key(kEscapeKeycode, false);
        ASSERT_TRUE(menuShown(false));
        EXPECT_EQ(hoveredBecomes(row.hovered), row.hovered);
    }
}

TEST_F(DeskHoverSystemTest, AWheelThatScrollsTheRowMovesTheHoverWithIt)
{
    m_pointer->moveTo(m_second.x(), m_second.y());
    ASSERT_EQ(hoveredBecomes("hovered file 1.pdf"), "hovered file 1.pdf");
    // Two notches of 48 points: the next chip (98 points on) is under it.
    wheelDown();
    wheelDown();
    EXPECT_EQ(hoveredBecomes("hovered file 2.pdf"), "hovered file 2.pdf");
}

} // namespace
