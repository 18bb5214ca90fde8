#pragma once
// Which application's window is active, told as it changes: the process
// that owns the window and the names the desktop knows its application by.
// What the now-playing item compares with the playing player, to stay out
// of the way while the player itself is in front.
//
// Main thread only; the change handler runs there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The application an active window belongs to.
struct ActiveWindowOwner {
    /// The process that drew the window, as the window says.
    std::optional<std::int64_t> processIdentifier;
    /// The names of its application, most telling first: its application
    /// id ("org.gnome.Lollypop"), then its window class and instance
    /// ("Lollypop", "lollypop"). Empty ones are left out.
    std::vector<std::string> applicationIds;

    bool operator==(const ActiveWindowOwner&) const = default;
};

class ActiveWindowWatch {
public:
    virtual ~ActiveWindowWatch() = default;

    /// Whether the desktop says which window is active at all.
    virtual bool isAvailable() const = 0;
    /// The active window's owner; none when no window is active or the
    /// desktop does not say.
    virtual std::optional<ActiveWindowOwner> activeWindow() = 0;
    /// Called on the main thread each time another window becomes active
    /// (or none is); an empty handler stops the calls.
    virtual void setOnChange(std::function<void()> handler) = 0;
};

/// An active window a test sets; setting it calls the handler.
class FakeActiveWindowWatch final : public ActiveWindowWatch {
public:
    void activate(std::optional<ActiveWindowOwner> owner)
    {
        m_owner = std::move(owner);
        if (m_onChange)
            m_onChange();
    }

    bool isAvailable() const override { return true; }
    std::optional<ActiveWindowOwner> activeWindow() override { return m_owner; }
    void setOnChange(std::function<void()> handler) override { m_onChange = std::move(handler); }

private:
    std::optional<ActiveWindowOwner> m_owner;
    std::function<void()> m_onChange;
};
