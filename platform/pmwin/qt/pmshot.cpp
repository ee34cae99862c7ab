// pmshot - renders every dialog template of a resource script to
// OUTDIR/<id>.png through the Qt presenter on Qt's offscreen platform, with
// a title bar drawn above the dialog's client area.
//
//   pmshot SCRIPT OUTDIR [PREFIX]
//
// Each dialog runs with a procedure that only shows it: what the pictures
// show is the template, placed as a person would see it. Status 0 only when
// every template was rendered and there was at least one; 1 when SCRIPT
// cannot be read or holds no dialog template, OUTDIR is no directory, or a
// picture cannot be written; 2 for wrong arguments.
#include "presenter.h"
#include "quelt_version.h"
#include "resources.h"
#include "widgets.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString outDir, prefix;
int failures = 0;

QWidget *windowOf(HWND dlg) {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->property("hwnd").toUInt() == dlg) return top;
    return nullptr;
}

void shoot(HWND dlg) {
    QWidget *win = windowOf(dlg);
    const ULONG id = pmwin::state(dlg).templateId;
    const QString path = QStringLiteral("%1/%2%3.png").arg(outDir, prefix).arg(id);
    if (!win || !pmqt::framePicture(win, static_cast<int>(pmwin::presenter().titleBarHeight()))
                     .save(path)) {
        std::fprintf(stderr, "pmshot: cannot write %s\n", qPrintable(path));
        ++failures;
    } else {
        std::printf("%s\n", qPrintable(path));
    }
    WinDismissDlg(dlg, DID_OK);
}

MRESULT showOnly(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        QTimer::singleShot(0, [dlg] { shoot(dlg); });
        return 0;
    }
    return msg == WM_COMMAND ? 0 : WinDefDlgProc(dlg, msg, mp1, mp2);
}

// The longest resource script read: far beyond any real one, so that a
// device named by mistake is refused instead of read without end.
constexpr size_t kScriptMax = size_t(16) << 20;

// Reads the resource script at path whole (a FIFO too, as standard input
// would be); false with the reason in why.
bool readScript(const char *path, std::string &text, std::string &why) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno); // a directory, an I/O error
        if (n <= 0) break;
        text.append(buf, size_t(n));
        if (text.size() > kScriptMax) {
            why = "longer than " + std::to_string(kScriptMax >> 20) + " MiB";
            break;
        }
    }
    close(fd);
    return why.empty();
}

// Whether the pictures can go to dir: an existing directory. False with the
// reason in why.
bool isDirectory(const char *dir, std::string &why) {
    struct stat st {};
    if (stat(dir, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        why = std::strerror(ENOTDIR);
    return why.empty();
}

} // namespace

int main(int argc, char **argv) {
    const char *const usage = "usage: pmshot SCRIPT OUTDIR [PREFIX]\n"
                              "  renders every dialog template of the resource SCRIPT to\n"
                              "  OUTDIR/PREFIX<id>.png\n"
                              "exit status: 0 all rendered; 1 SCRIPT unreadable or without a\n"
                              "  dialog template, OUTDIR no directory, or a picture not written;\n"
                              "  2 wrong arguments\n";
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::fputs(QUELT_VERSION_TEXT("pmshot"), stdout);
        return 0;
    }
    // An argument beginning with "-" is an option, never a file name.
    bool option = false;
    for (int i = 1; i < argc; ++i)
        option = option || argv[i][0] == '-';
    if (argc < 3 || argc > 4 || option) {
        std::fputs(usage, stderr);
        return 2;
    }
    // An empty OUTDIR would put the pictures at the root.
    if (!*argv[1] || !*argv[2]) {
        std::fprintf(stderr, "pmshot: %s: an empty name names no file\n",
                     *argv[1] ? "OUTDIR" : "SCRIPT");
        return 2;
    }
    static std::string script;
    std::string why;
    if (!readScript(argv[1], script, why)) {
        std::fprintf(stderr, "pmshot: cannot read %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    if (!isDirectory(argv[2], why)) {
        std::fprintf(stderr, "pmshot: cannot write to %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    outDir = QString::fromLocal8Bit(argv[2]);
    prefix = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pmwin::Presenter *qt = PmQtPresenter();
    if (!qt) return 1;
    pmwin::setPresenter(qt);

    HMODULE mod = PmRegisterResources(script.data(), script.size());
    const pmwin::Resources *res = mod ? pmwin::moduleResources(mod) : nullptr;
    if (!res) {
        std::fprintf(stderr, "pmshot: %s is not a resource script\n", argv[1]);
        return 1;
    }
    if (res->dialogs.empty()) {
        std::fprintf(stderr, "pmshot: %s holds no dialog template\n", argv[1]);
        return 1;
    }
    for (const auto &[id, tmpl] : res->dialogs)
        if (WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, showOnly, mod, id, nullptr) != DID_OK) ++failures;
    return failures ? 1 : 0;
}
