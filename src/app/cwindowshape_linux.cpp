/*
 * Implements CWindowShape on X11 through the XCB shape extension, over Qt's own display
 * connection. The set and clear calls for both kinds, bounding and input, go through setShape and
 * clearShape, which check shapeConnection first and answer false without it or for window 0.
 * Regions are scaled from widget coordinates to window pixels by the window's device pixel ratio
 * before they are sent, and scaled back when boundingShape reads them. The compositor answer comes
 * from the test override when one is set, else from the display on each call.
 */
#include "cwindowshape.h"

#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QTransform>
#include <QWindow>
#include <QX11Info>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "helpers/clogformat.h"

namespace kd_app {

namespace {

// A function-local static, so the override starts empty (nullopt, meaning ask the display) and
// lives as long as the program.
std::optional<bool> &compositorOverride()
{
    static std::optional<bool> running;
    return running;
}

// The display's connection when it has the shape extension, else null.
xcb_connection_t *shapeConnection()
{
    if (!QX11Info::isPlatformX11()) {
        return nullptr;
    }
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection) {
        return nullptr;
    }
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present) {
        // Warns once per process; later calls still return null, quietly.
        static bool warned = false;
        if (!warned) {
            KD_WARN << "The display has no shape extension";
            warned = true;
        }
        return nullptr;
    }
    return connection;
}

// Pixels of the window per pixel of its widgets: other than 1 where Qt
// scales its windows (QT_SCALE_FACTOR and the like). The window system
// takes and gives shapes in the window's own pixels.
qreal pixelRatioOf(WId window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *candidate : windows) {
        // handle() is checked first so that winId() is only compared for windows that already have
        // a native window.
        if (candidate->handle() && candidate->winId() == window) {
            return candidate->devicePixelRatio();
        }
    }
    // A window id that no QWindow of this process has is taken unscaled.
    return 1.0;
}

QRegion scaled(const QRegion &region, qreal ratio)
{
    // At ratio 2 a rect (10,10,30,20) becomes (20,20,60,40).
    return QTransform::fromScale(ratio, ratio).map(region);
}

bool setShape(WId window, xcb_shape_kind_t kind, const QRegion &region)
{
    xcb_connection_t *connection = shapeConnection();
    if (!connection || window == 0) {
        return false;
    }
    const QRegion inPixels = scaled(region, pixelRatioOf(window));
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(inPixels.rectCount()));
    for (const QRect &rect : inPixels) {
        rectangles.push_back({int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())});
    }
    // SO_SET replaces whatever shape of this kind the window had; an empty region sends zero
    // rectangles, which leaves an empty shape rather than none.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window), 0, 0,
                         uint32_t(rectangles.size()), rectangles.data());
    // Flushed so the request reaches the server now; no reply is awaited, so true means sent, and
    // a failure at the server is not seen here.
    xcb_flush(connection);
    return true;
}

bool clearShape(WId window, xcb_shape_kind_t kind)
{
    xcb_connection_t *connection = shapeConnection();
    if (!connection || window == 0) {
        return false;
    }
    // No mask gives the window its plain rectangle back.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, kind, xcb_window_t(window), 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(connection);
    return true;
}

} // namespace

bool CWindowShape::isCompositorRunning()
{
    // A value set by tests wins over the display.
    if (compositorOverride()) {
        return *compositorOverride();
    }
    // Off X11 the answer is always false.
    return QX11Info::isPlatformX11() && QX11Info::isCompositingManagerRunning();
}

void CWindowShape::setCompositorRunningForTests(std::optional<bool> running)
{
    compositorOverride() = running;
}

bool CWindowShape::setBoundingShape(WId window, const QRegion &region)
{
    return setShape(window, XCB_SHAPE_SK_BOUNDING, region);
}

bool CWindowShape::clearBoundingShape(WId window)
{
    return clearShape(window, XCB_SHAPE_SK_BOUNDING);
}

bool CWindowShape::setInputRegion(WId window, const QRegion &region)
{
    return setShape(window, XCB_SHAPE_SK_INPUT, region);
}

bool CWindowShape::clearInputRegion(WId window)
{
    return clearShape(window, XCB_SHAPE_SK_INPUT);
}

std::optional<QRegion> CWindowShape::boundingShape(WId window)
{
    xcb_connection_t *connection = shapeConnection();
    if (!connection || window == 0) {
        return std::nullopt;
    }
    xcb_shape_query_extents_reply_t *extents =
        xcb_shape_query_extents_reply(connection, xcb_shape_query_extents(connection, xcb_window_t(window)), nullptr);
    // A window without a bounding shape of its own is reported as nullopt, which tells it apart
    // from one shaped to an empty region.
    const bool shaped = extents && extents->bounding_shaped;
    free(extents);
    if (!shaped) {
        return std::nullopt;
    }
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, xcb_window_t(window), XCB_SHAPE_SK_BOUNDING), nullptr);
    if (!reply) {
        return std::nullopt;
    }
    QRegion region;
    const xcb_rectangle_t *rectangles = xcb_shape_get_rectangles_rectangles(reply);
    const int count = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < count; ++i) {
        region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    }
    free(reply);
    // Back to widget coordinates: at ratio 2, the pixel rect (20,20,60,40) becomes (10,10,30,20).
    return scaled(region, 1.0 / pixelRatioOf(window));
}

} // namespace kd_app
