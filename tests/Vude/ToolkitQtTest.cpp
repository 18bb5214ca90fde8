// The painted controls every view shares: buttons hit in their whole box
// and hovered on the hover spring, rows kept by id across refreshes, lists
// that keep every wheel, tooltips over a window that is never active.
#include "Vude/Toolkit/DeskMenu.h"
#include "Vude/Toolkit/FittedText.h"
#include "Vude/Toolkit/KeyedRowList.h"
#include "Vude/Toolkit/PlainButton.h"
#include "Vude/Toolkit/ToolTips.h"

#include "VudeUI/qt/QtTokens.h"

#include "TestSupport.h"
#include "WidgetPicture.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

class ToolkitQtTest : public ::testing::Test {
protected:
    void SetUp() override { pinFontFamilies("DejaVu Sans", "DejaVu Sans Mono"); }
    void TearDown() override { unpinFontFamilies(); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    FixedReduceMotionSetting reduceMotion{false};
    ViewEnvironment environment{scheduler, clock, &reduceMotion};
};

void enter(QWidget& widget)
{
    QEnterEvent event(QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)), widget.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(ToolkitQtTest, AButtonIsHitInItsWholeBoxAndNeverTakesTheKeyboard)
{
    PlainButton button(environment);
    button.setPreferredSize(QSize(14, 14));
    button.resize(button.sizeHint());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The corners of the box, far from a symbol drawn in its middle.
    for (const QPoint corner : {QPoint(0, 0), QPoint(13, 0), QPoint(0, 13), QPoint(13, 13)})
        QTest::mouseClick(&button, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks, 4);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(clicks, 4) << "just outside is outside";
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);

    button.setText("Settings");
    button.setHelpText("Settings");
    EXPECT_EQ(button.toolTip(), "Settings");
    EXPECT_EQ(button.accessibleDescription(), "Settings");
}

TEST_F(ToolkitQtTest, HoverMovesOnTheHoverSpringOrTheShortEaseUnderReducedMotion)
{
    PlainButton button(environment);
    button.resize(40, 20);
    std::vector<bool> told;
    QObject::connect(&button, &PlainButton::hoveringChanged, [&](bool hovering) { told.push_back(hovering); });

    enter(button);
    EXPECT_TRUE(button.isHovering());
    EXPECT_EQ(button.hoverProgress(), 0) << "moves from where it was";
    scheduler.advance(100ms);
    const double midway = button.hoverProgress();
    EXPECT_GT(midway, 0.2);
    EXPECT_LT(midway, 1);
    scheduler.advance(1s);
    EXPECT_NEAR(button.hoverProgress(), 1, 1e-3);
    leave(button);
    scheduler.advance(1s);
    EXPECT_NEAR(button.hoverProgress(), 0, 1e-3);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // Reduced motion: the 0.2 s ease, done once it has run (frames come
    // every 1/60 s).
    reduceMotion.setReduceMotion(true);
    enter(button);
    scheduler.advance(100ms);
    EXPECT_GT(button.hoverProgress(), 0.2);
    EXPECT_LT(button.hoverProgress(), 0.8);
    scheduler.advance(120ms);
    EXPECT_DOUBLE_EQ(button.hoverProgress(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no frames once at rest";
}

/// A row that remembers being made and hovered, to see it survive.
class Row final : public QWidget {
public:
    explicit Row(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }
    std::string text;
    bool hovered = false;
};

struct Item {
    int id;
    std::string text;
};

TEST_F(ToolkitQtTest, RowsAreKeptByIdAcrossRefreshes)
{
    KeyedRowList<int, Row> list;
    list.resize(200, 300);
    int made = 0;
    const auto show = [&](const std::vector<Item>& items) {
        list.setItems(
            items, [](const Item& item) { return item.id; },
            [&](const Item&, QWidget* parent) {
                ++made;
                return new Row(parent);
            },
            [](Row& row, const Item& item) { row.text = item.text; });
        list.widget()->adjustSize();
        QApplication::sendPostedEvents();
    };
    show({{1, "a"}, {2, "b"}, {3, "c"}});
    EXPECT_EQ(made, 3);
    QPointer<Row> first = list.row(1);
    QPointer<Row> second = list.row(2);
    second->hovered = true;

    // Reordered, one gone, one new, one changed: the kept rows are the same
    // widgets, told their new values, laid out in the new order.
    show({{4, "d"}, {2, "B"}, {1, "a"}, {2, "duplicate"}});
    EXPECT_EQ(made, 4);
    EXPECT_EQ(list.keys(), (std::vector<int>{4, 2, 1})) << "a repeated id shows once";
    EXPECT_EQ(list.row(2), second.data());
    EXPECT_TRUE(second->hovered) << "its state survived";
    EXPECT_EQ(second->text, "B");
    EXPECT_EQ(list.row(1), first.data());
    const std::vector<Row*> rows = list.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[0]->y(), rows[1]->y());
    EXPECT_LT(rows[1]->y(), rows[2]->y());

    // The row that left is hidden at once and gone once the loop turns.
    EXPECT_EQ(list.row(3), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    show({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(ToolkitQtTest, ASharedListIsShownAsItIsAndARepeatedIdTakesItsFirstItem)
{
    const struct {
        const char* why;
        std::vector<Item> items;
        std::vector<int> keys;
        std::vector<std::string> texts;
    } rows[] = {
        {"no repeat", {{1, "a"}, {2, "b"}, {3, "c"}}, {1, 2, 3}, {"a", "b", "c"}},
        {"a repeat moves the items after it up", {{1, "a"}, {1, "again"}, {2, "b"}, {3, "c"}}, {1, 2, 3},
         {"a", "b", "c"}},
        {"repeats of several, interleaved", {{1, "a"}, {2, "b"}, {1, "x"}, {2, "y"}, {3, "c"}, {3, "z"}}, {1, 2, 3},
         {"a", "b", "c"}},
        {"the same id only", {{7, "a"}, {7, "b"}}, {7}, {"a"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        KeyedRowList<int, Row> list;
        list.resize(200, 300);
        list.show();
        const auto shared = std::make_shared<const std::vector<Item>>(row.items);
        bool copied = false;
        list.setItems(
            shared, [](const Item& item) { return item.id; }, [](const Item&, QWidget* parent) { return new Row(parent); },
            [&](Row& row, const Item& item) {
                // Handed out of the caller's own list, not a copy of it.
                copied = copied || &item < shared->data() || &item >= shared->data() + shared->size();
                row.text = item.text;
            });
        QApplication::sendPostedEvents();
        EXPECT_EQ(list.keys(), row.keys);
        std::vector<std::string> texts;
        for (const Row* shown : list.rows())
            texts.push_back(shown->text);
        EXPECT_EQ(texts, row.texts);
        EXPECT_FALSE(copied);
    }
}

TEST_F(ToolkitQtTest, AListOfThousandsMakesRowsOnlyForWhatIsInView)
{
    KeyedRowList<int, Row> list;
    list.setSpacing(2);
    list.resize(200, 100);
    list.show();
    std::vector<Item> items;
    for (int i = 0; i < 20000; ++i)
        items.push_back({i, std::to_string(i)});
    int made = 0;
    const auto show = [&](const std::vector<Item>& shown) {
        list.setItems(
            shown, [](const Item& item) { return item.id; },
            [&](const Item&, QWidget* parent) {
                ++made;
                return new Row(parent);
            },
            [](Row& row, const Item& item) { row.text = item.text; });
        QApplication::sendPostedEvents();
    };
    show(items);
    const int inView = 100 / 22 + 1;
    const auto bounded = [&] { return int(list.rows().size()) <= inView + 2 * KeyedRowList<int, Row>::overscan + 1; };
    EXPECT_TRUE(bounded()) << list.rows().size() << " rows";
    EXPECT_EQ(list.keys().size(), 20000u) << "every item is in the list";
    EXPECT_EQ(list.widget()->height(), 20000 * 22 - 2) << "as tall as every row would be";

    // Scrolled to the end: the last rows are there, at their places.
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::sendPostedEvents();
    EXPECT_TRUE(bounded());
    Row* last = list.row(19999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "19999");
    EXPECT_EQ(last->geometry(), QRect(0, 19999 * 22, list.viewport()->width(), 20));
    EXPECT_EQ(list.row(0), nullptr) << "far out of view";

    // A refresh with one more at the top keeps the rows in view.
    QPointer<Row> kept = list.row(19998);
    items.insert(items.begin(), Item{-1, "new"});
    const int madeBefore = made;
    show(items);
    EXPECT_EQ(list.row(19998), kept.data());
    EXPECT_LE(made - madeBefore, 2) << "only what came into view";
    EXPECT_LE(made, 3 * (inView + 2 * KeyedRowList<int, Row>::overscan + 1));
}

/// Counts the wheel events that reach it, as the hosting view would.
class WheelCatcher final : public QWidget {
public:
    int caught = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++caught;
        event->accept();
    }
};

bool wheel(QWidget& target, int angle)
{
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QWheelEvent event(at, target.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

TEST_F(ToolkitQtTest, AListKeepsEveryWheelAtEitherEndOfItsRange)
{
    KeyedRowList<int, Row> list;
    list.resize(200, 100);
    std::vector<Item> items;
    for (int i = 0; i < 20; ++i)
        items.push_back({i, std::to_string(i)});
    list.setItems(
        items, [](const Item& item) { return item.id; }, [](const Item&, QWidget* parent) { return new Row(parent); },
        [](Row&, const Item&) {});
    list.show();
    QApplication::sendPostedEvents();
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // A plain scroll area lets a wheel it cannot use go on to its parent.
    QScrollArea plain;
    plain.setWidget(new QWidget);
    EXPECT_FALSE(wheel(*plain.viewport(), -120)) << "Qt's own";

    bar->setValue(bar->maximum());
    EXPECT_TRUE(wheel(*list.viewport(), -120)) << "at the end, further down";
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(wheel(*list.viewport(), 120));
    EXPECT_LT(bar->value(), bar->maximum()) << "and it still scrolls";
    bar->setValue(0);
    EXPECT_TRUE(wheel(*list.viewport(), 120)) << "at the start, further up";
}

/// A list of buttons 20 points high, one per id, in a window of its own.
struct HoverList {
    explicit HoverList(const ViewEnvironment& environment) : environment(environment)
    {
        window.setGeometry(100, 100, 200, 100);
        list = new KeyedRowList<int, PlainButton>(&window);
        list->setGeometry(window.rect());
    }
    void show(const std::vector<int>& ids)
    {
        list->setItems(
            ids, [](int id) { return id; },
            [this](int, QWidget* parent) {
                auto* row = new PlainButton(environment, parent);
                row->setPreferredSize(QSize(0, 20));
                row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                return row;
            },
            [](PlainButton&, int) {});
    }
    /// The ids of the rows that believe they are hovered.
    std::vector<int> hovered() const
    {
        std::vector<int> ids;
        for (int id : list->keys())
            if (list->row(id)->isHovering())
                ids.push_back(id);
        return ids;
    }

    const ViewEnvironment& environment;
    QWidget window;
    KeyedRowList<int, PlainButton>* list = nullptr;
};

void settle()
{
    testsupport::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testsupport::processEvents();
}

// Qt tells a widget about the pointer only when the pointer moves: rows that
// move under a still pointer are judged again from where the pointer is.
TEST_F(ToolkitQtTest, HoverFollowsThePointerWhenRowsMoveUnderIt)
{
    HoverList rows(environment);
    rows.show({1, 2, 3, 4, 5, 6, 7, 8});
    rows.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.window));
    // Over the second row (20 to 40 points down).
    QCursor::setPos(rows.window.mapToGlobal(QPoint(50, 30)));
    settle();
    ASSERT_EQ(rows.hovered(), std::vector<int>{2}) << "Qt's own enter";

    struct Step {
        const char* why;
        std::function<void()> change;
        std::vector<int> hovered;
    };
    const Step steps[] = {
        {"the row above goes: the next moves under the pointer", [&] { rows.show({2, 3, 4, 5, 6, 7, 8}); }, {3}},
        {"a row comes above: the one before moves back", [&] { rows.show({9, 2, 3, 4, 5, 6, 7, 8}); }, {2}},
        {"the rows are reordered", [&] { rows.show({9, 7, 3, 4, 5, 6, 2, 8}); }, {7}},
        {"a scroll moves them", [&] { rows.list->verticalScrollBar()->setValue(20); }, {3}},
        {"the hovered row goes", [&] { rows.show({9, 7, 4, 5, 6, 2, 8}); }, {4}},
        {"the list gets shorter than the pointer's place", [&] { rows.show({9}); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.change();
        settle();
        EXPECT_EQ(rows.hovered(), step.hovered);
    }
}

TEST(DeskMenuLook, RowsReadInTheDeskColoursAndDestructiveOnesInItsOwn)
{
    using DeskMenu::Role;
    struct Row {
        const char* why;
        Role role;
        bool selected;
        bool enabled;
        DeskMenu::ItemLook look;
    };
    const Row rows[] = {
        {"at rest", Role::normal, false, true, {Vude::Stone::x100, std::nullopt}},
        {"selected: a lighter row", Role::normal, true, true, {Vude::Stone::x100, Vude::Ink::x700}},
        {"destructive at rest", Role::destructive, false, true, {Vude::Semantic::oxblood, std::nullopt}},
        {"destructive selected: on its colour", Role::destructive, true, true,
         {Vude::Stone::x100, Vude::Semantic::oxblood}},
        {"disabled, however selected", Role::destructive, true, false, {Vude::Stone::x400, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(DeskMenu::itemLook(row.role, row.selected, row.enabled), row.look);
    }
}

/// How far `colour` is from `token`, the largest of the three channels.
int distance(const QColor& colour, const Vude::Color& token)
{
    const QColor wanted = toQColor(token);
    return std::max({std::abs(colour.red() - wanted.red()), std::abs(colour.green() - wanted.green()),
                     std::abs(colour.blue() - wanted.blue())});
}

/// Whether some pixel of `area` in `image` is within 12 of `token`.
bool shows(const QImage& image, const QRect& area, const Vude::Color& token)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixelColor(x, y), token) <= 12)
                return true;
    return false;
}

TEST_F(ToolkitQtTest, AMenuIsDrawnInTheDesksLookWithItsDestructiveItemInItsColour)
{
    const auto menu = DeskMenu::make();
    DeskMenu::addItem(*menu, "Open", [] {});
    DeskMenu::addItem(*menu, "Show in Files", [] {});
    menu->addSeparator();
    QAction* remove = DeskMenu::addItem(*menu, "Remove", [] {}, DeskMenu::Role::destructive);
    EXPECT_EQ(DeskMenu::role(*remove), DeskMenu::Role::destructive);
    EXPECT_EQ(DeskMenu::role(*menu->actions().front()), DeskMenu::Role::normal);
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));

    const QRect first = menu->actionGeometry(menu->actions().front());
    const QRect last = menu->actionGeometry(remove);
    const QImage rest = menu->grab().toImage();
    EXPECT_LE(distance(rest.pixelColor(menu->width() / 2, 2), Vude::Ink::x850), 2) << "a dark panel";
    EXPECT_TRUE(shows(rest, first, Vude::Stone::x100)) << "light text";
    EXPECT_TRUE(shows(rest, last, Vude::Semantic::oxblood)) << "the destructive colour";
    EXPECT_FALSE(shows(rest, last, Vude::Stone::x100));
    testsupport::saveScreenshot(rest, "desk-menu");

    menu->setActiveAction(remove);
    const QImage chosen = menu->grab().toImage();
    EXPECT_LE(distance(chosen.pixelColor(last.left() + 4, last.center().y()), Vude::Semantic::oxblood), 2);
    EXPECT_TRUE(shows(chosen, last, Vude::Stone::x100)) << "light text on it";
    testsupport::saveScreenshot(chosen, "desk-menu-destructive-selected");
    menu->hide();
}

/// Tooltips that wake at once, so the test waits for no real delay.
class InstantToolTips final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

TEST_F(ToolkitQtTest, TooltipsShowOverAWindowThatIsNotActive)
{
    InstantToolTips style;
    QWidget panel;
    panel.setGeometry(0, 0, 200, 60);
    auto* button = new PlainButton(environment, &panel);
    button->setGeometry(10, 10, 20, 20);
    button->setStyle(&style);
    button->setHelpText("Settings");
    panel.show();
    // Another window has the focus, as another application would.
    QWidget other;
    other.setGeometry(300, 300, 50, 50);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(panel.isActiveWindow());

    // Whether a tip shows within `limit`: a short one to see that none comes,
    // a generous one to wait for one that does.
    const auto hover = [&](std::chrono::milliseconds limit) {
        QToolTip::hideText();
        testsupport::processEvents();
        QTest::mouseMove(button, QPoint(5, 5));
        QTest::mouseMove(button, QPoint(6, 6));
        return testsupport::waitUntil([] { return QToolTip::isVisible(); }, limit);
    };
    EXPECT_FALSE(hover(300ms)) << "Qt's rule: nothing over an inactive window";
    showToolTipsWhileInactive(*button);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_AlwaysShowToolTips));
    EXPECT_TRUE(hover(30s));
    EXPECT_EQ(QToolTip::text(), "Settings");
    QToolTip::hideText();
    button->setStyle(nullptr);
}

TEST_F(ToolkitQtTest, AFittedLabelShrinksThenElidesAndKeepsItsWholeTextForAccessibility)
{
    FittedLabel label(Vude::Type_::mediaTitle, 0.8);
    label.setText("Harbour Lights and the Long Way Home");
    label.resize(label.sizeHint());
    EXPECT_EQ(label.fitted().size, 14);
    EXPECT_FALSE(label.fitted().elided);

    label.resize(label.sizeHint().width() * 9 / 10, label.height());
    EXPECT_LT(label.fitted().size, 14);
    EXPECT_GE(label.fitted().size, 14 * 0.8);
    EXPECT_FALSE(label.fitted().elided);

    label.resize(label.sizeHint().width() / 2, label.height());
    EXPECT_EQ(label.fitted().size, 14 * 0.8);
    EXPECT_TRUE(label.fitted().elided);
    EXPECT_TRUE(label.fitted().text.endsWith(QChar(0x2026)));
    EXPECT_EQ(label.accessibleName(), "Harbour Lights and the Long Way Home");
}

} // namespace
