// qt_steps.h - helpers of the Qt presenter tests: the widget of a handle,
// clicks where a person would click, and queued test steps.
//
// WinDlgBox blocks inside its run, so a test queues its steps; every step
// runs from a timer armed before it starts, so that a step which opens a
// nested run does not hold up the next one.
#ifndef PMWIN_QT_TEST_STEPS_H
#define PMWIN_QT_TEST_STEPS_H

#include "pmwin.h"
#include "presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace qtsteps {

inline QWidget *widgetOf(HWND h) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->property("hwnd").toUInt() == h) return top;
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->property("hwnd").toUInt() == h) return w;
    }
    return nullptr;
}

inline QWidget *control(HWND dlg, ULONG id) {
    return widgetOf(WinWindowFromID(dlg, id));
}

// A click where a person would click: on the indicator of a check box or
// radio button (their centre can lie beyond a short text).
inline void clickButton(QWidget *w) {
    QPoint at = w->rect().center();
    QStyleOptionButton opt;
    opt.initFrom(w);
    if (qobject_cast<QCheckBox *>(w))
        at = w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, w).center();
    else if (qobject_cast<QRadioButton *>(w))
        at = w->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, w).center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Runs queued steps one timer tick apart, each armed before the previous
// one runs. A watchdog ends every run if a test hangs.
class Steps {
  public:
    explicit Steps(std::deque<std::function<void()>> steps) : steps_(std::move(steps)) {
        QTimer::singleShot(0, &context_, [this] { next(); });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            ADD_FAILURE() << "a dialog run did not end";
            QCoreApplication::exit(1);
        });
        watchdog_.start(10000);
    }
    bool done() const { return steps_.empty(); }

  private:
    void next() {
        if (steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        QTimer::singleShot(10, &context_, [this] { next(); });
        step();
    }
    std::deque<std::function<void()>> steps_;
    QObject context_; // ends the pending ticks with the object
    QTimer watchdog_;
};

// Where a window's client area belongs on screen (Qt's top-left
// coordinates): the core's frame rectangle less the title bar at its top.
inline QRect clientRect(HWND hwnd) {
    const pmwin::WindowState s = pmwin::state(hwnd);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const LONG bar = pmwin::presenter().titleBarHeight();
    return QRect(QPoint(s.rect.xLeft, screen.height() - s.rect.yTop + bar),
                 QPoint(s.rect.xRight - 1, screen.height() - s.rect.yBottom - 1));
}

inline HWND openDialog(ULONG templateId) {
    for (HWND d : pmwin::openDialogs())
        if (pmwin::state(d).templateId == templateId) return d;
    return 0;
}

} // namespace qtsteps

#endif
