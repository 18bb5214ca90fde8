#include "Platform/Desktop/FocusStateSource.h"

#include <gtest/gtest.h>

namespace {

// Whether GNOME's settings are installed is asked on GNOME alone: asking
// loads GIO, which another desktop would then carry for nothing.
TEST(FocusStateSourceTest, GnomeWithItsSettingsUsesThemEveryOtherDesktopAsksTheNotificationServer)
{
    struct Row {
        const char* desktop;
        bool installed;
        FocusSourceKind expected;
        bool asked;
    } rows[] = {
        {"GNOME", true, FocusSourceKind::gnomeSettings, true},
        {"ubuntu:GNOME", true, FocusSourceKind::gnomeSettings, true},
        {"GNOME-Classic:GNOME", true, FocusSourceKind::gnomeSettings, true},
        {"GNOME", false, FocusSourceKind::notificationServer, true},
        {"KDE", true, FocusSourceKind::notificationServer, false},
        {"GNOME-Flashback", true, FocusSourceKind::notificationServer, false},
        {"XFCE:gnome", true, FocusSourceKind::notificationServer, false},
        {"", true, FocusSourceKind::notificationServer, false},
        {":::", true, FocusSourceKind::notificationServer, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.desktop);
        int asked = 0;
        EXPECT_EQ(chooseFocusSource(row.desktop,
                                    [&] {
                                        ++asked;
                                        return row.installed;
                                    }),
                  row.expected);
        EXPECT_EQ(asked, row.asked ? 1 : 0);
    }
}

} // namespace
