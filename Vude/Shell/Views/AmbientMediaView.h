#pragma once
// The now-playing item carried ambiently beside the notch: a small square of
// artwork left of the notch, a moving waveform right of it, and, while the
// pointer rests on the notch, the title and artist in a row beneath.
//
// The waveform always moves here, even for paused media: it says "something
// is playing in the background", not the playback state. The artwork is
// decoded once per change of its bytes (through the shared artwork cache, off
// the main thread), never while painting.
//
// The look (NowPlayingLook) colours the waveform from the cover, turns the
// cover over when another track comes, and puts the Focus symbol in the
// waveform's place while Focus is on, where the user asked for that.

#include "Platform/Settings/ReduceMotionSetting.h"
#include "VudeKit/ActivityModels.h"
#include "VudeKit/ClockSource.h"
#include "VudeKit/Scheduler.h"
#include "VudeUI/Tokens.h"
#include "Vude/Shell/Views/AmbientMediaLayout.h"
#include "Vude/Shell/Views/NowPlayingLook.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class ArtworkCache;
class ArtworkFlip;
class ArtworkView;
class QPainter;
class SpringAnimator;
class WaveformView;

class AmbientMediaView final : public QObject {
    Q_OBJECT
public:
    /// `scheduler`, `clock`, `cache` and `reduceMotion` (when given) must
    /// outlive the view.
    AmbientMediaView(const ActivityPayload& payload, bool expanded, double cutoutWidth, Scheduler& scheduler,
                     const ClockSource& clock, ArtworkCache& cache, const ReduceMotionSetting* reduceMotion,
                     QObject* parent = nullptr);
    ~AmbientMediaView() override;

    const ActivityPayload& payload() const { return m_payload; }
    /// Shows `payload`; another track's cover turns over when the look
    /// asks for it.
    void setPayload(const ActivityPayload& payload);
    const NowPlayingLook& look() const { return m_look; }
    void setLook(const NowPlayingLook& look);
    /// Turns the cover over from `from` (none: the placeholder), when the
    /// look asks for it and motion is not reduced: for a view that takes
    /// over from another's cover.
    void flipFrom(std::optional<QImage> from);
    /// The cover as painted now: none for the placeholder.
    std::optional<QImage> shownCover() const;
    bool isExpanded() const { return m_expanded; }
    /// Shows or hides the label row, fading under `animation`.
    void setExpanded(bool expanded, const Vude::Animation& animation);
    void setCutoutWidth(double width) { m_cutoutWidth = width; }
    /// Whether the view is on screen: its waveform moves only then.
    void setShown(bool shown);

    /// The label row's opacity as drawn now (0 hidden ... 1 shown).
    double labelPresence() const;
    AmbientMediaLayout::Frames frames(const QRectF& content) const;
    void paint(QPainter& painter, const QRectF& content) const;
    /// Where the waveform's row is drawn in `content`.
    QRectF waveformRect(const QRectF& content) const;

    ArtworkView& artwork() const { return *m_artwork; }
    WaveformView& waveform() const { return *m_waveform; }
    ArtworkFlip& flip() const { return *m_flip; }

signals:
    void needsRepaint();
    /// A frame of the waveform's motion: only its row changed.
    void waveformFrameDue();

private:
    QRectF waveformFrame(const AmbientMediaLayout::Frames& frames) const;
    void paintArtwork(QPainter& painter, const QRectF& frame) const;
    void paintCover(QPainter& painter, const QRectF& frame, const std::optional<QImage>& cover) const;
    void followLook();
    void paintLabels(QPainter& painter, const QRectF& row, double opacity) const;
    double labelRowHeight() const;

    ActivityPayload m_payload;
    bool m_expanded;
    double m_cutoutWidth;
    std::unique_ptr<ArtworkView> m_artwork;
    std::unique_ptr<WaveformView> m_waveform;
    std::unique_ptr<SpringAnimator> m_labels;
    std::unique_ptr<ArtworkFlip> m_flip;
    QPointer<const ReduceMotionSetting> m_reduceMotion;
    NowPlayingLook m_look;
    bool m_shown = false;
};
