// pmshot - renders every dialog template of a resource script to
// OUTDIR/<id>.png through the Qt presenter on Qt's offscreen platform, with
// a title bar drawn above the dialog's client area.
//
//   pmshot SCRIPT OUTDIR [PREFIX]
//
// Each dialog runs with a procedure that only shows it: what the pictures
// show is the template, placed as a person would see it.
#include "presenter.h"
#include "quelt_version.h"
#include "resources.h"
#include "widgets.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace

int main(int argc, char **argv) {
    const char *const usage = "usage: pmshot SCRIPT OUTDIR [PREFIX]\n"
                              "  renders every dialog template of the resource SCRIPT to\n"
                              "  OUTDIR/PREFIX<id>.png\n";
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::puts("pmshot " QUELT_VERSION);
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
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pmshot: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    static const std::string script = text.str();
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
    for (const auto &[id, tmpl] : res->dialogs)
        if (WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, showOnly, mod, id, nullptr) != DID_OK) ++failures;
    return failures ? 1 : 0;
}
