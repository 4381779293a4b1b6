#include "cvideorenderer.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "ctilelayout.h"
#include "helpers/cdisplayname.h"

namespace kd {
namespace sdk {

namespace {

constexpr int kFrameIntervalMs = 100;
// Room around a caption's text, and between its box and the picture's edge.
constexpr int kCaptionPadding = 6;
constexpr int kCaptionMargin = 6;
// Room above and below a name on its line in a tile.
constexpr int kLineAir = 2;

using kd_app::helpers::CDisplayName;

bool canPaintWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// A child widget laid over the client's video window, repainted at the
// stream's frame rate.
class CVideoSurface : public QWidget
{
public:
    CVideoSurface(QWidget *target, CVideoRenderer::Stream stream, CVideoRenderer *renderer)
        : QWidget(target), m_stream(stream), m_renderer(renderer)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(target->rect());
        target->installEventFilter(this);
        m_timer.setInterval(kFrameIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_frame;
            update();
        });
        // Ticks only while on screen: showing starts it.
        show();
        raise();
    }

    ~CVideoSurface() override
    {
        if (m_renderer) {
            m_renderer->surfaceGone(this);
        }
    }

    CVideoRenderer::Stream stream() const { return m_stream; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }

    // A window that is not shown (the call window before and between
    // calls) has nothing to repaint: no ticking wakes the program for it.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

    void paintEvent(QPaintEvent *) override
    {
        QElapsedTimer timer;
        timer.start();
        int tiles = 1;
        m_captions.clear();
        m_captionPlaces.clear();
        {
            QPainter painter(this);
            tiles = paintFrame(painter);
        }
        if (m_renderer) {
            m_renderer->countFrame(this, quint64(timer.nsecsElapsed()), tiles, m_captions, m_captionPlaces);
        }
    }

private:
    // Paints one frame of the stream; the number of pictures it holds.
    int paintFrame(QPainter &painter)
    {
        const CVideoScene scene = m_renderer ? m_renderer->scene() : CVideoScene();
        switch (m_stream) {
        case CVideoRenderer::LocalVideo:
            paintLocal(painter, scene);
            break;
        case CVideoRenderer::RemoteVideo:
            return paintRemote(painter, scene);
        case CVideoRenderer::RemoteContent:
            paintPattern(painter, scene.contentSender, QColor(30, 60, 110));
            break;
        case CVideoRenderer::LocalContent:
            if (scene.localContentFrame.isNull()) {
                paintPattern(painter, scene.localName, QColor(40, 90, 60));
            } else {
                painter.fillRect(rect(), Qt::black);
                const QImage frame = scene.localContentFrame.scaled(size(), Qt::KeepAspectRatio);
                painter.drawImage((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
            }
            break;
        case CVideoRenderer::StreamCount:
            break;
        }
        return 1;
    }

    void paintLocal(QPainter &painter, const CVideoScene &scene)
    {
        if (!scene.cameraOn) {
            painter.fillRect(rect(), QColor(20, 20, 20));
            painter.setPen(Qt::lightGray);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Camera off"));
            return;
        }
        // The camera's name is the system's, and may be anything too.
        const QString after = QStringLiteral(" · ") + CDisplayName::isolated(scene.cameraName) + QLatin1Char(' ') +
                              QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        if (!scene.cameraFrame.isNull()) {
            painter.fillRect(rect(), Qt::black);
            const QImage frame = scene.cameraFrame.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
            paintCaption(painter, QString(), scene.localName, after);
            return;
        }
        static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        const int count = int(sizeof(bars) / sizeof(bars[0]));
        // Each camera of the list starts the bars at another colour, so a
        // picture tells which camera it comes from.
        const int shift = std::max(0, scene.cameraIndex);
        for (int i = 0; i < count; ++i) {
            const int left = width() * i / count;
            painter.fillRect(QRect(left, 0, width() * (i + 1) / count - left, height()), bars[(i + shift) % count]);
        }
        // A moving marker shows the picture is live.
        const int marker = qMax(8, height() / 8);
        const int span = qMax(1, width() - marker);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(int(m_frame * 7) % span, height() - marker - 4, marker, marker);
        paintCaption(painter, QString(), scene.localName, after);
    }

    // A tile for each remote person, the last one for those without a
    // picture of their own; the number of tiles. Each name goes on one line
    // in its tile, out from under the client's window over the picture.
    int paintRemote(QPainter &painter, const CVideoScene &scene)
    {
        painter.fillRect(rect(), QColor(25, 25, 35));
        if (scene.participants.isEmpty()) {
            painter.setPen(Qt::lightGray);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Waiting for participants"));
            return 0;
        }
        const QFontMetrics metrics = painter.fontMetrics();
        const int lineHeight = metrics.height() + 2 * kLineAir;
        const QRect covered = m_renderer ? m_renderer->coveredPart(*this) : QRect();
        const CTileLayout::Grid grid =
            CTileLayout::arrange(size(), scene.participants.size(), scene.unshownParticipants, covered, lineHeight);
        for (const CTileLayout::Tile &tile : grid.tiles) {
            const bool person = tile.person != CTileLayout::kOthers;
            painter.fillRect(tile.picture, person ? QColor::fromHsv((tile.person * 47 + int(m_frame)) % 360, 90, 120)
                                                  : QColor(60, 60, 72));
            const QString name = person ? CDisplayName::isolated(scene.participants.at(tile.person))
                                        : QStringLiteral("+%1 more").arg(grid.others);
            const QRect line =
                CTileLayout::nameLine(tile.picture, covered, lineHeight, metrics.horizontalAdvance(name));
            // A long name ends with an ellipsis inside its line, and marks
            // stacked on a letter stay in the tile.
            const QString caption = CDisplayName::fitted(name, metrics, line.width());
            painter.save();
            painter.setClipRect(tile.picture);
            painter.setPen(Qt::white);
            painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, caption);
            painter.restore();
            noteCaption(caption, CTileLayout::textPlace(line, metrics.horizontalAdvance(caption)));
        }
        return int(grid.tiles.size());
    }

    // The moving pattern of a content stream, captioned with its sender.
    void paintPattern(QPainter &painter, const QString &sender, const QColor &base)
    {
        painter.fillRect(rect(), base);
        painter.setPen(base.lighter(160));
        const int step = 24;
        const int shift = int(m_frame % step);
        for (int x = -height() + shift; x < width(); x += step) {
            painter.drawLine(x, height(), x + height(), 0);
        }
        paintCaption(painter, QStringLiteral("Content: "), sender, QString());
    }

    // A caption in the top left corner: the name, between text of the
    // engine's own, all of it inside the picture. The name comes first:
    // what follows it gives up its room before the name does.
    void paintCaption(QPainter &painter, const QString &before, const QString &name, const QString &after)
    {
        const QFontMetrics metrics(painter.font());
        const int room = std::max(0, width() - 2 * (kCaptionMargin + kCaptionPadding));
        const QString shownName = CDisplayName::fitted(name, metrics, room - metrics.horizontalAdvance(before));
        const QString caption = metrics.elidedText(before + shownName + after, Qt::ElideRight, room);
        const int textWidth = std::min(metrics.horizontalAdvance(caption), room);
        const QRect box(kCaptionMargin, kCaptionMargin, textWidth + 2 * kCaptionPadding, metrics.height() + 6);
        painter.save();
        painter.setClipRect(box);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, caption);
        painter.restore();
        noteCaption(caption, box);
    }

    void noteCaption(const QString &caption, const QRect &place)
    {
        m_captions << caption;
        m_captionPlaces.push_back(place);
    }

    CVideoRenderer::Stream m_stream;
    QPointer<CVideoRenderer> m_renderer;
    QTimer m_timer{this};
    quint64 m_frame = 0;
    // What the frame being painted drew as text, and where.
    QStringList m_captions;
    std::vector<QRect> m_captionPlaces;
};

CVideoRenderer::CVideoRenderer() = default;

CVideoRenderer::~CVideoRenderer()
{
    dropSurfaces([](const CVideoSurface &) { return true; });
}

void CVideoRenderer::setWindow(Stream stream, kd::engine::KDWindowHandle window)
{
    const quintptr id = reinterpret_cast<quintptr>(window);
    QMetaObject::invokeMethod(
        this, [this, stream, id] { attach(stream, id); }, Qt::QueuedConnection);
}

namespace {

// The window that shows a picture on screen, as far out as it goes: the
// picture's own window, and each window around it that holds it (the
// self-view's strip, with its bars, around its cell; a window may stand out
// of its holder by a pixel or two).
QRect shownWindowOf(const QWidget &picture)
{
    const QWidget *window = picture.window();
    QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    for (const QWidget *outer = window->parentWidget(); outer; outer = outer->parentWidget()) {
        outer = outer->window();
        const QRect around(outer->mapToGlobal(QPoint(0, 0)), outer->size());
        const QRect common = around & shown;
        const bool holds = 10 * qint64(common.width()) * common.height() >= 9 * qint64(shown.width()) * shown.height();
        if (!outer->isVisible() || !holds) {
            break;
        }
        shown |= around;
    }
    return shown;
}

} // namespace

QRect CVideoRenderer::coveredPart(const QWidget &surface) const
{
    // What lies over the far end's picture is the self-view: the local
    // picture's window, with what holds it. A window that holds both
    // pictures (the strip holds the far end's too while content fills the
    // call) covers all of it, which moves nothing (CTileLayout::arrange).
    const QRect picture(surface.mapToGlobal(QPoint(0, 0)), surface.size());
    QRect covered;
    for (const QPointer<CVideoSurface> &local : m_surfaces) {
        // The window, not the picture in it: a self-view whose camera is off
        // still lies there.
        const QWidget *window = local ? local->parentWidget() : nullptr;
        if (!window || local->stream() != LocalVideo || !window->isVisible()) {
            continue;
        }
        covered |= shownWindowOf(*window) & picture;
    }
    return covered.translated(-picture.topLeft());
}

template <typename Match> void CVideoRenderer::dropSurfaces(Match match)
{
    // A surface going away reports back (surfaceGone): the list is settled
    // before the first is deleted.
    std::vector<QPointer<CVideoSurface>> kept;
    std::vector<QPointer<CVideoSurface>> doomed;
    for (const QPointer<CVideoSurface> &surface : m_surfaces) {
        if (surface) {
            (match(*surface) ? doomed : kept).push_back(surface);
        }
    }
    m_surfaces = std::move(kept);
    for (QPointer<CVideoSurface> &surface : doomed) {
        delete surface.data();
    }
}

void CVideoRenderer::attach(Stream stream, quintptr window)
{
    // The local picture adds a window to those it paints; any other stream,
    // and a local window of 0, gives up the windows the stream had.
    if (stream != LocalVideo || window == 0) {
        dropSurfaces([stream](const CVideoSurface &surface) { return surface.stream() == stream; });
    }
    resetCounters(stream, 0);
    m_counted[stream] = nullptr;
    QWidget *target = window != 0 && canPaintWidgets() ? QWidget::find(WId(window)) : nullptr;
    if (!target) {
        return;
    }
    // One window shows one stream: a stream moved here replaces the old one,
    // and a window given again starts anew.
    dropSurfaces([target](const CVideoSurface &surface) { return surface.parentWidget() == target; });
    resetCounters(stream, window);
    auto *surface = new CVideoSurface(target, stream, this);
    m_surfaces.emplace_back(surface);
    m_counted[stream] = surface;
    KDRenderStats entry;
    entry.stream = stream;
    entry.window = window;
    {
        std::lock_guard<std::mutex> lock(m_windowsMutex);
        m_windowStats.emplace_back(surface, entry);
    }
    showOrHideLocalPicture();
}

void CVideoRenderer::showOrHideLocalPicture()
{
    // Without a picture the window shows what it shows itself.
    const bool pictureOn = scene().localPictureOn;
    for (QPointer<CVideoSurface> &surface : m_surfaces) {
        if (surface && surface->stream() == LocalVideo) {
            surface->setVisible(pictureOn);
        }
    }
}

void CVideoRenderer::resetCounters(Stream stream, quintptr window)
{
    StreamCounters &counters = m_counters[stream];
    counters.window = window;
    counters.frames = 0;
    counters.nanoseconds = 0;
    counters.tiles = 0;
    std::lock_guard<std::mutex> lock(m_windowsMutex);
    m_captions[stream].clear();
    m_captionPlaces[stream].clear();
}

void CVideoRenderer::countFrame(const CVideoSurface *surface, quint64 nanoseconds, int tiles,
                                const QStringList &captions, const std::vector<QRect> &places)
{
    std::vector<std::string> drawn;
    drawn.reserve(size_t(captions.size()));
    for (const QString &caption : captions) {
        drawn.push_back(caption.toStdString());
    }
    std::vector<KDRenderRect> drawnAt;
    drawnAt.reserve(places.size());
    for (const QRect &place : places) {
        drawnAt.push_back(KDRenderRect{place.x(), place.y(), place.width(), place.height()});
    }
    const Stream stream = surface->stream();
    std::lock_guard<std::mutex> lock(m_windowsMutex);
    if (m_counted[stream] == surface) {
        StreamCounters &counters = m_counters[stream];
        ++counters.frames;
        counters.nanoseconds += nanoseconds;
        counters.tiles = tiles;
        m_captions[stream] = drawn;
        m_captionPlaces[stream] = drawnAt;
    }
    for (auto &[owner, entry] : m_windowStats) {
        if (owner == surface) {
            ++entry.framesPainted;
            entry.paintNanoseconds += nanoseconds;
            entry.tiles = tiles;
            entry.captions = drawn;
            entry.captionPlaces = drawnAt;
        }
    }
}

void CVideoRenderer::surfaceGone(const CVideoSurface *surface)
{
    // A stream that already moved on to another window keeps its counts.
    const Stream stream = surface->stream();
    if (m_counted[stream] == surface) {
        m_counters[stream].window = 0;
        m_counted[stream] = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_windowsMutex);
    m_windowStats.erase(std::remove_if(m_windowStats.begin(), m_windowStats.end(),
                                       [surface](const auto &painted) { return painted.first == surface; }),
                        m_windowStats.end());
}

std::vector<KDRenderStats> CVideoRenderer::noStats()
{
    std::vector<KDRenderStats> stats(StreamCount);
    for (int stream = 0; stream < StreamCount; ++stream) {
        stats[size_t(stream)].stream = stream;
    }
    return stats;
}

std::vector<KDRenderStats> CVideoRenderer::windowStats() const
{
    std::lock_guard<std::mutex> lock(m_windowsMutex);
    std::vector<KDRenderStats> stats;
    stats.reserve(m_windowStats.size());
    for (const auto &painted : m_windowStats) {
        stats.push_back(painted.second);
    }
    return stats;
}

std::vector<KDRenderStats> CVideoRenderer::stats() const
{
    std::vector<KDRenderStats> stats = noStats();
    for (int stream = 0; stream < StreamCount; ++stream) {
        const StreamCounters &counters = m_counters[size_t(stream)];
        KDRenderStats &entry = stats[size_t(stream)];
        entry.window = counters.window;
        entry.framesPainted = counters.frames;
        entry.paintNanoseconds = counters.nanoseconds;
        entry.tiles = counters.tiles;
    }
    std::lock_guard<std::mutex> lock(m_windowsMutex);
    for (int stream = 0; stream < StreamCount; ++stream) {
        stats[size_t(stream)].captions = m_captions[size_t(stream)];
        stats[size_t(stream)].captionPlaces = m_captionPlaces[size_t(stream)];
    }
    return stats;
}

void CVideoRenderer::setScene(const CVideoScene &scene)
{
    {
        std::lock_guard<std::mutex> lock(m_sceneMutex);
        m_scene = scene;
    }
    QMetaObject::invokeMethod(
        this, [this] { showOrHideLocalPicture(); }, Qt::QueuedConnection);
}

CVideoScene CVideoRenderer::scene() const
{
    std::lock_guard<std::mutex> lock(m_sceneMutex);
    return m_scene;
}

void CVideoRenderer::repaint()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (QPointer<CVideoSurface> &surface : m_surfaces) {
                if (surface) {
                    surface->update();
                }
            }
        },
        Qt::QueuedConnection);
}

void CVideoRenderer::clearAll()
{
    QMetaObject::invokeMethod(
        this, [this] { dropSurfaces([](const CVideoSurface &) { return true; }); }, Qt::QueuedConnection);
}

} // namespace sdk
} // namespace kd
