// SPDX-License-Identifier: MIT
// The real program drawing into X windows of a test client's, read back from the X server.
// ARDELUME names the program; ARDELUME_PRESENT says which way the pictures must go on this
// server ("shm" or "plain"), told by the MIT-SHM segments it holds for the program.

#include "PictureJudge.h"

#include "FireModel.h"
#include "XcbReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {
using namespace std::chrono_literals;

constexpr std::uint32_t Green = 0x00FF00; // the test windows' background, no colour of the table
constexpr std::uint32_t InputEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
    | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION
    | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE
    | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_RESIZE_REDIRECT;

std::string Hex(std::uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

/// The real program, started with the given arguments and extra environment, its standard
/// error going to a file of its own.
class TProgram {
public:
    TProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
    {
        const char* program = std::getenv("ARDELUME");
        if (!program)
            throw std::runtime_error("ARDELUME does not name the program");
        char name[] = "/tmp/ardelume-hack-XXXXXX";
        const int err = mkstemp(name);
        ErrorFile = name;
        Pid = fork();
        if (Pid == 0) {
            dup2(err, 2);
            std::vector<char*> argv { const_cast<char*>(program) };
            for (const auto& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // The test's own environment may name a screensaver's window; only the case says.
            unsetenv("XSCREENSAVER_WINDOW");
            for (const auto& e : environment)
                putenv(const_cast<char*>(e.c_str()));
            execv(program, argv.data());
            _exit(127);
        }
        close(err);
    }
    ~TProgram()
    {
        if (Pid > 0 && !Status) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        unlink(ErrorFile.c_str());
    }

    pid_t Pid { -1 };
    std::optional<int> Status;
    std::string ErrorFile;

    std::string Errors() const { return ReadFile(ErrorFile); }
    /// Waits up to `limit` for the program to end; whether it did.
    bool WaitForEnd(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!Status) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid)
                Status = status;
            else if (std::chrono::steady_clock::now() > until)
                return false;
            else
                std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    /// System V shared memory segments that the program made (memory files are not listed there).
    int SystemVSegments() const
    {
        std::istringstream table(ReadFile("/proc/sysvipc/shm"));
        std::string line;
        std::getline(table, line); // the header: key shmid perms size cpid ...
        int count = 0;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            long key, id, perms, size, cpid;
            if (fields >> key >> id >> perms >> size >> cpid && cpid == Pid)
                ++count;
        }
        return count;
    }
};

class HackTest : public testing::Test {
protected:
    void SetUp() override
    {
        Own = ConnectToDisplay();
        ASSERT_TRUE(Own) << "no X display";
        Connection = Own.get();
        Screen = FirstScreen(Connection);
    }

    /// A window of the test's own, with a background that no picture of the fire has.
    std::uint32_t MakeWindow(int width, int height, bool mapped = true)
    {
        const std::uint32_t id = xcb_generate_id(Connection);
        const std::uint32_t values[] = { Green };
        xcb_create_window(Connection, XCB_COPY_FROM_PARENT, id, Screen->root, 10, 10, static_cast<std::uint16_t>(width),
            static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual,
            XCB_CW_BACK_PIXEL, values);
        if (mapped)
            xcb_map_window(Connection, id);
        xcb_aux_sync();
        return id;
    }
    void Resize(std::uint32_t window, int width, int height)
    {
        const std::uint32_t size[] = { static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height) };
        xcb_configure_window(Connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { RoundTrip(Connection); }

    std::string WaitForPicture(std::uint32_t window, const TExpected& expected)
    {
        return ::WaitForPicture(Connection, window, expected);
    }

    xcb_get_window_attributes_reply_t Attributes(std::uint32_t window)
    {
        const TReply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, window), nullptr));
        return reply ? *reply : xcb_get_window_attributes_reply_t {};
    }

    TXcbConnection Own;
    xcb_connection_t* Connection { nullptr };
    xcb_screen_t* Screen { nullptr };
};

/// The logging that says which way pictures go to the X server, for the messages of failures.
const std::vector<std::string> PresentLogging { "QT_LOGGING_RULES=ardelume.present.info=true" };

/// The MIT-SHM segments that the X server holds for clients other than the test's own, as
/// its X-Resource extension counts them, or nothing where it cannot say.
std::optional<int> ShmSegmentsOfOthers(xcb_connection_t* c)
{
    const TReply<xcb_res_query_clients_reply_t> clients(
        xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr));
    if (!clients)
        return std::nullopt;
    // The server names resource types by atoms that it makes only as it lists them: the name
    // is made here, not looked up.
    const TReply<xcb_intern_atom_reply_t> type(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, 6, "ShmSeg"), nullptr));
    if (!type)
        return std::nullopt;
    const std::uint32_t own = xcb_get_setup(c)->resource_id_base;
    int segments = 0;
    for (auto client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem;
         xcb_res_client_next(&client)) {
        if (client.data->resource_base == own)
            continue;
        const TReply<xcb_res_query_client_resources_reply_t> resources(xcb_res_query_client_resources_reply(
            c, xcb_res_query_client_resources(c, client.data->resource_base), nullptr));
        if (!resources)
            continue; // the client went meanwhile
        for (auto kind = xcb_res_query_client_resources_types_iterator(resources.get()); kind.rem;
             xcb_res_type_next(&kind))
            if (kind.data->resource_type == type->atom)
                segments += static_cast<int>(kind.data->count);
    }
    return segments;
}

// MIT-SHM where the server offers it to the program, plain puts elsewhere: the X server holds
// a shared memory segment for the program in the first case and none in the second.
void ExpectPresentedAsThisServerAllows(xcb_connection_t* c, const TProgram& program)
{
    const std::string expected = std::getenv("ARDELUME_PRESENT") ? std::getenv("ARDELUME_PRESENT") : "shm";
    const std::optional<int> segments = ShmSegmentsOfOthers(c);
    ASSERT_TRUE(segments) << "the X server's X-Resource extension did not answer";
    if (expected == "shm")
        EXPECT_GE(*segments, 1) << "no MIT-SHM segment held for the program; it said: " << program.Errors();
    else
        EXPECT_EQ(*segments, 0) << "MIT-SHM segments held where the program must put plain images; it said: "
                                << program.Errors();
}

// The picture must fill the shorter side, centred and black around, and follow the window's
// size: here a size scaled by a fraction, a size of exactly one cell per pixel, and twice
// that, where each cell must be a 2 x 2 square. The window is the test's own, unmapped at
// first: the program must not map it, move it or select input on it.
TEST_F(HackTest, FillsTheWindowFollowsItsSizeAndEndsWithIt)
{
    const std::uint32_t window = MakeWindow(800, 600, false);
    TProgram hack({ "--window-id", Hex(window) }, PresentLogging);
    // Once the program watches the window's structure, it has seen the window.
    for (int tries = 0; tries < 200 && !(Attributes(window).all_event_masks & XCB_EVENT_MASK_STRUCTURE_NOTIFY); ++tries)
        std::this_thread::sleep_for(50ms);
    const auto watched = Attributes(window);
    ASSERT_TRUE(watched.all_event_masks & XCB_EVENT_MASK_STRUCTURE_NOTIFY) << hack.Errors();
    EXPECT_EQ(watched.all_event_masks & InputEvents, 0u) << "the program selected input events on the window";
    EXPECT_EQ(watched.map_state, XCB_MAP_STATE_UNMAPPED) << "the program mapped the window";
    xcb_map_window(Connection, window);
    xcb_aux_sync();

    const TExpected sizes[] = { { 800, 600, 600, 100, 0 }, { 1040, 520, 520, 260, 0 }, { 1560, 1040, 1040, 260, 0 },
        { 600, 900, 600, 0, 150 } };
    for (const TExpected& size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        if (size.Width != 800)
            Resize(window, size.Width, size.Height);
        EXPECT_EQ(WaitForPicture(window, size), "");
        const TReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, window), nullptr));
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->x, 10);
        EXPECT_EQ(geometry->y, 10);
        EXPECT_EQ(geometry->width, size.Width);
        EXPECT_EQ(geometry->height, size.Height);
    }
    ExpectPresentedAsThisServerAllows(Connection, hack);

    xcb_destroy_window(Connection, window);
    xcb_aux_sync();
    ASSERT_TRUE(hack.WaitForEnd(1s)) << "the program still runs a second after its window went";
    EXPECT_TRUE(WIFEXITED(*hack.Status) && WEXITSTATUS(*hack.Status) == 0) << "status " << *hack.Status;
}

// xscreensaver stops a hack with SIGTERM: it must end at once, silently, without a core and
// without leaving a shared memory segment behind.
TEST_F(HackTest, EndsQuietlyOnSigterm)
{
    const std::uint32_t window = MakeWindow(700, 560);
    TProgram hack({ "-window-id", std::to_string(window) });
    ASSERT_EQ(WaitForPicture(window, { 700, 560, 560, 70, 0 }), "") << hack.Errors();
    kill(hack.Pid, SIGTERM);
    ASSERT_TRUE(hack.WaitForEnd(1s)) << "the program still runs a second after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*hack.Status) && WTERMSIG(*hack.Status) == SIGTERM) << "status " << *hack.Status;
    EXPECT_FALSE(WCOREDUMP(*hack.Status));
    EXPECT_EQ(hack.Errors(), "");
    EXPECT_EQ(hack.SystemVSegments(), 0);
    xcb_destroy_window(Connection, window);
    xcb_aux_sync();
}

// With --no-balls only the start band burns: nothing above it is ever lit. (The balls start
// along the top of the field and would be drawn within a tick.)
TEST_F(HackTest, NoBallsLeavesOnlyTheBandBurning)
{
    constexpr int BandTop = 518, FlamesReach = 480;
    const std::uint32_t window = MakeWindow(DrawSize, DrawSize); // one pixel per cell
    TProgram hack({ "--window-id", Hex(window), "--no-balls" });
    std::vector<std::uint32_t> shot;
    // The fire's picture covers the whole window, whose background is green.
    const auto drawn = [&] {
        return std::none_of(shot.begin(), shot.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) == Green; });
    };
    const auto bandLit = [&] {
        for (int x = 0; x < DrawSize; ++x)
            if ((shot[BandTop * DrawSize + x] & 0xFFFFFFu) == 0
                || (shot[(BandTop + 1) * DrawSize + x] & 0xFFFFFFu) == 0)
                return false;
        return true;
    };
    const auto litAbove = [&] {
        int lit = 0;
        for (int y = 0; y < FlamesReach; ++y)
            for (int x = 0; x < DrawSize; ++x)
                lit += (shot[static_cast<std::size_t>(y) * DrawSize + x] & 0xFFFFFFu) != 0;
        return lit;
    };
    // Every picture of the fire is checked until the band burns across and four different
    // pictures have shown, each at least one tick after the one before. The first may be the
    // canvas before any tick; balls that the first tick stamps are drawn by the second's pass.
    std::vector<std::uint32_t> last;
    int pictures = 0;
    for (int tries = 0; tries < 2000; ++tries) {
        shot = ::ReadBack(Connection, window, DrawSize, DrawSize);
        ASSERT_FALSE(shot.empty());
        if (drawn()) {
            ASSERT_EQ(litAbove(), 0) << "pixels lit above row " << FlamesReach << " in picture " << pictures + 1;
            if (shot != last) {
                ++pictures;
                last = shot;
            }
            if (pictures >= 4 && bandLit())
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(pictures, 4) << "the picture did not change three times: " << hack.Errors();
    ASSERT_TRUE(bandLit()) << "the band never burnt across the field: " << hack.Errors();
    xcb_destroy_window(Connection, window);
    xcb_aux_sync();
    ASSERT_TRUE(hack.WaitForEnd(1s));
}

// --root draws on the screen's root window unless XSCREENSAVER_WINDOW names the window a
// screensaver made for its hacks, hex as xscreensaver writes it or decimal.
TEST_F(HackTest, RootMeansTheScreensaversWindowWhereOneIsNamed)
{
    struct TCase {
        const char* Name;
        bool Named;
        bool Decimal;
    } cases[] = { { "no XSCREENSAVER_WINDOW", false, false }, { "hex", true, false }, { "decimal", true, true } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint32_t window = c.Named ? MakeWindow(760, 600) : Screen->root;
        const TExpected expected = c.Named
            ? TExpected { 760, 600, 600, 80, 0 }
            : TExpected { Screen->width_in_pixels, Screen->height_in_pixels,
                  std::min(Screen->width_in_pixels, Screen->height_in_pixels),
                  (Screen->width_in_pixels - std::min(Screen->width_in_pixels, Screen->height_in_pixels)) / 2,
                  (Screen->height_in_pixels - std::min(Screen->width_in_pixels, Screen->height_in_pixels)) / 2 };
        std::vector<std::string> environment;
        if (c.Named)
            environment.push_back("XSCREENSAVER_WINDOW=" + (c.Decimal ? std::to_string(window) : Hex(window)));
        TProgram hack({ "-root" }, environment);
        EXPECT_EQ(WaitForPicture(window, expected), "") << hack.Errors();
        if (c.Named) {
            // The root window is not drawn on: the named window's watcher is the only one.
            EXPECT_FALSE(Attributes(Screen->root).all_event_masks & XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            xcb_destroy_window(Connection, window);
            xcb_aux_sync();
            ASSERT_TRUE(hack.WaitForEnd(1s));
            EXPECT_TRUE(WIFEXITED(*hack.Status) && WEXITSTATUS(*hack.Status) == 0);
        } else {
            kill(hack.Pid, SIGTERM);
            ASSERT_TRUE(hack.WaitForEnd(1s));
        }
    }
}

// xscreensaver's settings start a hack's preview as "-root -window-id <preview>", with
// XSCREENSAVER_WINDOW naming the preview too. The window id wins over --root, and over a
// screensaver's window that XSCREENSAVER_WINDOW names elsewhere.
TEST_F(HackTest, WindowIdWinsOverRoot)
{
    struct TCase {
        const char* Name;
        bool ElsewhereNamed;
        std::vector<std::string> Arguments;
    } cases[] = {
        { "as the settings' preview starts it", false, { "-root", "-window-id" } },
        { "with XSCREENSAVER_WINDOW naming another window", true, { "--window-id", "--root" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The other window stays unmapped, so that it covers no part of the preview.
        const std::uint32_t preview = MakeWindow(800, 600);
        const std::uint32_t elsewhere = MakeWindow(640, 480, false);
        std::vector<std::string> arguments = c.Arguments;
        // The id follows -window-id, wherever that stands.
        const auto at = std::find(arguments.begin(), arguments.end(), c.ElsewhereNamed ? "--window-id" : "-window-id");
        arguments.insert(at + 1, Hex(preview));
        TProgram hack(arguments, { "XSCREENSAVER_WINDOW=" + Hex(c.ElsewhereNamed ? elsewhere : preview) });
        EXPECT_EQ(WaitForPicture(preview, { 800, 600, 600, 100, 0 }), "") << hack.Errors();
        // Only the preview is watched: neither the root window nor the other one is drawn on.
        EXPECT_FALSE(Attributes(Screen->root).all_event_masks & XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        EXPECT_FALSE(Attributes(elsewhere).all_event_masks & XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        xcb_destroy_window(Connection, preview);
        xcb_destroy_window(Connection, elsewhere);
        xcb_aux_sync();
        ASSERT_TRUE(hack.WaitForEnd(1s));
        EXPECT_TRUE(WIFEXITED(*hack.Status) && WEXITSTATUS(*hack.Status) == 0) << hack.Errors();
    }
}
} // namespace
