// How many items the tray keeps for each stored "Keep at most" value.
#include "Vude/Shell/TrayCapacity.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TrayCapacityTest, KeepsWholeItemsWithinTheSettingsRange)
{
    const struct {
        double stored;
        std::int64_t kept;
        const char* why;
    } rows[] = {
        {50, 50, "the default"},
        {5, 5, "the lowest the pane offers"},
        {200, 200, "the highest"},
        {37.5, 37, "a stored count is a number: whole items only"},
        {-3, 5, "by hand below the range: never a tray that keeps nothing"},
        {0, 5, "nor none"},
        {1e12, 200, "by hand above it"},
        {std::numeric_limits<double>::infinity(), 200, "infinite"},
        {std::numeric_limits<double>::quiet_NaN(), 50, "no number at all: the default"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(TrayCapacity::fromSetting(row.stored), row.kept);
    }
}

} // namespace
