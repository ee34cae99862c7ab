// xdisplay.cpp - a look at the X display through libxcb, loaded at run time.
//
// Why a look of its own and not Qt's: a program may ask for the screen's
// rectangle before it opens any window (GETCOMPILEOPTS does, just before its
// dialog), and with a display there only Qt could otherwise answer. Measured
// with bench/pmwin-qt/cmdline.sh when every GETCOMPILEOPTS read it, a
// build-only call too (`quelt cmdline --defaults a.c`, medians of 20 fresh
// processes):
//
//   display, answered by this look          4.1 ms
//   display, answered by starting Qt       39.6 ms
//   no display (headless)                   2.9 ms
//
// A build-only call now reads no screen at all (bench/host/windowless.sh).
// And Qt gives up on the whole process when it cannot reach the display it
// is told to use; this look tells beforehand, silently.
//
// Only the few requests needed here are declared, with the layouts of the X
// protocol's replies: the connection setup (the root screens), GetProperty
// (the server's resource string on the root window) and RandR's
// QueryVersion and GetMonitors (what Qt turns into its screens), and for the
// free area and the window manager InternAtom and GetProperty on
// _NET_WORKAREA and _NET_SUPPORTING_WM_CHECK.
#include "xdisplay.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pmwin {
namespace {

struct Connection; // xcb_connection_t
struct GenericError;
struct Cookie {
    unsigned int sequence;
};

struct RootScreen { // xcb_screen_t, the part read here
    uint32_t root;
    uint32_t defaultColormap;
    uint32_t whitePixel;
    uint32_t blackPixel;
    uint32_t currentInputMasks;
    uint16_t widthInPixels;
    uint16_t heightInPixels;
};
struct ScreenIterator {
    RootScreen *data;
    int rem;
    int index;
};

struct PropertyReply; // read through xcb_get_property_value
struct AtomReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t atom;
};
struct VersionReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t major, minor;
};
struct MonitorsReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t timestamp;
    uint32_t monitors;
};
struct MonitorInfo {
    uint32_t name;
    uint8_t primary, automatic;
    uint16_t outputs;
    int16_t x, y;
    uint16_t width, height;
};
struct MonitorIterator {
    MonitorInfo *data;
    int rem;
    int index;
};

constexpr uint32_t kAtomResourceManager = 23;
constexpr uint32_t kAtomString = 31;
constexpr uint32_t kAtomCardinal = 6;
constexpr uint32_t kAtomWindow = 33;
constexpr uint32_t kResourceWords = 64 * 1024 / 4;

template <typename F> F symbol(void *lib, const char *name) {
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

// libxcb's connection calls; every member null when the library is missing.
struct Xcb {
    void *lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    Connection *(*connect)(const char *, int *) = symbol<decltype(connect)>(lib, "xcb_connect");
    int (*hasError)(Connection *) = symbol<decltype(hasError)>(lib, "xcb_connection_has_error");
    void (*disconnect)(Connection *) = symbol<decltype(disconnect)>(lib, "xcb_disconnect");
    const void *(*setup)(Connection *) = symbol<decltype(setup)>(lib, "xcb_get_setup");
    ScreenIterator (*roots)(const void *) = symbol<decltype(roots)>(lib,
                                                                    "xcb_setup_roots_iterator");
    void (*nextScreen)(ScreenIterator *) = symbol<decltype(nextScreen)>(lib, "xcb_screen_next");
    Cookie (*getProperty)(Connection *, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          uint32_t) = symbol<decltype(getProperty)>(lib, "xcb_get_property");
    PropertyReply *(*propertyReply)(Connection *, Cookie, GenericError **) =
        symbol<decltype(propertyReply)>(lib, "xcb_get_property_reply");
    void *(*propertyValue)(const PropertyReply *) =
        symbol<decltype(propertyValue)>(lib, "xcb_get_property_value");
    int (*propertyLength)(const PropertyReply *) =
        symbol<decltype(propertyLength)>(lib, "xcb_get_property_value_length");
    Cookie (*internAtom)(Connection *, uint8_t, uint16_t,
                         const char *) = symbol<decltype(internAtom)>(lib, "xcb_intern_atom");
    AtomReply *(*atomReply)(Connection *, Cookie,
                            GenericError **) = symbol<decltype(atomReply)>(lib,
                                                                           "xcb_intern_atom_reply");

    bool keep = false; // a thread may still be inside libxcb: never unload it

    Xcb() = default;
    Xcb(const Xcb &) = delete;
    Xcb &operator=(const Xcb &) = delete;
    ~Xcb() {
        if (lib && !keep) dlclose(lib);
    }
    bool complete() const {
        return connect && hasError && disconnect && setup && roots && nextScreen && getProperty &&
               propertyReply && propertyValue && propertyLength && internAtom && atomReply;
    }
};

// libxcb-randr's monitor list (RandR 1.5), which Qt's screens come from.
struct RandR {
    void *lib = dlopen("libxcb-randr.so.0", RTLD_NOW | RTLD_LOCAL);
    Cookie (*queryVersion)(Connection *, uint32_t,
                           uint32_t) = symbol<decltype(queryVersion)>(lib,
                                                                      "xcb_randr_query_version");
    VersionReply *(*versionReply)(Connection *, Cookie, GenericError **) =
        symbol<decltype(versionReply)>(lib, "xcb_randr_query_version_reply");
    Cookie (*getMonitors)(Connection *, uint32_t,
                          uint8_t) = symbol<decltype(getMonitors)>(lib, "xcb_randr_get_monitors");
    MonitorsReply *(*monitorsReply)(Connection *, Cookie, GenericError **) =
        symbol<decltype(monitorsReply)>(lib, "xcb_randr_get_monitors_reply");
    MonitorIterator (*monitors)(const MonitorsReply *) =
        symbol<decltype(monitors)>(lib, "xcb_randr_get_monitors_monitors_iterator");

    RandR() = default;
    RandR(const RandR &) = delete;
    RandR &operator=(const RandR &) = delete;
    ~RandR() {
        if (lib) dlclose(lib);
    }
    bool complete() const {
        return queryVersion && versionReply && getMonitors && monitorsReply && monitors;
    }
};

// The one connection of this process to the display DISPLAY names, made at
// the first look and kept until release() (or the process's end). A server
// that resets when its last client leaves must not be left without clients
// between this look and Qt's own connection, or Qt may meet it resetting.
// libxcb prints the server's refusal (an authorization it does not accept)
// on standard error; a look says nothing, so that output is muted for the
// moment of the connect (the window system has one thread).
// A server that takes the connection and never answers (stopped, hung)
// would hold the caller for good, a call that shows no window too: the
// connect runs on a thread of its own and is given up after kConnectWait.
// The display then counts as one that cannot be opened, and that thread is
// left to wait (libxcb stays loaded for it; a late connection is closed).
constexpr std::chrono::seconds kConnectWait{5};

struct Attempt {
    std::mutex m;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    Connection *c = nullptr;
    int screen = 0;
};

class Probe {
  public:
    static Probe &get() {
        static Probe p;
        return p;
    }
    // Whether the display accepted the connection (also after release()).
    bool ok() {
        connect();
        return reachable_;
    }
    Connection *connection() const { return c_; }
    const Xcb &xcb() const { return x_; }
    const RootScreen *screen() const {
        ScreenIterator it = x_.roots(x_.setup(c_));
        for (int i = 0; i < screen_ && it.rem > 0; ++i)
            x_.nextScreen(&it);
        return it.rem > 0 ? it.data : nullptr;
    }
    void release() {
        if (c_) x_.disconnect(c_);
        c_ = nullptr;
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

  private:
    Probe() = default;
    ~Probe() { release(); }
    void connect() {
        if (tried_ || !x_.complete()) return;
        tried_ = true;
        std::fflush(stderr);
        int saved = dup(STDERR_FILENO);
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && quiet >= 0) dup2(quiet, STDERR_FILENO);
        c_ = connectInTime();
        if (saved >= 0 && quiet >= 0) dup2(saved, STDERR_FILENO);
        if (quiet >= 0) close(quiet);
        if (saved >= 0) close(saved);
        reachable_ = c_ && x_.hasError(c_) == 0;
        if (!reachable_) release(); // nothing to hold
    }
    // The connection, or null when the server gave no answer in time.
    Connection *connectInTime() {
        auto a = std::make_shared<Attempt>();
        auto connect = x_.connect;
        auto disconnect = x_.disconnect;
        std::thread([a, connect, disconnect] {
            int screen = 0;
            Connection *c = connect(nullptr, &screen);
            std::lock_guard<std::mutex> lock(a->m);
            if (a->abandoned) {
                disconnect(c);
                return;
            }
            a->c = c, a->screen = screen, a->done = true;
            a->answered.notify_one();
        }).detach();
        std::unique_lock<std::mutex> lock(a->m);
        if (!a->answered.wait_for(lock, kConnectWait, [&a] { return a->done; })) {
            a->abandoned = true;
            x_.keep = true;
            return nullptr;
        }
        screen_ = a->screen;
        return a->c;
    }

    Xcb x_;
    bool tried_ = false;
    bool reachable_ = false;
    int screen_ = 0;
    Connection *c_ = nullptr;
};

bool envSet(const char *name) {
    const char *v = std::getenv(name);
    return v && *v;
}

bool qtScalesNothing() {
    for (const char *scaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
        if (envSet(scaling)) return false;
    return true;
}

// The value of "Xft.dpi" in the server's resource string; empty when unset.
std::string_view xftDpi(std::string_view resources) {
    constexpr std::string_view key = "Xft.dpi:";
    while (!resources.empty()) {
        size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        return line.empty() ? std::string_view{"?"} : line;
    }
    return {};
}

// Qt takes Xft.dpi as the logical dpi and scales by it against 96.
bool serverDpiUnscaled(const Probe &s, uint32_t root) {
    const Xcb &x = s.xcb();
    Cookie c = x.getProperty(s.connection(), 0, root, kAtomResourceManager, kAtomString, 0,
                             kResourceWords);
    PropertyReply *r = x.propertyReply(s.connection(), c, nullptr);
    if (!r) return false;
    std::string_view resources(static_cast<const char *>(x.propertyValue(r)),
                               static_cast<size_t>(std::max(0, x.propertyLength(r))));
    std::string_view dpi = xftDpi(resources);
    bool unscaled = dpi.empty() || dpi == "96";
    std::free(r);
    return unscaled;
}

// Exactly one active monitor, covering the whole root window.
bool oneMonitorCovers(const Probe &s, const RootScreen &screen) {
    RandR rr;
    if (!rr.complete()) return false;
    VersionReply *v =
        rr.versionReply(s.connection(), rr.queryVersion(s.connection(), 1, 5), nullptr);
    bool monitorsKnown = v && (v->major > 1 || (v->major == 1 && v->minor >= 5));
    std::free(v);
    if (!monitorsKnown) return false;
    MonitorsReply *m =
        rr.monitorsReply(s.connection(), rr.getMonitors(s.connection(), screen.root, 1), nullptr);
    if (!m) return false;
    bool covers = false;
    if (m->monitors == 1) {
        const MonitorInfo &only = *rr.monitors(m).data;
        covers = only.x == 0 && only.y == 0 && only.width == screen.widthInPixels &&
                 only.height == screen.heightInPixels;
    }
    std::free(m);
    return covers;
}

// The 32-bit values of a property of the root window (at most count), by
// the property's name; empty when it is not set.
std::vector<uint32_t> rootProperty(const Probe &s, uint32_t root, std::string_view name,
                                   uint32_t type, uint32_t count) {
    const Xcb &x = s.xcb();
    std::vector<uint32_t> values;
    AtomReply *a = x.atomReply(
        s.connection(),
        x.internAtom(s.connection(), 1, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const uint32_t atom = a ? a->atom : 0;
    std::free(a);
    if (atom == 0) return values;
    PropertyReply *r = x.propertyReply(
        s.connection(), x.getProperty(s.connection(), 0, root, atom, type, 0, count), nullptr);
    if (!r) return values;
    const size_t n = static_cast<size_t>(std::max(0, x.propertyLength(r))) / 4;
    const auto *v = static_cast<const uint8_t *>(x.propertyValue(r));
    // Values of format 32 arrive in this host's byte order (the connection's).
    for (size_t i = 0; i < n && i < count; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, v + 4 * i, 4);
        values.push_back(value);
    }
    std::free(r);
    return values;
}

const RootScreen *lookedAtScreen() {
    Probe &s = Probe::get();
    return s.ok() && s.connection() ? s.screen() : nullptr;
}

} // namespace

bool qtWouldUseX() {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return std::strncmp(platform, "xcb", 3) == 0 && envSet("DISPLAY");
    const char *session = std::getenv("XDG_SESSION_TYPE");
    if (envSet("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0))
        return false;
    return envSet("DISPLAY");
}

bool xDisplayReachable() {
    return Probe::get().ok();
}

std::optional<Size> xScreenAsQtSeesIt() {
    static const std::optional<Size> seen = []() -> std::optional<Size> {
        if (!qtWouldUseX() || !qtScalesNothing()) return std::nullopt;
        Probe &s = Probe::get();
        if (!s.ok() || !s.connection()) return std::nullopt;
        const RootScreen *screen = s.screen();
        if (!screen || !serverDpiUnscaled(s, screen->root) || !oneMonitorCovers(s, *screen))
            return std::nullopt;
        return Size{screen->widthInPixels, screen->heightInPixels};
    }();
    return seen;
}

std::optional<RECTL> xWorkAreaAsQtSeesIt() {
    static const std::optional<RECTL> seen = []() -> std::optional<RECTL> {
        const std::optional<Size> size = xScreenAsQtSeesIt();
        const RootScreen *screen = size ? lookedAtScreen() : nullptr;
        if (!screen) return std::nullopt;
        // Qt takes the first desktop's area, as x, y, width, height from
        // the top-left corner, within the screen.
        const std::vector<uint32_t> area =
            rootProperty(Probe::get(), screen->root, "_NET_WORKAREA", kAtomCardinal, 4);
        RECTL r{0, 0, size->cx, size->cy};
        if (area.size() == 4 && area[2] > 0 && area[3] > 0) {
            const LONG left = std::clamp<LONG>(static_cast<LONG>(area[0]), 0, size->cx);
            const LONG top = std::clamp<LONG>(static_cast<LONG>(area[1]), 0, size->cy);
            r = RECTL{left, size->cy - std::min<LONG>(size->cy, top + static_cast<LONG>(area[3])),
                      std::min<LONG>(size->cx, left + static_cast<LONG>(area[2])), size->cy - top};
        }
        return r;
    }();
    return seen;
}

bool xWindowManagerRunning() {
    const RootScreen *screen = qtWouldUseX() ? lookedAtScreen() : nullptr;
    if (!screen) return false;
    return !rootProperty(Probe::get(), screen->root, "_NET_SUPPORTING_WM_CHECK", kAtomWindow, 1)
                .empty();
}

void xDisplayRelease() {
    Probe::get().release();
}

} // namespace pmwin
