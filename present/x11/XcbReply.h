// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

// libxcb hands out every reply, error and event in memory that the caller frees with free(),
// and every connection, even one that failed, for the caller to close.

template <typename T> struct TFree {
    void operator()(T* p) const { std::free(p); }
};
/// A reply, error or event from libxcb, freed with its owner.
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

struct TDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
/// A connection to an X server, closed with its owner.
using TXcbConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

/// A new connection to X display `display` (null: $DISPLAY); null where it cannot be made.
inline TXcbConnection ConnectToDisplay(const char* display = nullptr)
{
    TXcbConnection connection(xcb_connect(display, nullptr));
    if (xcb_connection_has_error(connection.get()))
        connection.reset();
    return connection;
}

/// For a small X client: a new connection to $DISPLAY, or null after saying so on standard
/// error, after the client's name `program`.
inline TXcbConnection ConnectOrSay(const char* program)
{
    TXcbConnection connection = ConnectToDisplay();
    if (!connection)
        std::fprintf(stderr, "%s: no X display\n", program);
    return connection;
}

/// The first screen that the X server lists.
inline xcb_screen_t* FirstScreen(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

/// The error that a checked request brought, or null where it went through; waits for the
/// X server to handle the request.
inline TReply<xcb_generic_error_t> RequestError(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    return TReply<xcb_generic_error_t>(xcb_request_check(connection, cookie));
}

/// Waits until the X server has handled every request sent on `connection` so far.
inline void RoundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

/// Sends the requests so far with one behind them whose reply says that the server has handled
/// them (it handles a client's requests in order); the number to hand to TakeReadCheck.
inline unsigned int SendReadCheck(xcb_connection_t* connection)
{
    const unsigned int sequence = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
    return sequence;
}

/// Takes the reply to SendReadCheck's request `sequence`: at once where it has come, else
/// when it comes.
inline void TakeReadCheck(xcb_connection_t* connection, unsigned int sequence)
{
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(connection, sequence, &reply, &error))
        reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus_cookie_t { sequence }, &error);
    std::free(reply);
    std::free(error);
}
