/*
 * Runs hot-key registration end to end against a private Xvfb display. SetUp starts the server,
 * opens one xcb connection and installs an X11HotKeyBackend on it as the controller's backend;
 * TearDown removes that backend before it disconnects and stops the server. Each test creates
 * HotKey objects, types real key presses into the display with the xdotool program, and feeds the
 * connection's events to the backend through dispatchUntil until the handlers' counters reach the
 * expected values. A second client can take a grab first, to show that a combination already held
 * is reported as not grabbed.
 */
#include "presets/HotKeys.h"
#include "presets/KeyEventAdapter.h"
#include "presets/ui/X11HotKeyBackend.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>

using namespace corvantis;

namespace {

// A private X server for the test, and one client connection to it.
class X11HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping instead of failing keeps the suite usable where the tools are missing.
        // GTEST_SKIP returns from SetUp, so later fields may keep their defaults and TearDown must
        // cope with a null connection.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        // The server writes its display number to standard output once it accepts clients.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("320x240x24")});
        // With -displayfd 1 the server prints its display number only once it accepts clients, so
        // waiting for readable output also waits for readiness.
        if (!server.waitForStarted(10000) || !server.waitForReadyRead(20000)) {
            GTEST_SKIP() << "no X server could be started";
        }
        // The number arrives as text such as "99\n", which becomes ":99".
        display = QStringLiteral(":") + QString::fromLatin1(server.readAllStandardOutput()).trimmed();
        connection = xcb_connect(display.toLatin1().constData(), nullptr);
        // xcb_connect returns a connection object even when it fails, so the error state is
        // checked rather than the pointer.
        if (xcb_connection_has_error(connection)) {
            GTEST_SKIP() << "cannot connect to " << display.toStdString();
        }
        // Grabs on the first screen's root window see keys wherever the focus is on that screen.
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        backend = std::make_shared<X11HotKeyBackend>(connection, root);
        // Installed before any HotKey is made, so every hot key in the tests registers through
        // this backend.
        HotKeysController::setBackend(backend);
    }

    void TearDown() override
    {
        // The controller lets go of the backend before the backend is released and its connection
        // is closed.
        HotKeysController::setBackend(nullptr);
        backend.reset();
        if (connection) {
            xcb_disconnect(connection);
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(10000);
        }
    }

    // DISPLAY is set only in the tool's environment, so xdotool types into the private server. The
    // ASSERTs end only this helper, not the calling test.
    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(20000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // Hands the server's events to the backend until `done` holds; false when none came in time.
    template <typename Done> bool dispatchUntil(Done done)
    {
        // Pending requests, such as grabs made by new HotKeys, must reach the server before we
        // wait for the events they produce.
        xcb_flush(connection);
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        while (!done()) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                // Waits up to 20 seconds for more data; a timeout or poll error returns false, so
                // the test fails instead of hanging.
                if (poll(&fd, 1, 20000) <= 0) {
                    return false;
                }
                continue;
            }
            backend->handleEvent(event);
            // xcb allocates each event with malloc and leaves it to the caller, hence free.
            std::free(event);
        }
        return true;
    }

    QProcess server;
    QString display;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::shared_ptr<X11HotKeyBackend> backend;
};

TEST_F(X11HotKeyTest, ARegisteredCombinationRunsItsHandlersWhenTyped)
{
    int downs = 0;
    int ups = 0;
    HotKey hotKey(
        Key::k, modifiers::command | modifiers::option, [&] { ++downs; }, [&] { ++ups; });
    // The command and option modifiers are typed as ctrl and alt below; isGrabbed shows the server
    // accepted the grab.
    ASSERT_TRUE(HotKeysController::isGrabbed(*HotKeysController::numberOf(hotKey)));

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    // One press-and-release gives exactly one down call and one up call.
    ASSERT_TRUE(dispatchUntil([&] { return downs == 1 && ups == 1; }));

    // With CapsLock on the grab still holds.
    xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock"), QStringLiteral("ctrl+alt+k"),
             QStringLiteral("Caps_Lock")});
    ASSERT_TRUE(dispatchUntil([&] { return downs == 2; }));

    // Paused, the key goes to nobody here; the next registered combination proves the events flowed.
    hotKey.setPaused(true);
    int others = 0;
    HotKey other(Key::j, modifiers::command | modifiers::option, [&] { ++others; });
    // Events are handled in order, so by the time j's handler has run, k's events were already
    // dispatched; downs staying at 2 shows the paused key ran nothing.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k"), QStringLiteral("ctrl+alt+j")});
    ASSERT_TRUE(dispatchUntil([&] { return others == 1; }));
    EXPECT_EQ(downs, 2);
}

TEST_F(X11HotKeyTest, ACombinationAnotherClientHoldsIsRefused)
{
    // X lets only one client grab a given key and modifier mask on a window, so this earlier grab
    // makes the backend's identical grab fail.
    xcb_connection_t* holder = xcb_connect(display.toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(holder));
    // The holder grabs the combination the refused HotKey asks for: l through its Carbon code and
    // native scan code to an X keycode, and command with shift through xModifiers.
    const quint8 keycode = static_cast<quint8>(*keyevents::nativeScanCode(keys::carbonKeyCode(Key::l)));
    const quint16 mask = X11HotKeyBackend::xModifiers(modifiers::carbonCommand | modifiers::carbonShift);
    xcb_generic_error_t* error =
        xcb_request_check(holder, xcb_grab_key_checked(holder, 0, root, mask, keycode, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
    // xcb_request_check returns null when the request succeeded.
    ASSERT_EQ(error, nullptr);

    HotKey refused(Key::l, modifiers::command | modifiers::shift, [] {});
    EXPECT_FALSE(HotKeysController::isGrabbed(*HotKeysController::numberOf(refused)));
    // Without shift this is a different combination, which is still free.
    HotKey accepted(Key::l, modifiers::command, [] {});
    EXPECT_TRUE(HotKeysController::isGrabbed(*HotKeysController::numberOf(accepted)));
    // Disconnecting the holder releases its grab.
    xcb_disconnect(holder);
}

} // namespace
