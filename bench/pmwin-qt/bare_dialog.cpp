// bare_dialog.cpp - the yardstick for the first-paint benchmark: a plain Qt
// program that shows one empty dialog and reports, in microseconds on
// standard output, the time from before QApplication to its first paint.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

class EmptyDialog : public QDialog {
  public:
    Clock::time_point start;

  protected:
    void paintEvent(QPaintEvent *event) override {
        QDialog::paintEvent(event);
        if (done_) return;
        done_ = true;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        std::printf("%lld\n", static_cast<long long>(us.count()));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

  private:
    bool done_ = false;
};
} // namespace

int main(int argc, char **argv) {
    const auto start = Clock::now();
    QApplication app(argc, argv);
    EmptyDialog dialog;
    dialog.start = start;
    dialog.resize(425, 325);
    dialog.show();
    return app.exec();
}
