/*
 * Holds the shared part of the whiteboard pane. It builds the page address, and it turns each tool
 * action into one JavaScript statement that it passes to runCommand, which the subclasses
 * implement. Each action logs its name before its command. The pane keeps no state; whether a
 * command reaches a page is up to runCommand. The pen and the marker share one line-width command,
 * so the page cannot tell them apart by it.
 */
#include "whiteboardwebpane.h"

#include <QUrlQuery>

#include "helpers/clogformat.h"

namespace kd_app {
namespace views {

WhiteBoardWebPane::WhiteBoardWebPane(QWidget *parent) : QWidget(parent)
{
}

WhiteBoardWebPane::~WhiteBoardWebPane() = default;

QUrl WhiteBoardWebPane::pageUrl(const QString &server, const QString &token)
{
    QUrl url(server);
    url.setPath(url.path() + QStringLiteral("/acs/index.html"));
    QUrlQuery query;
    // The token is percent-encoded before it becomes the jwt value.
    query.addQueryItem(QStringLiteral("jwt"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url;
}

void WhiteBoardWebPane::didChangeBackGround()
{
    KD_LOG << "didChangeBackGround";
    runCommand(QStringLiteral("window.changeBackground('img')"));
}

void WhiteBoardWebPane::didChangeBlackBackGround()
{
    KD_LOG << "didChangeBlackBackGround";
    runCommand(QStringLiteral("window.changeBackground('black')"));
}

void WhiteBoardWebPane::didChangeWhiteBackGround()
{
    KD_LOG << "didChangeWhiteBackGround";
    runCommand(QStringLiteral("window.changeBackground('white')"));
}

void WhiteBoardWebPane::didChangeNitePenColor(int r, int g, int b)
{
    KD_LOG << "didChangeNitePenColor r:" << r << ", g:" << g << ", b:" << b;
    // The colour travels as a JSON string inside the call, with alpha fixed at 1. For example,
    // (255, 0, 0) gives window.changeColor('{"r":255,"g":0,"b":0,"a":1}').
    runCommand(QStringLiteral("window.changeColor('{\"r\":%1,\"g\":%2,\"b\":%3,\"a\":1}')").arg(r).arg(g).arg(b));
}

void WhiteBoardWebPane::didChangeNitePenLineWight(int n)
{
    KD_LOG << "didChangeNitePenLineWight:" << n;
    runCommand(QStringLiteral("window.lineWight(%1)").arg(n));
}

void WhiteBoardWebPane::didChangePencilLineWight(int n)
{
    KD_LOG << "didChangePencilLineWight:" << n;
    // Same command as the marker's width; the tool in use on the page decides which one it
    // changes.
    runCommand(QStringLiteral("window.lineWight(%1)").arg(n));
}

void WhiteBoardWebPane::didUsePencil()
{
    KD_LOG << "didUsePencil";
    runCommand(QStringLiteral("window.pencil('pencil')"));
}

void WhiteBoardWebPane::didUseNitePen()
{
    KD_LOG << "didUseNitePen";
    runCommand(QStringLiteral("window.pencil('nitePen')"));
}

void WhiteBoardWebPane::didUseEraser()
{
    KD_LOG << "didUseEraser";
    runCommand(QStringLiteral("window.eraser()"));
}

void WhiteBoardWebPane::didRevokeOperation()
{
    KD_LOG << "didRevokeOperation";
    runCommand(QStringLiteral("window.undoLastOperation()"));
}

void WhiteBoardWebPane::didClearUp()
{
    KD_LOG << "didClearUp";
    runCommand(QStringLiteral("window.clearProject()"));
}

void WhiteBoardWebPane::didDisconnectWhiteboard()
{
    KD_LOG << "didDisconnectWhiteboard";
    runCommand(QStringLiteral("window.disconnect()"));
}

void WhiteBoardWebPane::didStartWhiteBoard()
{
    // Protected, so only subclasses start the board.
    KD_LOG << "didStartWhiteBoard";
    runCommand(QStringLiteral("window.startBoard()"));
}

} // namespace views
} // namespace kd_app
