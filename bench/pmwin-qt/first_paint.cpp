// first_paint.cpp - time from a GETCOMPILEOPTS call with the dialog (the
// presenter loaded, Qt started, the main dialog built and placed) to the
// main dialog's first paint on Qt's offscreen platform. Prints microseconds
// on standard output, then cancels the dialog as Escape would.
#include "queltopt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point start;

class FirstPaint : public QObject {
  protected:
    bool eventFilter(QObject *obj, QEvent *event) override {
        if (!done_ && event->type() == QEvent::Paint && obj->objectName() == "dlg-257") {
            done_ = true;
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            std::printf("%lld\n", static_cast<long long>(us.count()));
            QMetaObject::invokeMethod(obj, "reject", Qt::QueuedConnection);
        }
        return false;
    }

  private:
    bool done_ = false;
};

// Runs when the presenter creates the application, inside the timed call.
void watchPaints() {
    qApp->installEventFilter(new FirstPaint);
}
} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUELT_UI", "qt", 1);
    qAddPreRoutine(watchPaints);
    uint8_t record[1024] = {};
    uint32_t capacity = sizeof record, action = QUELT_ACTION_DEFAULTS;
    char program[16] = "", out[1024] = "", profile[] = "", file[] = "hello.c";
    start = Clock::now();
    int32_t rc =
        GETCOMPILEOPTS(0, record, &capacity, program, out, sizeof out, 0, profile, file, &action);
    return rc == QUELT_NOT_CONFIRMED ? 0 : 1;
}
