#pragma once

#include <QString>

namespace httplib {
struct Request;
}

namespace confserver {

// The tokens a request carries, read in one place for every route and
// every limit that counts per token.
//
// A query value counts only when the request names it once, exactly: a
// name given twice, or in another case besides, leaves the token to the
// reader (one takes the first, another the last, or names in any case).
// Such a request is taken as naming none. The front reads no token: it
// counts a request under whom this server says it is made for.
class CRequestToken
{
public:
    CRequestToken() = delete;

    // The sign-in token of the REST and engine routes: the query's "token".
    static QString signIn(const httplib::Request &request);
    // The whiteboard token: "Authorization: Bearer ...", else the query's
    // "jwt", else the cookie "jwt" (a page sends it as a bearer, a picture's
    // address may carry it in the query, and the browser sends the upload's
    // cookie along); empty without one.
    static QString whiteboard(const httplib::Request &request);
    // The whiteboard token of the cookie alone, as a browser's upload carries it.
    static QString whiteboardCookie(const httplib::Request &request);

    // The request is to be served as made without a token: every place a
    // token is read from is emptied.
    static void forget(const httplib::Request &request);

    // The value of a query parameter that the request names once.
    static QString soleQueryValue(const httplib::Request &request, const char *name);
    // The query names it, in any case.
    static bool queryNames(const httplib::Request &request, const char *name);
};

} // namespace confserver
