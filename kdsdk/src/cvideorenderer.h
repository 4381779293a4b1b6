#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include "engine/kdtypes.h"
#include "kdsdkcontrol.h"

class QWidget;

namespace kd {
namespace sdk {

class CVideoSurface;

// What the synthetic streams show; the engine hands a fresh copy on every change.
struct CVideoScene
{
    QString localName;
    // The remote people with a picture each, and how many more there are:
    // those share the last place.
    QStringList participants;
    int unshownParticipants = 0;
    QImage localContentFrame;
    QString contentSender;
    bool cameraOn = true;
    // The local picture: in a call always, outside one only with the preview on.
    bool localPictureOn = true;
    QString cameraName;
    int cameraIndex = 0; // the camera's place in the engine's list
    QImage cameraFrame;  // a real camera's picture; null for the synthetic one
};

// Paints synthetic video into the client's windows. The engine calls it from
// any thread; window ids are resolved and painted on the graphical thread.
// The local picture goes into every window it was given (the call's
// self-view and the settings' preview live at once); each other stream has
// one window, the latest given.
class CVideoRenderer : public QObject
{
public:
    enum Stream { LocalVideo, RemoteVideo, RemoteContent, LocalContent, StreamCount };
    static_assert(int(LocalVideo) == KD_RENDER_LOCAL_VIDEO && int(RemoteVideo) == KD_RENDER_REMOTE_VIDEO &&
                      int(RemoteContent) == KD_RENDER_REMOTE_CONTENT && int(LocalContent) == KD_RENDER_LOCAL_CONTENT &&
                      int(StreamCount) == KD_RENDER_STREAM_COUNT,
                  "render statistics name the streams in the renderer's order");

    CVideoRenderer();
    ~CVideoRenderer() override;

    void setWindow(Stream stream, kd::engine::KDWindowHandle window);
    // What of the surface the self-view (the local picture's window, with
    // the windows that hold it) hides, in the surface's coordinates;
    // graphical thread only.
    QRect coveredPart(const QWidget &surface) const;
    void setScene(const CVideoScene &scene);
    CVideoScene scene() const;
    void repaint();
    // Removes every surface; safe from any thread.
    void clearAll();

    // What each stream painted into the window it was given last; safe from
    // any thread.
    std::vector<KDRenderStats> stats() const;
    static std::vector<KDRenderStats> noStats();
    // What each window painted since it got its stream, one entry a window
    // painted into now; safe from any thread.
    std::vector<KDRenderStats> windowStats() const;
    // Called by a surface for every frame it painted, and when it goes.
    void countFrame(const CVideoSurface *surface, quint64 nanoseconds, int tiles, const QStringList &captions,
                    const std::vector<QRect> &places);
    void surfaceGone(const CVideoSurface *surface);

private:
    struct StreamCounters
    {
        std::atomic<quint64> window{0};
        std::atomic<quint64> frames{0};
        std::atomic<quint64> nanoseconds{0};
        std::atomic<int> tiles{0};
    };

    void attach(Stream stream, quintptr window);
    // Deletes the surfaces that match; the list keeps the others in order.
    template <typename Match> void dropSurfaces(Match match);
    void resetCounters(Stream stream, quintptr window);
    void showOrHideLocalPicture();

    mutable std::mutex m_sceneMutex;
    CVideoScene m_scene;
    // Every surface on screen, the latest given last; graphical thread only.
    std::vector<QPointer<CVideoSurface>> m_surfaces;
    std::array<StreamCounters, StreamCount> m_counters;
    // The stream's latest surface, whose frames the counters above count.
    std::array<const CVideoSurface *, StreamCount> m_counted{};
    mutable std::mutex m_windowsMutex;
    std::vector<std::pair<const CVideoSurface *, KDRenderStats>> m_windowStats;
    // What each stream's latest frame drew as text, and where; under
    // m_windowsMutex.
    std::array<std::vector<std::string>, StreamCount> m_captions;
    std::array<std::vector<KDRenderRect>, StreamCount> m_captionPlaces;
};

} // namespace sdk
} // namespace kd
