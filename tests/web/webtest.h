#pragma once

// What the tests of the embedded web pages share: a browser data folder of
// the process's own, the program's start-up attribute, a signed-in "CCM"
// account on the local server, and synchronous helpers around pages.

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "statewait.h"
#include "helpers/cscripttext.h"
#include "homefixture.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "views/webengine/cwebbrowserwrapperform.h"
#include "views/webengine/cwebpageenginecustomization.h"
#include "webpagetest.h"

// The demo organisation as a "CCM" server with its pages under "/portal/".
inline QByteArray portalSeed()
{
    return serverSeed("demo-portal.json");
}

// The same organisation as an ordinary ("UCM") server.
inline QByteArray nativeSeed()
{
    QByteArray seed = portalSeed();
    seed.replace("\"appServerType\": \"CCM\"", "\"appServerType\": \"UCM\"");
    return seed;
}

// Clicks the button with this text in the list row that shows rowText, or
// with an empty rowText the element with that id; false when there is none.
// Whether `text` shows `secret` as a value of its own: not as part of a
// longer number or word, such as a port the server happened to get.
inline bool showsSecret(const QString &text, const QString &secret)
{
    const QRegularExpression alone(
        QStringLiteral("(?<![0-9A-Za-z])%1(?![0-9A-Za-z])").arg(QRegularExpression::escape(secret)));
    return alone.match(text).hasMatch();
}

inline bool clickOnPage(QWebEnginePage *page, const QString &rowText, const QString &button)
{
    using kd_app::helpers::CScriptText;
    const QString script =
        rowText.isEmpty()
            ? QStringLiteral(
                  "(function(){var b=document.getElementById(%1);if(!b)return false;b.click();return true;})()")
                  .arg(CScriptText::quoted(button))
            : QStringLiteral("(function(){var rows=document.querySelectorAll('.row');"
                             "for(var i=0;i<rows.length;i++){if(rows[i].textContent.indexOf(%1)<0)continue;"
                             "var b=Array.prototype.filter.call(rows[i].querySelectorAll('button'),"
                             "function(e){return e.textContent===%2;})[0];if(b){b.click();return true;}}"
                             "return false;})()")
                  .arg(CScriptText::quoted(rowText), CScriptText::quoted(button));
    return runScript(page, script).toBool();
}

// The browser's form behind a window's page (the module linked into the
// test makes every page the program shows).
inline kd_app::views::CWebBrowserWrapperForm *browserForm(kd_app::views::CWebPageForm *page)
{
    return qobject_cast<kd_app::views::CWebBrowserWrapperForm *>(page);
}

// Shown, its page reported ready and uncovered.
inline bool waitPageShown(kd_app::views::CWebPageForm *page, int timeoutMs = kdtest::kStateWaitMs)
{
    kd_app::views::CWebBrowserWrapperForm *form = browserForm(page);
    return form && waitUntil([form] { return form->isPageCreated() && form->webView()->isVisible(); }, timeoutMs);
}

// Waits until shortly before the load time-out of forms shown after `clock`
// started. True when no such form's time-out can have passed yet; false
// when the machine was so slow that the wait ran past it, and what a form
// shows just before its time-out can no longer be told.
inline bool waitShortlyBeforeLoadTimeout(const QElapsedTimer &clock)
{
    const qint64 left = kd_app::views::CWebBrowserWrapperForm::kLoadTimeoutMs - 2000 - clock.elapsed();
    if (left > 0) {
        QTest::qWait(int(left));
    }
    return clock.elapsed() < kd_app::views::CWebBrowserWrapperForm::kLoadTimeoutMs;
}
