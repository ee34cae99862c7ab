// window.cpp - the procedure of the workbench's main window (template
// WB_MAIN) and of its Settings dialog (WB_SET).
//
// The message list is the road of a compiler message as the library expects
// it: the compiler's lines go into a list window as they come; the parser
// (PARSEERROR) is called with a recognised line selected, which tags every
// line it recognises and extends the file-name list; the message a person
// picks is handed to the parser selected, and its answer (the file's place
// in the file-name list, the tag's line number) is what the viewer shows.
#include "workbench.h"

#include "ids.h"
#include "invocation.h"
#include "project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr ULONG kTimer = 1;
constexpr ULONG kTimerMs = 50;
// Item handle of a line the parser has not tagged: its offset byte is not
// 0, which no tag ever has.
constexpr ULONG kNoTag = 0x00FF0000u;
// The longest file the viewer reads.
constexpr off_t kViewerMax = off_t(16) << 20;

// The window's data; one workbench window per process.
Workbench *wbOf = nullptr;

LONG send(HWND hwnd, ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
    return LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2));
}

HWND control(ULONG id) {
    return WinWindowFromID(wbOf->hwnd, id);
}

void setText(ULONG id, const std::string &text) {
    WinSetWindowText(control(id), text.c_str());
}

std::string itemText(HWND list, LONG i) {
    LONG n = send(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i));
    if (n < 0) return {};
    n = std::min<LONG>(n, 0xFFFE); // the buffer's size travels in 16 bits
    std::string text(static_cast<size_t>(n) + 1, '\0');
    send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, n + 1), MPFROMP(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

LONG selection(ULONG id) {
    return send(control(id), LM_QUERYSELECTION);
}

void select(HWND list, LONG i) {
    if (i == LIT_NONE)
        send(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
    else
        send(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
}

bool building() {
    return wbOf->road && !wbOf->road->done();
}

// ---- Status line ----

std::string plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool tagged(ULONG tag) {
    return (tag & 0x00FF0000u) == 0;
}

// What a tagged line is: error or warning, as the parser read it, else by
// the word the compiler put in it.
enum class Severity { Error, Warning, Other };
Severity severityOf(LONG i, const std::string &line) {
    const auto &details = wbOf->details;
    if (static_cast<size_t>(i) < details.size() && details[i].bSeverity != QUELT_SEVERITY_NONE) {
        const uint8_t s = details[i].bSeverity;
        return s == QUELT_SEVERITY_ERROR || s == QUELT_SEVERITY_FATAL ? Severity::Error
               : s == QUELT_SEVERITY_WARNING                          ? Severity::Warning
                                                                      : Severity::Other;
    }
    std::string low(line);
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t at = low.find(')');
    std::string rest = at == std::string::npos ? low : low.substr(at);
    if (rest.find("warning") != std::string::npos) return Severity::Warning;
    if (rest.find("error") != std::string::npos) return Severity::Error;
    return Severity::Other;
}

std::string counts() {
    HWND list = control(WB_MESSAGES);
    size_t errors = 0, warnings = 0;
    for (LONG i = 0, n = send(list, LM_QUERYITEMCOUNT); i < n; ++i) {
        if (!tagged(ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i))))) continue;
        Severity s = severityOf(i, itemText(list, i));
        errors += s == Severity::Error;
        warnings += s == Severity::Warning;
    }
    return plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings");
}

// The last build's state: building (which file), or how it ended.
std::string buildState() {
    Workbench &wb = *wbOf;
    if (wb.statuses.empty()) return "Ready";
    if (building()) {
        size_t at = static_cast<size_t>(std::find(wb.statuses.begin(), wb.statuses.end(), -1) -
                                        wb.statuses.begin());
        if (at >= wb.compiles.size()) at = wb.compiles.size() - 1;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - wb.began)
                                 .count();
        return "Building " + std::to_string(at + 1) + "/" + std::to_string(wb.compiles.size()) +
               ": " + wb.compiles[at] + ", " + std::to_string(seconds) + " s";
    }
    int status = 0;
    size_t ended = 0;
    for (int s : wb.statuses)
        if (s >= 0) ++ended, status = status ? status : s;
    std::string text = wb.stopped ? "Build stopped" : "Build ended";
    text += ": exit status " + std::to_string(status) + "; " + counts();
    if (ended < wb.compiles.size())
        text += " (" + std::to_string(ended) + " of " + std::to_string(wb.compiles.size()) +
                " files compiled)";
    if (wb.dropped) text += "; " + plural(wb.dropped, "line", "lines") + " of output not shown";
    for (const std::string &r : wb.refusals)
        text += "; " + r;
    return text;
}

void showStatus() {
    std::string text = buildState();
    if (!wbOf->note.empty()) text += " - " + wbOf->note;
    setText(WB_STATUS, text);
}

void say(const std::string &note) {
    wbOf->note = note;
    showStatus();
}

// ---- Buttons that depend on the state ----

void enableControls() {
    const bool busy = building();
    for (ULONG id :
         {WB_OPTIONS, WB_BUILD, WB_BUILD_ALL, WB_SETTINGS, WB_ADD, WB_ADD_FILE, WB_REMOVE})
        WinEnableWindow(control(id), !busy);
    WinEnableWindow(control(WB_STOP), busy);
    WinEnableWindow(control(WB_EDIT), !wbOf->viewerFile.empty());
}

// ---- Sources and the invocation string ----

std::string selectedSource() {
    LONG i = selection(WB_SOURCES);
    return i < 0 ? std::string() : itemText(control(WB_SOURCES), i);
}

void showString() {
    Workbench &wb = *wbOf;
    std::string source = selectedSource();
    Invocation inv;
    bool ok = build_invocation(wb.lib, wb.record, wb.record.empty(),
                               source.empty() ? nullptr : &source, inv);
    setText(WB_STRING, ok ? inv.text : "(the library could not build the string)");
}

void fillSources(LONG select_at) {
    HWND list = control(WB_SOURCES);
    send(list, LM_DELETEALL);
    for (const std::string &s : wbOf->settings.sources)
        send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s.c_str()));
    LONG n = send(list, LM_QUERYITEMCOUNT);
    if (n > 0) select(list, std::clamp<LONG>(select_at, 0, n - 1));
    showString();
}

bool saveSettings() {
    std::string error;
    if (write_settings(wbOf->settingsPath, wbOf->settings, error)) return true;
    say("the settings cannot be written: " + error);
    return false;
}

void addSource() {
    char buf[1024] = "";
    WinQueryWindowText(control(WB_NEW_SOURCE), sizeof buf, buf);
    std::string name = buf;
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    auto &sources = wbOf->settings.sources;
    if (name.empty()) return say("type a source file's name to add it");
    if (name.find(';') != std::string::npos)
        return say("a source name cannot hold ';' (it separates the sources)");
    if (std::find(sources.begin(), sources.end(), name) != sources.end())
        return say(name + " is a source already");
    sources.push_back(name);
    if (!saveSettings()) {
        sources.pop_back();
        return;
    }
    WinSetWindowText(control(WB_NEW_SOURCE), "");
    fillSources(static_cast<LONG>(sources.size()) - 1);
    say("added " + name);
}

// Add File...: the file dialog, in the project's directory; the file chosen is added by
// its name relative to that directory when it lies below it, else by its full path.
void addChosenSource() {
    FILEDLG f{};
    f.cbSize = sizeof f;
    f.pszTitle = "Add a Source";
    if (!WinFileDlg(HWND_DESKTOP, wbOf->hwnd, &f)) return say("the file dialog cannot be shown");
    if (f.lReturn != DID_OK) return;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::canonical(".", ec), chosen = f.szFullFile;
    const std::filesystem::path below =
        ec ? std::filesystem::path() : chosen.lexically_relative(here);
    const bool inside = !below.empty() && *below.begin() != "..";
    WinSetWindowText(control(WB_NEW_SOURCE), (inside ? below : chosen).c_str());
    addSource();
}

void removeSource() {
    LONG i = selection(WB_SOURCES);
    auto &sources = wbOf->settings.sources;
    if (i < 0 || static_cast<size_t>(i) >= sources.size()) return say("select a source to remove");
    std::string name = sources[static_cast<size_t>(i)];
    sources.erase(sources.begin() + i);
    if (!saveSettings()) {
        sources.insert(sources.begin() + i, name);
        return;
    }
    fillSources(i);
    say("removed " + name);
}

// ---- Options: the library's dialogs, owned by this window ----

void options() {
    Workbench &wb = *wbOf;
    // As quelt edit: no dialog opens whose work could not be saved.
    std::string why;
    if (!project_storable(wb.target, why))
        return say(wb.project + " cannot be stored (" + why + "); no dialog was opened");
    std::string source = selectedSource();
    std::vector<uint8_t> buffer = wb.record;
    const uint32_t capacity = static_cast<uint32_t>(std::max(buffer.size(), kRecordRoom));
    buffer.resize(capacity, 0);
    std::vector<char> out(kStringRoom, '\0');
    char pgm[QUELT_PROGRAM_NAME_SIZE] = "";
    uint32_t len = capacity;
    uint32_t action = wb.record.empty() ? QUELT_ACTION_DEFAULTS : 0u;
    int32_t rc = wb.lib.getCompileOpts(wb.hwnd, buffer.data(), &len, pgm, out.data(),
                                       static_cast<uint32_t>(out.size()), 0, nullptr,
                                       source.empty() ? nullptr : source.data(), &action);
    const bool confirmed = rc == QUELT_DONE && (!wb.lib.basic || len != capacity);
    if (rc == QUELT_NO_SPACE) return say("the options did not fit; nothing stored");
    if (!confirmed) return say("options not confirmed, nothing changed");
    if (!(action & QUELT_ACTION_SAVE)) {
        setText(WB_STRING, out.data());
        return say("options confirmed, not saved with the project");
    }
    std::string error;
    if (!store_project(wb.target, buffer.data(), len, error))
        return say("the options cannot be stored: " + error);
    wb.record.assign(buffer.begin(), buffer.begin() + len);
    showString();
    say("options saved with the project");
}

// ---- Settings dialog ----

void fillSettings(HWND dlg, const BuildSettings &s) {
    struct Field {
        ULONG id;
        const std::string *text;
    } fields[] = {
        {WB_SET_COMPILER, &s.compiler}, {WB_SET_DRIVES, &s.drives}, {WB_SET_DOSPATH, &s.dosPath}};
    for (const Field &f : fields) {
        HWND h = WinWindowFromID(dlg, f.id);
        send(h, EM_SETTEXTLIMIT, MPFROMSHORT(1023));
        WinSetWindowText(h, f.text->c_str());
    }
    send(WinWindowFromID(dlg, s.session == "dos" ? WB_SET_DOS : WB_SET_POSIX), BM_SETCHECK,
         MPFROMSHORT(1));
    std::string file = "Stored in " + wbOf->settingsPath;
    WinSetWindowText(WinWindowFromID(dlg, WB_SET_FILE), file.c_str());
}

std::string fieldText(HWND dlg, ULONG id) {
    char buf[1024] = "";
    WinQueryWindowText(WinWindowFromID(dlg, id), sizeof buf, buf);
    return buf;
}

MRESULT settingsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        fillSettings(dlg, wbOf->settings);
        return 0;
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == WB_SET_OK) {
        BuildSettings s = wbOf->settings;
        s.compiler = fieldText(dlg, WB_SET_COMPILER);
        s.drives = fieldText(dlg, WB_SET_DRIVES);
        s.dosPath = fieldText(dlg, WB_SET_DOSPATH);
        s.session = send(WinWindowFromID(dlg, WB_SET_DOS), BM_QUERYCHECK) ? "dos" : "posix";
        std::string error;
        if (!write_settings(wbOf->settingsPath, s, error)) {
            WinMessageBox(HWND_DESKTOP, dlg, ("The settings cannot be written: " + error).c_str(),
                          "Build Settings", 0, MB_OK | MB_ICONHAND | MB_MOVEABLE);
            return 0;
        }
        wbOf->settings = s;
        WinDismissDlg(dlg, DID_OK);
        return 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

void settingsDialog() {
    ULONG r = WinDlgBox(HWND_DESKTOP, wbOf->hwnd, settingsProc, wbOf->module, WB_SET, nullptr);
    say(r == DID_OK ? "settings stored in " + wbOf->settingsPath : "settings not changed");
}

// ---- Building ----

void seedFileNames() {
    send(wbOf->fileNames, LM_DELETEALL);
    for (const std::string &s : wbOf->settings.sources)
        send(wbOf->fileNames, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s.c_str()));
}

// The drive map messages are read through: the settings', else the one
// vmgate takes.
std::string parserDrives() {
    if (!wbOf->settings.drives.empty()) return wbOf->settings.drives;
    const char *env = std::getenv("VMGATE_DOS_DRIVES");
    return env ? env : "";
}

// The parser with line i of the message list selected; the selection is
// given back as it was. Result 0: the line was recognised, *file holds its
// file's place in the file-name list, and every recognised line is tagged.
// Where the library has PARSEERROREX, messages are read as a DOS session
// names files (its drive map, either separator, any case, DOSBox's aliases)
// and in the forms today's tools print too, and each tagged line's details
// (severity, column) come back into details.
SHORT parseWith(LONG i, USHORT *file, std::vector<QUELT_LINE_DETAIL> *details = nullptr) {
    const Library &lib = wbOf->lib;
    HWND list = control(WB_MESSAGES);
    LONG was = send(list, LM_QUERYSELECTION);
    if (was != i) select(list, i);
    USHORT start = 0, end = 0, current = 0;
    ULONG action = 0;
    SHORT rc = 1;
    if (lib.parseErrorEx) {
        const std::string drives = parserDrives();
        QUELT_PARSE_OPTIONS o = {sizeof o, QUELT_PARSE_DOS_NAMES | QUELT_PARSE_FORMS,
                                 drives.c_str(), nullptr, 0};
        if (details) {
            details->assign(static_cast<size_t>(send(list, LM_QUERYITEMCOUNT)), {});
            o.pDetails = details->data();
            o.cDetails = static_cast<uint32_t>(details->size());
        }
        rc = lib.parseErrorEx(list, &start, &end, wbOf->fileNames, &current, nullptr, &action, &o);
    } else {
        rc = lib.parseError(list, &start, &end, wbOf->fileNames, &current, nullptr, &action);
    }
    if (was != i) select(list, was);
    if (file) *file = current;
    return rc;
}

// Tags the lines from first on: the first of them the parser recognises,
// selected, has it tag them all.
void tagFrom(LONG first) {
    if (!wbOf->lib.parseError) return;
    HWND list = control(WB_MESSAGES);
    for (LONG i = first, n = send(list, LM_QUERYITEMCOUNT); i < n; ++i) {
        if (tagged(ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i))))) return;
        std::vector<QUELT_LINE_DETAIL> details;
        if (parseWith(i, nullptr, &details) == 0) {
            wbOf->details = std::move(details);
            return;
        }
    }
}

// The road's settings from the project's.
quelt::RoadSettings roadSettings() {
    const Workbench &wb = *wbOf;
    quelt::RoadSettings rs;
    rs.vmgate = wb.vmgate;
    rs.directory = ".";
    rs.dos = wb.settings.session == "dos";
    rs.dosDrives = wb.settings.drives;
    rs.dosPath = wb.settings.dosPath;
    // Drives and DosPath not set: the caller's, as vmgate would take them.
    for (auto [field, variable] :
         {std::pair{&rs.dosDrives, "VMGATE_DOS_DRIVES"}, std::pair{&rs.dosPath, "VMGATE_DOS_PATH"}})
        if (field->empty() && std::getenv(variable)) *field = std::getenv(variable);
    rs.compiler = wb.settings.compiler;
    rs.switchesVariable = wb.settings.switchesVariable;
    rs.responseFiles = wb.settings.responseFiles == "yes" || wb.settings.responseFiles == "1";
    // Every file is compiled, so that one build shows all the messages.
    rs.keepGoing = true;
    return rs;
}

void startBuild(bool all) {
    Workbench &wb = *wbOf;
    if (wb.settings.compiler.empty()) return say("no compiler is set: name it in Settings");
    const std::string &session = wb.settings.session;
    if (!session.empty() && session != "dos" && session != "posix")
        return say("the settings' Session is " + session + "; it can be dos or posix");
    std::vector<std::string> sources;
    if (all)
        sources = wb.settings.sources;
    else if (std::string s = selectedSource(); !s.empty())
        sources.push_back(s);
    if (sources.empty()) return say(all ? "the project has no sources" : "select a source");
    quelt::RoadSettings rs = roadSettings();
    std::vector<quelt::RoadSource> road;
    for (const std::string &s : sources) {
        quelt::RoadSource r;
        // The source as the compiler sees it (DOS: its DOS name).
        r.name = quelt::road_source_name(rs, s);
        Invocation inv;
        if (!build_invocation(wb.lib, wb.record, wb.record.empty(), &r.name, inv))
            return say("the library could not build the invocation string for " + s);
        r.invocation = inv.text;
        while (!r.invocation.empty() && r.invocation.back() == ' ')
            r.invocation.pop_back();
        road.push_back(r);
    }
    send(control(WB_MESSAGES), LM_DELETEALL);
    wb.details.clear();
    seedFileNames();
    wb.dropped = 0;
    wb.compiles = sources;
    wb.statuses.assign(sources.size(), -1);
    wb.refusals.clear();
    wb.stopped = false;
    wb.began = std::chrono::steady_clock::now();
    wb.road = std::make_unique<quelt::BuildRoad>(rs, road);
    std::string error;
    if (!wb.road->start(error)) {
        wb.road.reset();
        wb.statuses.clear();
        return say("the build cannot start: " + error);
    }
    wb.note.clear();
    WinStartTimer(0, wb.hwnd, kTimer, kTimerMs);
    enableControls();
    showStatus();
}

void showMessage(LONG i);

void addLine(const std::string &text) {
    HWND list = control(WB_MESSAGES);
    if (send(list, LM_QUERYITEMCOUNT) >= LONG(QUELT_PARSE_LIST_MAX)) {
        ++wbOf->dropped;
        return;
    }
    LONG at = send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text.c_str()));
    if (at >= 0) send(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(kNoTag));
}

void buildEvents() {
    Workbench &wb = *wbOf;
    if (!wb.road) return;
    HWND list = control(WB_MESSAGES);
    const LONG first = send(list, LM_QUERYITEMCOUNT);
    for (const quelt::RoadEvent &e : wb.road->pump(0)) {
        if (e.kind == quelt::RoadEventKind::Line) addLine(e.text);
        if (e.kind != quelt::RoadEventKind::Ended || e.source >= wb.statuses.size()) continue;
        const std::string &src = wb.compiles[e.source];
        switch (e.end) {
        case quelt::RoadEnd::Ran:
            wb.statuses[e.source] = e.status;
            break;
        case quelt::RoadEnd::Refused:
        case quelt::RoadEnd::NotRun:
            wb.statuses[e.source] = e.status ? e.status : 1;
            wb.refusals.push_back(src + ": " + e.text);
            break;
        case quelt::RoadEnd::Stopped:
            break;
        }
    }
    tagFrom(first);
    if (!building()) {
        WinStopTimer(0, wb.hwnd, kTimer);
        enableControls();
        // The first message is shown unless a person picked one meanwhile.
        if (send(list, LM_QUERYSELECTION) == LIT_NONE)
            for (LONG i = 0, n = send(list, LM_QUERYITEMCOUNT); i < n; ++i)
                if (tagged(ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i))))) {
                    showMessage(i);
                    break;
                }
    }
    showStatus();
}

// Ends every session of the build now; the road waits for their clean-up.
void stopBuild() {
    if (!building()) return;
    wbOf->stopped = true;
    wbOf->road->stop();
    buildEvents();
}

// ---- The viewer ----

bool readFile(const std::string &path, std::string &text, std::string &error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > kViewerMax) {
        error = S_ISREG(st.st_mode) ? "longer than 16 MiB" : "not an ordinary file";
        close(fd);
        return false;
    }
    text.clear();
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // The editor keeps text without NUL bytes.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return true;
}

// The text with each line's number in front of it, right-aligned in a column as wide
// as the last number, two blanks after it (the text after its last line break is no line).
std::string numbered(const std::string &text) {
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    const int width = static_cast<int>(std::to_string(std::max<size_t>(lines, 1)).size());
    std::string out;
    out.reserve(text.size() + lines * (static_cast<size_t>(width) + 2));
    char number[32];
    size_t at = 0;
    for (size_t n = 1; at < text.size(); ++n) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        out.append(number,
                   static_cast<size_t>(std::snprintf(number, sizeof number, "%*zu  ", width, n)));
        out.append(text, at, end - at);
        at = end;
    }
    return out;
}

// Shows file at line (1 for the first) in the viewer, its lines numbered, the line
// selected.
bool view(const std::string &file, unsigned line) {
    std::string text, error;
    if (!readFile(file, text, error)) {
        say(file + " cannot be read: " + error);
        return false;
    }
    HWND viewer = control(WB_VIEWER);
    WinSetWindowText(viewer, numbered(text).c_str());
    LONG lines = send(viewer, MLM_QUERYLINECOUNT);
    LONG at = std::clamp<LONG>(static_cast<LONG>(line ? line : 1), 1, std::max<LONG>(lines, 1));
    LONG from = send(viewer, MLM_CHARFROMLINE, MPFROMLONG(at - 1));
    LONG to = send(viewer, MLM_CHARFROMLINE, MPFROMLONG(at));
    if (at < lines) --to; // the line without its line break
    send(viewer, MLM_SETSEL, MPFROMLONG(from), MPFROMLONG(std::max(from, to)));
    wbOf->viewerFile = file;
    wbOf->viewerLine = line ? line : 1;
    setText(WB_VIEWER_FILE, file + ":" + std::to_string(wbOf->viewerLine));
    enableControls();
    return true;
}

// The part of a line before its first "(" when the line has the form of a
// message (a name, "(", digits and blanks, ")", then a colon), else empty.
std::string namedFile(const std::string &line) {
    size_t open = line.find('(');
    if (open == std::string::npos || open == 0) return {};
    size_t close = line.find(')', open);
    if (close == std::string::npos || line.find(':', close) == std::string::npos) return {};
    for (size_t i = open + 1; i < close; ++i)
        if (!std::isdigit(static_cast<unsigned char>(line[i])) &&
            !std::isspace(static_cast<unsigned char>(line[i])))
            return {};
    return line.substr(0, open);
}

void showMessage(LONG i) {
    Workbench &wb = *wbOf;
    HWND list = control(WB_MESSAGES);
    if (send(list, LM_QUERYSELECTION) != i) select(list, i);
    if (!wb.lib.parseError) return say("this library has no parser (the basic build)");
    USHORT file = 0;
    if (parseWith(i, &file) != 0) {
        std::string text = itemText(list, i);
        std::string name = namedFile(text);
        return say(name.empty() ? "line " + std::to_string(i + 1) + " is no message naming a file"
                                : "the file " + name + " of message " + std::to_string(i + 1) +
                                      " cannot be found");
    }
    ULONG tag = ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i)));
    std::string name = itemText(wb.fileNames, file);
    if (view(name, tag & 0xFFFFu))
        say("message " + std::to_string(i + 1) + ": " + name + " line " +
            std::to_string(wb.viewerLine));
}

// The next (or previous) tagged message after the selected one.
void stepMessage(bool forward) {
    HWND list = control(WB_MESSAGES);
    LONG n = send(list, LM_QUERYITEMCOUNT), at = send(list, LM_QUERYSELECTION);
    for (LONG i = at == LIT_NONE ? (forward ? 0 : n - 1) : at + (forward ? 1 : -1); i >= 0 && i < n;
         i += forward ? 1 : -1)
        if (tagged(ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i))))) return showMessage(i);
    say(forward ? "no further message" : "no earlier message");
}

// ---- The user's own editor ----

void openEditor() {
    Workbench &wb = *wbOf;
    if (wb.viewerFile.empty()) return;
    const char *editor = std::getenv("VISUAL");
    if (!editor || !*editor) editor = std::getenv("EDITOR");
    if (!editor || !*editor) return say("set VISUAL or EDITOR to open files in your editor");
    std::string line = "+" + std::to_string(wb.viewerLine);
    // The editor's command is the person's own, run by the shell; the file
    // and the line go to it as arguments, never through the shell's parsing.
    std::string script = std::string(editor) + " \"$@\"";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(wb.directory.c_str()) != 0) _exit(126);
        execl("/bin/sh", "sh", "-c", script.c_str(), "sh", line.c_str(), wb.viewerFile.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0) return say(std::string("the editor cannot be started: ") + std::strerror(errno));
    say("opened " + wb.viewerFile + " at line " + std::to_string(wb.viewerLine) + " in " + editor);
}

// ---- The window ----

void initWindow(HWND hwnd) {
    Workbench &wb = *wbOf;
    wb.hwnd = hwnd;
    std::string title = "Quelt Workbench - " + wb.project;
    WinSetWindowText(WinWindowFromID(hwnd, FID_TITLEBAR), title.c_str());
    // Top left of the screen: the options dialogs open at the lower left
    // and at the right.
    RECTL screen{}, me{};
    WinQueryWindowRect(HWND_DESKTOP, &screen);
    WinQueryWindowRect(hwnd, &me);
    WinSetWindowPos(hwnd, HWND_TOP, 0, screen.yTop - me.yTop, 0, 0, SWP_MOVE);
    send(control(WB_NEW_SOURCE), EM_SETTEXTLIMIT, MPFROMSHORT(1023));
    wb.fileNames = PmCreateListWindow(hwnd, 0);
    fillSources(0);
    enableControls();
    showStatus();
}

void command(USHORT id) {
    switch (id) {
    case WB_ADD:
        return addSource();
    case WB_ADD_FILE:
        return addChosenSource();
    case WB_REMOVE:
        return removeSource();
    case WB_OPTIONS:
        return options();
    case WB_BUILD:
        return startBuild(false);
    case WB_BUILD_ALL:
        return startBuild(true);
    case WB_STOP:
        return stopBuild();
    case WB_SETTINGS:
        return settingsDialog();
    case WB_PREVIOUS:
        return stepMessage(false);
    case WB_NEXT:
        return stepMessage(true);
    case WB_EDIT:
        return openEditor();
    default:
        break;
    }
}

MRESULT workbenchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initWindow(hwnd);
        return 0;
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kTimer) buildEvents();
        return 0;
    case WM_CONTROL: {
        const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
        if (id == WB_SOURCES && code == LN_SELECT) showString();
        if (id == WB_MESSAGES && (code == LN_SELECT || code == LN_ENTER))
            showMessage(selection(WB_MESSAGES));
        return 0;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == WB_CLOSE) break; // closes the window
        command(SHORT1FROMMP(mp1));
        return 0;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

} // namespace

ULONG run_workbench(Workbench &wb) {
    wbOf = &wb;
    ULONG result =
        WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, workbenchProc, wb.module, WB_MAIN, nullptr);
    // A window closed during a build ends it: nothing is left running.
    if (wb.road) wb.road->stop();
    wb.road.reset();
    if (wb.fileNames) PmDestroyWindow(wb.fileNames);
    wbOf = nullptr;
    return result;
}
