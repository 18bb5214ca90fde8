#pragma once
// Sends files to a nearby device of the user's (the AirDrop lane of a drop).
//   UnavailableSharingService  the default: no device service is known
//   FakeSharingService         remembers what it sent (tests)

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

/// Why nothing can be sent.
enum class SharingUnavailability {
    /// No device service on this computer.
    notInstalled,
    /// The device service is installed but not running; using it starts it.
    notRunning,
    /// The service runs, but no paired device that takes files is reachable.
    noDevice,
    /// The service did not answer in time.
    notAnswering,
};

class SharingService {
public:
    virtual ~SharingService() = default;

    /// Whether a device can be sent to now.
    virtual bool isAvailable() const = 0;
    /// Starts sending; false when it could not start (nothing was sent),
    /// as when no device is available: no need to ask isAvailable() first.
    virtual bool perform(const QList<QUrl>& items) = 0;
    /// Why no device can be sent to, as last found out; asks nothing. None
    /// while one can, and before anything was found out.
    virtual std::optional<SharingUnavailability> unavailability() const = 0;

    /// Called on the main thread whenever unavailability() may have changed.
    void setOnChange(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    void changed() const
    {
        if (m_onChange)
            m_onChange();
    }

private:
    std::function<void()> m_onChange;
};

class UnavailableSharingService final : public SharingService {
public:
    bool isAvailable() const override { return false; }
    bool perform(const QList<QUrl>&) override { return false; }
    std::optional<SharingUnavailability> unavailability() const override
    {
        return SharingUnavailability::notInstalled;
    }
};

class FakeSharingService final : public SharingService {
public:
    bool isAvailable() const override
    {
        ++lookups;
        return available;
    }
    bool perform(const QList<QUrl>& items) override
    {
        ++lookups;
        if (!available)
            return false;
        sent.push_back(items);
        return true;
    }
    std::optional<SharingUnavailability> unavailability() const override
    {
        if (available)
            return std::nullopt;
        return reason;
    }
    /// Tells the handler, as a look-up that answered would.
    void announce() const { changed(); }

    bool available = true;
    /// What unavailability() says while not available.
    SharingUnavailability reason = SharingUnavailability::noDevice;
    std::vector<QList<QUrl>> sent;
    /// How often the device was looked for: each call of either.
    mutable int lookups = 0;
};
