// main.cpp - a host on Qt of its own: a window made with Qt Widgets, whose
// "Options..." button opens the library's options dialogs.
//
// The program makes the one QApplication; the window system's Qt presenter
// finds it and shows the dialogs in it, never making a second one. The
// dialogs run as nested modal loops on this thread, so the program's own
// window keeps repainting meanwhile (its clock goes on ticking); the window
// is disabled for the call, because the library must not be entered again
// while a call is running. A help instance makes HELP and F1 in the dialogs
// show the library's help panels.
//
//   qt-host [--script FILE]
//
// With --script the dialogs follow FILE (docs/scripts.md) instead of a
// person: the program presses "Options..." itself, prints what the call
// gave and ends. Either way it prints the invocation string of each call.
#include <quelt/pmwin.h>
#include <quelt/queltopt.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

char source[] = "hello.c";

// The project's options record; empty until the first OK.
std::vector<uint8_t> record;

// Runs the options dialogs on the record; the string, or "" when not confirmed.
QString editOptions(QWidget &window) {
    std::vector<uint8_t> buffer(QUELT_RECORD_MAX, 0);
    std::copy(record.begin(), record.end(), buffer.begin());
    uint32_t length = static_cast<uint32_t>(buffer.size());
    std::vector<char> out(QUELT_STRING_MAX + sizeof source + 2, '\0');
    uint32_t action = record.empty() ? QUELT_ACTION_DEFAULTS : 0u;

    window.setEnabled(false); // no second call while this one runs
    int32_t rc = GETCOMPILEOPTS(0, buffer.data(), &length, nullptr, out.data(),
                                static_cast<uint32_t>(out.size()), 0, nullptr, source, &action);
    window.setEnabled(true);
    if (rc != QUELT_DONE) return QString();
    if (action & QUELT_ACTION_SAVE) record.assign(buffer.begin(), buffer.begin() + length);
    return QString::fromLatin1(out.data());
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv); // the one application object of the process
    const char *script = argc == 3 && std::strcmp(argv[1], "--script") == 0 ? argv[2] : nullptr;
    if (argc != 1 && !script) {
        std::fprintf(stderr, "usage: qt-host [--script FILE]\n");
        return 2;
    }
    if (script && !PmLoadScript(script)) {
        std::fprintf(stderr, "qt-host: %s\n", PmScriptError());
        return 3;
    }

    HAB hab = WinInitialize(0);
    HELPINIT init{};
    init.cb = sizeof init;
    init.idHelpTable = QUELT_HELP_TABLE; // module 0: the library's own
    init.pszHelpWindowTitle = "Compiler Options Help";
    HWND help = WinCreateHelpInstance(hab, &init);
    WinAssociateHelpInstance(help, HWND_DESKTOP); // the dialogs have no owner of ours

    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt host"));
    auto *layout = new QVBoxLayout(&window);
    auto *clock = new QLabel(&window);
    auto *string = new QLabel(QStringLiteral("(no options yet)"), &window);
    auto *options = new QPushButton(QStringLiteral("Options..."), &window);
    layout->addWidget(clock);
    layout->addWidget(string);
    layout->addWidget(options);
    QTimer tick; // goes on while the dialogs run
    QObject::connect(&tick, &QTimer::timeout, clock, [clock] {
        clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    });
    tick.start(50);

    int status = 0;
    QObject::connect(options, &QPushButton::clicked, &window, [&] {
        const QString s = editOptions(window);
        string->setText(s.isEmpty() ? QStringLiteral("(not confirmed)") : s);
        std::printf("invocation string: %s\n", s.isEmpty() ? "(not confirmed)" : qPrintable(s));
        std::printf("presenter: %s; application objects: %s\n", PmPresenterName(),
                    QCoreApplication::instance() == &app ? "one, this program's" : "another one");
        if (script) {
            status = PmEndScript() ? 0 : 3;
            if (status) std::fprintf(stderr, "qt-host: %s\n", PmScriptError());
            app.quit();
        }
    });
    window.resize(360, 140);
    window.show();
    if (script) QTimer::singleShot(0, options, &QPushButton::click);

    const int ran = app.exec();
    WinDestroyHelpInstance(help);
    WinTerminate(hab);
    return ran ? ran : status;
}
