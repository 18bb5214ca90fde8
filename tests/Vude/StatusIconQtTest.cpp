// The status item's icon reads on the panels people have: light ones as
// well as dark ones.
#include "Vude/App/StatusIcon.h"

#include "WidgetPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double luminance(const QColor& colour)
{
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
}

/// `icon` laid on a panel of `panel`, as the tray would show it.
QImage onPanel(const QImage& icon, const QColor& panel)
{
    QImage shown(icon.size(), QImage::Format_ARGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, icon);
    return shown;
}

/// Pixels that stand out from the panel by at least half the scale.
int standingOut(const QImage& shown, const QColor& panel)
{
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (std::abs(luminance(shown.pixelColor(x, y)) - luminance(panel)) >= 0.5)
                ++count;
    return count;
}

TEST(StatusIconQtTest, TheIconStandsOutOnLightAndDarkPanels)
{
    const struct {
        const char* why;
        QColor panel;
    } panels[] = {
        {"a light panel (#DCDAD5)", QColor(0xDC, 0xDA, 0xD5)},
        {"white", Qt::white},
        {"a dark grey panel", QColor(0x2E, 0x34, 0x36)},
        {"black", Qt::black},
    };
    for (const int side : {16, 22, 64}) {
        const QImage icon = StatusIcon::image(side);
        ASSERT_EQ(icon.size(), QSize(side, side));
        for (const auto& row : panels) {
            SCOPED_TRACE(std::string(row.why) + " at " + std::to_string(side) + " px");
            // A tenth of the square at least: the symbol, not a few stray pixels.
            EXPECT_GE(standingOut(onPanel(icon, row.panel), row.panel), side * side / 10);
        }
    }
    EXPECT_EQ(StatusIcon::icon().availableSizes().size(), 6);
    testsupport::saveScreenshot(onPanel(StatusIcon::image(64), QColor(0xDC, 0xDA, 0xD5)), "status-icon-light-panel");
    testsupport::saveScreenshot(onPanel(StatusIcon::image(64), Qt::black), "status-icon-dark-panel");
}

} // namespace
