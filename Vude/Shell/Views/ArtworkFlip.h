#pragma once
// A cover turning over to show the next track's: the old face narrows to its
// edge about the square's vertical centre line, then the new face widens
// from it. The owner paints the faces; the flip only says which face is due
// and how wide it stands, and asks for a frame while it turns.
//
// Frames run on the injected scheduler and clock (steady time in the app).

#include "VudeKit/ClockSource.h"
#include "VudeKit/Scheduler.h"
#include "VudeUI/Tokens.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class SpringAnimator;

class ArtworkFlip final : public QObject {
    Q_OBJECT
public:
    static constexpr Vude::Animation animation = Vude::Animation::easeInOut(std::chrono::milliseconds(500));

    /// What shows at `progress` (0 the start ... 1 done): the old face or
    /// the new, and its width as a share of the square's (1 face on, 0 edge
    /// on).
    struct Face {
        bool old;
        double widthScale;
        bool operator==(const Face&) const = default;
    };
    static Face face(double progress);

    /// `scheduler` and `clock` must outlive the flip.
    ArtworkFlip(Scheduler& scheduler, const ClockSource& clock, QObject* parent = nullptr);
    ~ArtworkFlip() override;

    /// Turns from `from` (none: the placeholder) to whatever the owner
    /// shows now; a flip already turning starts again from its old face.
    void start(std::optional<QImage> from);
    /// Shows the new face at once.
    void stop();
    bool isRunning() const;
    double progress() const;
    /// The old face's picture.
    const std::optional<QImage>& from() const { return m_from; }

    /// Paints the face due now, squeezed about `square`'s vertical centre
    /// line: `paintFace` draws a face into the square as if face on, told
    /// whether it is the old one.
    void paint(QPainter& painter, const QRectF& square, const std::function<void(QPainter&, bool old)>& paintFace) const;

signals:
    /// A frame of the turn is due: draw again.
    void frameDue();

private:
    std::unique_ptr<SpringAnimator> m_progress;
    std::optional<QImage> m_from;
    bool m_running = false;
};
