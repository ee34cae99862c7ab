// timers.cpp - window timers: WM_TIMER to a window every so many
// milliseconds, fired by whatever waits for input (a presenter's modal
// loop, a script's wait line) through runDueTimers().
//
// A timer fires at most once per call, however late it is: a window that
// was busy gets one WM_TIMER, not a burst of the ones it missed.
#include "core.h"

#include <algorithm>
#include <chrono>

namespace pmwin {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    HWND hwnd = 0;
    ULONG id = 0;
    std::chrono::milliseconds period{0};
    Clock::time_point due{};
};

std::vector<Timer> &timers() {
    static std::vector<Timer> t;
    return t;
}

std::vector<Timer>::iterator findTimer(HWND hwnd, ULONG id) {
    auto &t = timers();
    return std::find_if(t.begin(), t.end(),
                        [&](const Timer &x) { return x.hwnd == hwnd && x.id == id; });
}

} // namespace

LONG runDueTimers() {
    auto &t = timers();
    // Windows destroyed since the last call take their timers with them.
    std::erase_if(t, [](const Timer &x) { return !isWindow(x.hwnd); });
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<HWND, ULONG>> due;
    for (Timer &x : t)
        if (x.due <= now) {
            due.emplace_back(x.hwnd, x.id);
            x.due = now + x.period;
        }
    // A procedure may start or stop timers while it handles one.
    for (auto [hwnd, id] : due)
        if (findTimer(hwnd, id) != timers().end())
            WinSendMsg(hwnd, WM_TIMER, MPFROMLONG(id), MPVOID);
    return nextTimerDue();
}

LONG nextTimerDue() {
    auto &t = timers();
    if (t.empty()) return -1;
    Clock::time_point first = t.front().due;
    for (const Timer &x : t)
        first = std::min(first, x.due);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now());
    return static_cast<LONG>(std::max<long long>(0, wait.count()));
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeout) {
    if (!isWindow(hwnd) || id == 0) return 0;
    const std::chrono::milliseconds period(std::max<ULONG>(timeout, 1));
    auto it = findTimer(hwnd, id);
    if (it == timers().end()) {
        timers().push_back(Timer{hwnd, id, period, Clock::now() + period});
    } else {
        it->period = period;
        it->due = Clock::now() + period;
    }
    presenter().timersChanged();
    return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
    auto it = findTimer(hwnd, id);
    if (it == timers().end()) return FALSE;
    timers().erase(it);
    presenter().timersChanged();
    return TRUE;
}
}
