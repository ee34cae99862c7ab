// qtpresenter.cpp - the Qt 6 Widgets presenter of the window system
// (libpmwin-qt.so, loaded by the core when a display is there).
//
// One real top-level window per dialog and per workbench frame, controls
// placed from the template. The presenter keeps no state of its own beyond
// widgets mirroring the core: every notification re-reads the core's state,
// and every input becomes one of the core's actions (click, type, escape,
// selectText), the same ones a script performs; where Tab and the arrow
// keys move the focus is the core's answer too (tabStop, arrow). Owner
// disabling is the core's: a dialog is never Qt-modal and never a Qt child
// of its owner, so disabling one window never disables another.
//
// Widgets carry their handle in the property "hwnd" and are named
// "dlg-<template id>", "ctl-<control id>" and "frame", for tests and tools.
#include "codepage.h"
#include "presenter.h"
#include "widgets.h"
#include "xdisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace pmqt {
namespace {

using pmwin::ControlKind;
using pmwin::ControlTemplate;
using pmwin::WindowKind;
using pmwin::WindowState;

// The core keeps a dialog's texts as bytes of its code page, one character
// per byte (so that text limits count what a person sees), and frames' texts
// as the host's UTF-8 (codepage.h).
QString fromCore(const std::string &s, USHORT cp) {
    const std::string utf8 = pmwin::textToUtf8(s, cp);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
QString fromCore(const WindowState &s) {
    return fromCore(s.text, s.codepage);
}
// False when the code page cannot hold a character of text.
bool toCore(const QString &text, USHORT cp, std::string &bytes) {
    const QByteArray utf8 = text.toUtf8();
    return pmwin::textFromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                               cp, bytes);
}
// Button and group captions: '&' is Qt's mnemonic marker, not the system's.
QString caption(const std::string &s, USHORT cp) {
    return fromCore(s, cp).replace('&', QStringLiteral("&&"));
}

// What a person types into a field: a character the field's code page
// cannot hold is refused as it is typed, with a beep.
class CodePageValidator final : public QValidator {
  public:
    CodePageValidator(USHORT cp, QObject *parent) : QValidator(parent), cp_(cp) {}
    State validate(QString &input, int &) const override {
        std::string bytes;
        if (toCore(input, cp_, bytes)) return Acceptable;
        QApplication::beep();
        return Invalid;
    }

  private:
    USHORT cp_;
};

void mirrorButton(QWidget *w, const WindowState &s, ULONG what) {
    auto *b = static_cast<QAbstractButton *>(w);
    if (what & pmwin::CHG_TEXT) b->setText(caption(s.text, s.codepage));
    if (what & pmwin::CHG_CHECK) b->setChecked(s.checked);
}

void mirrorGroup(QWidget *w, const WindowState &s, ULONG what) {
    if (what & pmwin::CHG_TEXT) static_cast<QGroupBox *>(w)->setTitle(caption(s.text, s.codepage));
}

void mirrorLabel(QWidget *w, const WindowState &s, ULONG what) {
    if (what & pmwin::CHG_TEXT) static_cast<QLabel *>(w)->setText(fromCore(s));
}

void mirrorEntry(QWidget *w, const WindowState &s, ULONG what) {
    auto *e = static_cast<QLineEdit *>(w);
    const QSignalBlocker quiet(e);
    if (what & pmwin::CHG_LIMIT)
        e->setMaxLength(s.textLimit >= 0 ? static_cast<int>(s.textLimit) : 32767);
    const QString text = fromCore(s);
    if ((what & pmwin::CHG_TEXT) && e->text() != text) {
        const int at = e->cursorPosition();
        e->setText(text);
        e->setCursorPosition(std::min(at, static_cast<int>(text.size())));
    }
}

void mirrorEditor(QWidget *w, const WindowState &s, ULONG what) {
    auto *e = static_cast<QPlainTextEdit *>(w);
    const QSignalBlocker quiet(e);
    const QString text = fromCore(s);
    // A new text that the editor already shows is what the person typed
    // coming back from the core, whose typing puts its cursor at the end:
    // the cursor stays where the person typed.
    if (what & pmwin::CHG_TEXT) {
        if (e->toPlainText() == text) return;
        e->setPlainText(text);
    }
    QTextCursor c = e->textCursor();
    if ((what & (pmwin::CHG_SELECTION | pmwin::CHG_TEXT)) &&
        (c.anchor() != s.selAnchor || c.position() != s.selCursor)) {
        const int end = static_cast<int>(text.size());
        c.setPosition(std::clamp(static_cast<int>(s.selAnchor), 0, end));
        c.setPosition(std::clamp(static_cast<int>(s.selCursor), 0, end), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        // A text to read (a viewer) shows the marked place in its middle.
        if (e->isReadOnly()) e->centerCursor();
    }
}

// A list box shows the core's items; while the core only appended (its
// generation unchanged), the new items are appended, else all are read again.
void mirrorList(QWidget *w, const WindowState &s, ULONG what) {
    auto *l = static_cast<QListWidget *>(w);
    const QSignalBlocker quiet(l);
    if (what & pmwin::CHG_ITEMS) {
        const size_t count = pmwin::listCount(s.hwnd);
        const uint generation = pmwin::listGeneration(s.hwnd);
        if (l->property("generation").toUInt() != generation ||
            static_cast<size_t>(l->count()) > count) {
            l->clear();
            l->setProperty("generation", generation);
        }
        for (size_t i = static_cast<size_t>(l->count()); i < count; ++i)
            l->addItem(fromCore(pmwin::listItemText(s.hwnd, i), s.codepage));
    }
    if (what & (pmwin::CHG_SELECTION | pmwin::CHG_ITEMS)) {
        const LONG sel = pmwin::listSelection(s.hwnd);
        if (sel != l->currentRow()) l->setCurrentRow(static_cast<int>(sel));
        // Scrolled to the selection the program leaves, once it is done: a
        // selection it changes and gives back at once moves nothing.
        if (what & pmwin::CHG_SELECTION)
            QTimer::singleShot(0, l, [l] {
                if (QListWidgetItem *item = l->currentItem()) l->scrollToItem(item);
            });
    }
}

// The window whose input is being handled. A window that closes because of
// a click in it has the keyboard, even when the window system has not yet
// told Qt that the click activated it.
QPointer<QWidget> inputWindow;

struct InputIn {
    QPointer<QWidget> outer;
    explicit InputIn(QWidget *w) : outer(inputWindow) { inputWindow = w->window(); }
    ~InputIn() { inputWindow = outer; }
    InputIn(const InputIn &) = delete;
    InputIn &operator=(const InputIn &) = delete;
};

void clickFrom(QWidget *w, HWND h) {
    const InputIn in(w);
    pmwin::click(h);
}

QWidget *makePushButton(const ControlTemplate &t, HWND h, QWidget *parent) {
    auto *b = new QPushButton(caption(t.text, pmwin::state(h).codepage), parent);
    // Enter presses the push button that has the focus, else the dialog's
    // default button: a person who moved to CANCEL and presses Enter cancels.
    b->setAutoDefault(true);
    b->setDefault(t.style & BS_DEFAULT);
    QObject::connect(b, &QAbstractButton::clicked, [b, h] { clickFrom(b, h); });
    return b;
}

// Check boxes and radio buttons of every kind only report the click; the
// core toggles or selects and reports the new state back.
QWidget *makeCheckBox(const ControlTemplate &t, HWND h, QWidget *parent) {
    auto *b = new MirrorCheckBox(caption(t.text, pmwin::state(h).codepage), parent);
    QObject::connect(b, &QAbstractButton::clicked, [b, h] { clickFrom(b, h); });
    return b;
}

QWidget *makeRadioButton(const ControlTemplate &t, HWND h, QWidget *parent) {
    auto *b = new MirrorRadioButton(caption(t.text, pmwin::state(h).codepage), parent);
    QObject::connect(b, &QAbstractButton::clicked, [b, h] { clickFrom(b, h); });
    return b;
}

QWidget *makeGroupBox(const ControlTemplate &t, HWND h, QWidget *parent) {
    return new GroupFrame(caption(t.text, pmwin::state(h).codepage), parent);
}

QWidget *makeLabel(const ControlTemplate &t, HWND h, QWidget *parent) {
    auto *l = new QLabel(fromCore(t.text, pmwin::state(h).codepage), parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QWidget *makeEntryField(const ControlTemplate &t, HWND h, QWidget *parent) {
    const USHORT cp = pmwin::state(h).codepage;
    auto *e = new QLineEdit(fromCore(t.text, cp), parent);
    e->setFrame(t.style & ES_MARGIN);
    e->setTextMargins(1, 0, 1, 0);
    e->setValidator(new CodePageValidator(cp, e));
    QObject::connect(e, &QLineEdit::textEdited, [e, h, cp](const QString &text) {
        std::string bytes;
        if (toCore(text, cp, bytes)) pmwin::type(h, bytes);
        // The core may have refused or cut the text: show what it kept.
        mirrorEntry(e, pmwin::state(h), pmwin::CHG_TEXT);
    });
    return e;
}

QWidget *makeEditor(const ControlTemplate &t, HWND h, QWidget *parent) {
    const USHORT cp = pmwin::state(h).codepage;
    auto *e = new QPlainTextEdit(fromCore(t.text, cp), parent);
    if (t.style & MLS_READONLY) {
        // A text to read, source code as a rule: a fixed font.
        e->setReadOnly(true);
        QFont fixed(QStringLiteral("DejaVu Sans Mono"), 9);
        fixed.setStyleHint(QFont::Monospace);
        e->setFont(fixed);
        e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    e->setLineWrapMode((t.style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth
                                                : QPlainTextEdit::NoWrap);
    // Only the bars the style asks for; without one the view still follows
    // the cursor.
    e->setVerticalScrollBarPolicy((t.style & MLS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((t.style & MLS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAlwaysOff);
    e->setFrameShape((t.style & MLS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    e->setTabChangesFocus(true);
    QObject::connect(e, &QPlainTextEdit::textChanged, [e, h, cp] {
        std::string bytes;
        if (!toCore(e->toPlainText(), cp, bytes)) {
            // Refused as it is typed: the editor shows the core's text again,
            // with the cursor where it was.
            QApplication::beep();
            mirrorEditor(e, pmwin::state(h), pmwin::CHG_TEXT | pmwin::CHG_SELECTION);
            return;
        }
        pmwin::type(h, bytes);
        QTextCursor c = e->textCursor();
        pmwin::selectText(h, c.anchor(), c.position());
        mirrorEditor(e, pmwin::state(h), pmwin::CHG_TEXT | pmwin::CHG_SELECTION);
    });
    // Qt moves the cursor of a keystroke before it reports the new text;
    // the core takes that cursor with the text, in textChanged.
    QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, [e, h, cp] {
        std::string bytes;
        if (!toCore(e->toPlainText(), cp, bytes) || bytes != pmwin::state(h).text) return;
        QTextCursor c = e->textCursor();
        pmwin::selectText(h, c.anchor(), c.position());
    });
    return e;
}

// A list box keeps Enter: it is the list's LN_ENTER, never a press of the
// dialog's default push button as well.
class ListBoxWidget final : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    void keyPressEvent(QKeyEvent *event) override {
        QListWidget::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

// A person's selection and Enter (or double click) become the core's
// actions; the core reports the selection back.
QWidget *makeListBox(const ControlTemplate &, HWND h, QWidget *parent) {
    auto *l = new ListBoxWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    l->setAutoScroll(false); // scrolled by mirrorList, to the selection the core keeps
    // The selection, not the current item: Qt makes the first item current
    // when the list takes the focus, which selects nothing.
    QObject::connect(l, &QListWidget::itemSelectionChanged, [l, h] {
        const QList<QListWidgetItem *> picked = l->selectedItems();
        if (picked.isEmpty()) return;
        const InputIn in(l);
        pmwin::selectItem(h, l->row(picked.front()));
        mirrorList(l, pmwin::state(h), pmwin::CHG_SELECTION);
    });
    QObject::connect(l, &QListWidget::itemActivated, [l, h](QListWidgetItem *) {
        const InputIn in(l);
        pmwin::enterItem(h);
    });
    return l;
}

// How each kind of control is made and how it shows the core's state.
struct KindView {
    QWidget *(*make)(const ControlTemplate &, HWND, QWidget *);
    void (*mirror)(QWidget *, const WindowState &, ULONG);
    bool behind; // drawn below the other controls (frames around them)
};
constexpr KindView kViews[] = {
    /* PushButton      */ {makePushButton, mirrorButton, false},
    /* CheckBox        */ {makeCheckBox, mirrorButton, false},
    /* AutoCheckBox    */ {makeCheckBox, mirrorButton, false},
    /* RadioButton     */ {makeRadioButton, mirrorButton, false},
    /* AutoRadioButton */ {makeRadioButton, mirrorButton, false},
    /* GroupBox        */ {makeGroupBox, mirrorGroup, true},
    /* Label           */ {makeLabel, mirrorLabel, false},
    /* EntryField      */ {makeEntryField, mirrorEntry, false},
    /* Editor          */ {makeEditor, mirrorEditor, false},
    /* ListBox         */ {makeListBox, mirrorList, false},
};
static_assert(std::size(kViews) == static_cast<size_t>(ControlKind::ListBox) + 1);

const KindView &viewOf(ControlKind k) {
    return kViews[static_cast<size_t>(k)];
}

// An entry field with a margin gets a frame drawn around the text area the
// template gives, as the system draws it, not inside it.
constexpr int kEntryMargin = 3;

// One without a margin keeps the template's rectangle, two pixels taller at
// either edge: Qt keeps a pixel inside a line edit free, and accents on
// capitals reach above the font's height. A field one line high (8 dialog
// units, the font's height) then shows its glyphs whole.
constexpr int kLineEditMargin = 2;

QRect controlRect(const DialogUnits &du, const ControlTemplate &c, LONG dlgHeight) {
    QRect r = du.place(c.x, c.y, c.cx, c.cy, dlgHeight);
    if (c.kind == ControlKind::EntryField && (c.style & ES_MARGIN))
        r.adjust(-kEntryMargin, -kEntryMargin, kEntryMargin, kEntryMargin);
    else if (c.kind == ControlKind::EntryField)
        r.adjust(0, -kLineEditMargin, 0, kLineEditMargin);
    return r;
}

// A dialog's frame: the template's size, so no sizing and no maximize
// button whatever its border (its controls do not move with the frame),
// unless controls follow its size (sizable); minimize only where the frame
// flags give it.
Qt::WindowFlags frameFlags(ULONG style, bool sizable) {
    Qt::WindowFlags f =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (style & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint;
    if (style & FCF_MINBUTTON) f |= Qt::WindowMinimizeButtonHint;
    if (sizable) f |= Qt::WindowMaximizeButtonHint;
    return f;
}

constexpr ULONG kFollowSize = PMS_FOLLOWRIGHT | PMS_FOLLOWBOTTOM | PMS_GROWWIDTH | PMS_GROWHEIGHT;

// A control that follows its dialog's size: where the template puts it, and how.
struct Follower {
    QPointer<QWidget> widget;
    QRect base;
    ULONG style;
};

// Each follower's place once the dialog's client area, base at the template's
// size, is size.
void follow(const std::vector<Follower> &followers, QSize base, QSize size) {
    const int dx = size.width() - base.width(), dy = size.height() - base.height();
    for (const Follower &f : followers) {
        if (!f.widget) continue;
        QRect r = f.base;
        if (f.style & PMS_FOLLOWRIGHT) r.translate(dx, 0);
        if (f.style & PMS_FOLLOWBOTTOM) r.translate(0, dy);
        if (f.style & PMS_GROWWIDTH) r.setWidth(r.width() + dx);
        if (f.style & PMS_GROWHEIGHT) r.setHeight(r.height() + dy);
        f.widget->setGeometry(r);
    }
}

// The title bar's height where no window manager's is known (offscreen,
// an X server without one): what the snapshots draw.
constexpr LONG kUnknownTitleBar = 24;
// How long a window manager may take to frame the first window it is given.
constexpr int kFramingWaitMs = 1000;

class QtPresenter final : public pmwin::Presenter {
  public:
    explicit QtPresenter(bool windowManager)
        : font_(dialogFont()), du_(DialogUnits::of(font_)), windowManager_(windowManager) {}

    const char *name() const override { return "qt"; }

    pmwin::Size screenSize() override {
        const QRect g = screen()->geometry();
        return {g.width(), g.height()};
    }

    // Free of the window manager's panels; Qt follows _NET_WORKAREA.
    RECTL workArea() override {
        const QRect g = screen()->geometry(), a = screen()->availableGeometry() & g;
        if (a.isEmpty()) return Presenter::workArea();
        return RECTL{a.left() - g.left(), g.bottom() - a.bottom(), a.right() + 1 - g.left(),
                     g.bottom() + 1 - a.top()};
    }

    // What the window manager draws above a window's client area: its
    // title bar with the frame's top edge, measured on the first window it
    // frames; kUnknownTitleBar where none is known.
    LONG titleBarHeight() override { return frame().top(); }

    // The whole frame: the client area with what a window manager draws
    // around it.
    pmwin::Size dialogSize(const pmwin::DialogTemplate &t) override {
        const QMargins m = frame();
        return {du_.width(t.cx) + m.left() + m.right(), du_.height(t.cy) + m.top() + m.bottom()};
    }

    void dialogCreated(HWND dlg, HWND owner, const pmwin::DialogTemplate &t,
                       const std::vector<HWND> &controls) override {
        auto *win = new DialogWindow();
        name(win, dlg, QStringLiteral("dlg-%1").arg(t.id));
        win->setFont(font_);
        win->setWindowTitle(fromCore(pmwin::state(dlg)));
        const bool sizable = std::any_of(t.controls.begin(), t.controls.end(),
                                         [](const auto &c) { return c.style & kFollowSize; });
        const QSize size(du_.width(t.cx), du_.height(t.cy));
        win->setWindowFlags(frameFlags(t.style, sizable));
        if (sizable) {
            win->setMinimumSize(size);
            win->resize(size);
        } else {
            win->setFixedSize(size);
        }
        win->noDefault = std::none_of(t.controls.begin(), t.controls.end(), [](const auto &c) {
            return c.kind == ControlKind::PushButton && (c.style & BS_DEFAULT);
        });
        win->onEscape = [win, dlg] {
            const InputIn in(win);
            pmwin::escape(dlg);
        };
        win->onTab = [this, dlg](bool next) { return tab(dlg, next); };
        win->onArrow = [this](QWidget *from, bool next) { return arrow(from, next); };
        win->onHelp = [win, dlg](QWidget *focus) {
            const InputIn in(win);
            pmwin::help(dlg, focus ? hwndOf(focus) : 0);
        };
        views_[dlg] = {win, ControlKind::Label, false, {}};
        std::vector<QWidget *> behind;
        auto followers = std::make_shared<std::vector<Follower>>();
        for (size_t i = 0; i < t.controls.size() && i < controls.size(); ++i) {
            const ControlTemplate &c = t.controls[i];
            const KindView &v = viewOf(c.kind);
            QWidget *w = v.make(c, controls[i], win);
            name(w, controls[i], QStringLiteral("ctl-%1").arg(c.id));
            w->setGeometry(controlRect(du_, c, t.cy));
            if (c.style & kFollowSize) followers->push_back({w, w->geometry(), c.style});
            // Tab reaches only the template's tab stops; a click focuses any.
            if (w->focusPolicy() != Qt::NoFocus)
                w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            w->installEventFilter(win);
            if (v.behind) behind.push_back(w);
            views_[controls[i]] = {w, c.kind, true, {}};
            views_[dlg].children.push_back(controls[i]);
            mirror(controls[i], ~ULONG{0});
        }
        for (QWidget *w : behind)
            w->lower();
        if (sizable)
            win->onResize = [this, dlg, followers, size](QSize now) {
                follow(*followers, size, now);
                // A resize may come while Qt shows the window, where frame()
                // must not wait for the manager.
                const QMargins m = knownFrame();
                pmwin::resized(dlg, now.width() + m.left() + m.right(),
                               now.height() + m.top() + m.bottom());
            };
        ownBy(win, owner);
        placeWindow(dlg);
    }

    void frameCreated(HWND frame, const std::string &title, HWND client) override {
        auto *win = new FrameWindow();
        name(win, frame, QStringLiteral("frame"));
        win->setFont(font_);
        win->setWindowTitle(fromCore(title, pmwin::kHostText));
        auto *label = new QLabel(win);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setMargin(8);
        name(label, client, QStringLiteral("ctl-client"));
        views_[frame] = {win, ControlKind::Label, false, {client}};
        views_[client] = {label, ControlKind::Label, true, {}};
        placeWindow(frame);
        label->setGeometry(win->rect());
        mirror(client, ~ULONG{0});
        mirror(frame, pmwin::CHG_VISIBLE | pmwin::CHG_ENABLED);
    }

    void windowDestroyed(HWND hwnd) override {
        auto it = views_.find(hwnd);
        if (it == views_.end()) return;
        QWidget *w = it->second.widget;
        for (HWND c : it->second.children)
            views_.erase(c);
        views_.erase(it);
        endRun(hwnd);
        w->hide();
        // A destroyed dialog may still be on the call stack of its own
        // input handler; let the event loop delete it.
        w->deleteLater();
    }

    void changed(HWND hwnd, ULONG what) override {
        mirror(hwnd, what);
        if ((what & pmwin::CHG_VISIBLE) && pmwin::isDismissed(hwnd)) endRun(hwnd);
    }

    bool canRunDialogs() override { return true; }

    // A local loop per run; runs nest on the stack, so an outer run asked to
    // end returns only when the runs above it have returned.
    void runModal(HWND dlg) override {
        if (pmwin::isDismissed(dlg)) return;
        QEventLoop loop;
        loops_[dlg] = &loop;
        loop.exec(QEventLoop::DialogExec);
        loops_.erase(dlg);
    }

    ULONG messageBox(HWND owner, const std::string &text, const std::string &title, ULONG,
                     ULONG style) override {
        QMessageBox box((style & MB_ICONHAND) ? QMessageBox::Critical : QMessageBox::NoIcon,
                        fromCore(title, pmwin::state(owner).codepage),
                        fromCore(text, pmwin::state(owner).codepage), QMessageBox::Ok);
        box.setFont(font_);
        box.setObjectName(QStringLiteral("messagebox"));
        ownBy(&box, owner);
        // Modal to its owner only, like the dialogs; other windows stay usable.
        box.setWindowModality(Qt::WindowModal);
        const QPointer<QWidget> before = QApplication::activeWindow();
        QTimer::singleShot(0, &box, [&box] { activate(&box); });
        box.exec();
        if (before && !QApplication::activeWindow()) activate(before);
        return MBID_OK;
    }

    void scriptStepDone() override { QCoreApplication::processEvents(); }

    // The window system's timers fire from Qt's event loop: one single-shot
    // Qt timer set to the next one due.
    void timersChanged() override {
        if (!pump_) {
            pump_ = new QTimer();
            pump_->setSingleShot(true);
            QObject::connect(pump_, &QTimer::timeout, [this] { schedule(pmwin::runDueTimers()); });
        }
        schedule(pmwin::nextTimerDue());
    }

    std::string snapshot(HWND hwnd, const std::string &path) override {
        QCoreApplication::processEvents();
        const int bar = static_cast<int>(titleBarHeight());
        QPixmap picture;
        if (hwnd == 0) {
            picture = framedByWindowManager() ? managedScreen() : screenPicture(bar);
        } else {
            auto it = views_.find(hwnd);
            if (it == views_.end() || it->second.control) return "no such dialog";
            picture = framePicture(it->second.widget, bar);
        }
        if (!picture.save(QString::fromLocal8Bit(path.c_str()), "PNG"))
            return "cannot write the snapshot " + path;
        return {};
    }

  private:
    struct View {
        QWidget *widget = nullptr;
        ControlKind kind = ControlKind::Label;
        bool control = false;
        std::vector<HWND> children;
        QPointer<QWidget> returnTo{}; // windows: the window active when it was shown
    };

    static QScreen *screen() { return QGuiApplication::primaryScreen(); }

    static void name(QWidget *w, HWND h, const QString &objectName) {
        w->setObjectName(objectName);
        w->setProperty("hwnd", static_cast<uint>(h));
    }

    void ownBy(QWidget *win, HWND owner) {
        auto it = views_.find(owner);
        if (it == views_.end() || it->second.control) return;
        win->winId();
        it->second.widget->winId();
        win->windowHandle()->setTransientParent(it->second.widget->windowHandle());
    }

    // Frames and dialogs: the core's rectangle is the whole frame, title bar
    // and the window manager's edges included, in screen pixels from the
    // lower-left corner. The client area goes inside it by the frame's
    // margins (without a window manager, as under a bare X server or
    // offscreen, a band of the title bar's height above the client stays
    // empty), so that the frame the manager draws is the core's rectangle.
    void placeWindow(HWND hwnd) {
        auto it = views_.find(hwnd);
        if (it == views_.end()) return;
        const WindowState s = pmwin::state(hwnd);
        const QRect g = screen()->geometry();
        const QMargins m = frame();
        QWidget *w = it->second.widget;
        QSize size = w->size();
        if (s.kind == WindowKind::Frame)
            size = QSize(std::max<LONG>(1, s.rect.xRight - s.rect.xLeft - m.left() - m.right()),
                         std::max<LONG>(1, s.rect.yTop - s.rect.yBottom - m.top() - m.bottom()));
        w->setGeometry(QRect(QPoint(g.left() + s.rect.xLeft + m.left(),
                                    g.top() + g.height() - s.rect.yTop + m.top()),
                             size));
    }

    void mirror(HWND hwnd, ULONG what) {
        auto it = views_.find(hwnd);
        if (it == views_.end()) return;
        const View &v = it->second;
        const WindowState s = pmwin::state(hwnd);
        QWidget *w = v.widget;
        if (what & pmwin::CHG_ENABLED) {
            if (auto *dlg = dynamic_cast<DialogWindow *>(w->window()))
                dlg->enable(w, s.enabled);
            else
                w->setEnabled(s.enabled);
        }
        if (!v.control) {
            if (what & pmwin::CHG_TEXT) w->setWindowTitle(fromCore(s));
            if (what & pmwin::CHG_POSITION) placeWindow(hwnd);
            if (what & pmwin::CHG_VISIBLE) showWindow(it->second, s.visible);
            if ((what & pmwin::CHG_RAISED) && onStack()) w->raise();
            return;
        }
        viewOf(v.kind).mirror(w, s, what);
        if (what & pmwin::CHG_VISIBLE) w->setVisible(s.visible);
    }

    // The screen as a person sees it: the visible windows in the order they
    // were opened (later ones on top), each client where Qt put it and a
    // title bar drawn above it.
    QPixmap screenPicture(int bar) {
        const QRect g = screen()->geometry();
        QPixmap out(g.size());
        out.fill(QColor(0x40, 0x60, 0x80));
        QPainter p(&out);
        std::vector<HWND> windows;
        for (const auto &[h, v] : views_)
            if (!v.control && v.widget->isVisible()) windows.push_back(h);
        std::sort(windows.begin(), windows.end()); // handles grow with each window
        for (HWND h : windows) {
            QWidget *w = views_[h].widget;
            p.drawPixmap(w->geometry().topLeft() - g.topLeft() - QPoint(0, bar),
                         framePicture(w, bar));
        }
        return out;
    }

    // Offscreen windows have margins of their own but no manager.
    bool framedByWindowManager() const {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        for (const auto &[h, v] : views_) {
            const QWindow *w = v.control ? nullptr : v.widget->windowHandle();
            if (w && w->isVisible() && w->frameMargins().top() > 0) return true;
        }
        return false;
    }

    // With a window manager the screen is pictured as it is, its frames and
    // their buttons included, once the manager has had a moment to draw.
    static QPixmap managedScreen() {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return screen()->grabWindow(0);
    }

    // A window that opens takes the keyboard, on its first tab stop; a
    // window that closes while it has the keyboard gives it back to the
    // window that had it before (the system activates windows itself, with
    // or without a window manager).
    void showWindow(View &v, bool visible) {
        QWidget *w = v.widget;
        if (visible == w->isVisible()) return;
        if (!visible) {
            const bool active = w->isActiveWindow() || w == inputWindow;
            w->hide();
            if (active)
                activate(canReturnTo(hwndOf(w), v.returnTo) ? v.returnTo.data() : newestWindow());
            return;
        }
        v.returnTo = QApplication::activeWindow();
        w->show();
        if (dynamic_cast<DialogWindow *>(w) && !w->focusWidget()) {
            auto first = views_.find(pmwin::tabStop(hwndOf(w), 0, true));
            if (first != views_.end()) first->second.widget->setFocus(Qt::TabFocusReason);
        }
        activate(w);
    }

    QMargins frame() {
        if (!measured_ && windowManager_) measureFrame();
        return knownFrame();
    }

    // The margins known so far, without waiting for a window manager.
    QMargins knownFrame() const { return measured_ ? frame_ : QMargins(0, kUnknownTitleBar, 0, 0); }

    // A window manager frames a window some time after it is shown; the
    // first one shown is waited for (input held back meanwhile). One that
    // frames none in time draws no frames that are known.
    void measureFrame() {
        QWindow *shown = nullptr;
        for (const auto &[h, v] : views_)
            if (!v.control && v.widget->isVisible() && v.widget->windowHandle())
                shown = v.widget->windowHandle();
        if (!shown) return; // nothing framed yet: asked again later
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kFramingWaitMs) {
            const QMargins m = shown->frameMargins();
            if (m.top() > 0) {
                frame_ = m;
                measured_ = true;
                return;
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(2);
        }
        windowManager_ = false;
    }

    // Offscreen windows have no stacking order to change.
    static bool onStack() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

    static void activate(QWidget *w) {
        if (!w || !w->isVisible()) return;
        if (onStack()) w->raise();
        w->activateWindow();
    }

    // Whether the keyboard can go back to window to when dialog dlg closes:
    // it is shown and usable, or it is disabled only as dlg's owner and so
    // is enabled again when dlg's run ends.
    static bool canReturnTo(HWND dlg, QWidget *to) {
        if (!to || !to->isVisible()) return false;
        if (to->isEnabled()) return true;
        const HWND owner = pmwin::state(dlg).owner;
        if (hwndOf(to) != owner) return false;
        for (HWND other : pmwin::openDialogs())
            if (other != dlg && pmwin::state(other).owner == owner) return false;
        return true;
    }

    // Another window takes the keyboard when the one it would go back to is
    // gone or hidden: the newest usable one, else none.
    QWidget *newestWindow() {
        QWidget *found = nullptr;
        HWND newest = 0;
        for (const auto &[h, v] : views_)
            if (!v.control && h > newest && v.widget->isVisible() && v.widget->isEnabled()) {
                newest = h;
                found = v.widget;
            }
        return found;
    }

    static HWND hwndOf(QWidget *w) { return static_cast<HWND>(w->property("hwnd").toUInt()); }

    // ---- Keyboard: the core says where the focus goes. ----

    bool tab(HWND dlg, bool next) {
        auto it = views_.find(dlg);
        if (it == views_.end()) return false;
        QWidget *focus = it->second.widget->focusWidget();
        const HWND to = pmwin::tabStop(dlg, focus ? hwndOf(focus) : 0, next);
        auto view = views_.find(to);
        if (view == views_.end()) return false;
        view->second.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    bool arrow(QWidget *from, bool next) {
        const InputIn in(from);
        const HWND to = pmwin::arrow(hwndOf(from), next);
        if (!to) return false;
        auto view = views_.find(to);
        if (view != views_.end() && view->second.widget != from)
            view->second.widget->setFocus(Qt::OtherFocusReason);
        return true;
    }

    void schedule(LONG due) {
        if (due < 0)
            pump_->stop();
        else
            pump_->start(static_cast<int>(due));
    }

    void endRun(HWND dlg) {
        auto it = loops_.find(dlg);
        if (it != loops_.end()) it->second->exit(0);
    }

    QFont font_;
    DialogUnits du_;
    bool windowManager_;
    bool measured_ = false;
    QMargins frame_; // the window manager's, once measured
    std::unordered_map<HWND, View> views_;
    std::unordered_map<HWND, QEventLoop *> loops_;
    QTimer *pump_ = nullptr;
};

// Qt gives up on the whole process when it cannot reach the display it was
// told to use, so an X display named by DISPLAY is tried first, without Qt;
// that look's connection stays open until Qt has connected.
bool displayUsable() {
    if (QCoreApplication::instance()) return true;
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    const char *display = std::getenv("DISPLAY");
    return display && *display && pmwin::xDisplayReachable();
}

bool privateDirOfMine(const std::string &dir) {
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// Qt complains without a runtime directory, and nothing sets one for root:
// the one Qt itself falls back to, /tmp/runtime-USER, made here or taken
// when it is already this user's own and private; else a fresh one.
void ensureRuntimeDir() {
    const char *set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set) return;
    const passwd *pw = getpwuid(geteuid());
    std::string dir = "/tmp/runtime-" + (pw ? std::string(pw->pw_name) : std::to_string(geteuid()));
    if (mkdir(dir.c_str(), 0700) == 0) chmod(dir.c_str(), 0700);
    if (!privateDirOfMine(dir)) {
        std::string fresh = "/tmp/runtime-quelt-XXXXXX";
        if (!mkdtemp(fresh.data())) return; // Qt then says what it misses
        dir = fresh;
    }
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// Qt's own words on a platform it could not start: the window system says
// what matters (PmDisplayError), so they are dropped while Qt starts.
QtMessageHandler outerHandler = nullptr;
void withoutPlatformWords(QtMsgType type, const QMessageLogContext &where, const QString &text) {
    if (where.category && std::strncmp(where.category, "qt.qpa", 6) == 0) return;
    if (outerHandler)
        outerHandler(type, where, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, where, text)));
}

// The platforms Qt is told to try: those QT_QPA_PLATFORM names (xcb where
// it names none and Qt is to use X), then offscreen, so that a platform that
// cannot start (a display lost since the look, a Wayland compositor that is
// not there, a misspelt name) leaves the process running without windows
// instead of ending it. Empty: none named, Qt's own choice.
std::string platformsToTry(bool x) {
    const char *asked = std::getenv("QT_QPA_PLATFORM");
    const std::string named = asked && *asked ? asked : x ? "xcb" : "";
    return named.empty() ? named : named + ";offscreen";
}

// Whether the platform list names platform itself ("a;b:option;c").
bool listNames(const std::string &list, const QString &platform) {
    for (const QString &entry : QString::fromLocal8Bit(list).split(QLatin1Char(';')))
        if (entry.section(QLatin1Char(':'), 0, 0) == platform) return true;
    return false;
}

// Whether Qt runs on the offscreen fallback only because none of the
// platforms asked for could start (where Qt is to use X: on anything but X).
bool onFallback(bool x) {
    const QString started = QGuiApplication::platformName();
    if (x) return started != QLatin1String("xcb");
    const char *asked = std::getenv("QT_QPA_PLATFORM");
    return started == QLatin1String("offscreen") && asked && *asked && !listNames(asked, started);
}

bool onX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Lives until the process ends, like the presenter.
void startQt(bool x) {
    static int argc = 1;
    static char arg0[] = "quelt", option[] = "-platform";
    static std::string platform;
    static char *argv[] = {arg0, nullptr, nullptr, nullptr};
    platform = platformsToTry(x);
    if (!platform.empty()) {
        argv[1] = option;
        argv[2] = platform.data();
        argc = 3;
    }
    outerHandler = qInstallMessageHandler(withoutPlatformWords);
    new QApplication(argc, argv);
    qInstallMessageHandler(outerHandler);
}

} // namespace
} // namespace pmqt

extern "C" pmwin::Presenter *PmQtPresenter(void) {
    static pmwin::Presenter *made = []() -> pmwin::Presenter * {
        if (!pmqt::displayUsable()) return nullptr;
        const bool x = pmwin::qtWouldUseX();
        // Looked at before Qt connects, on the connection of the first look.
        const bool windowManager = x && pmwin::xWindowManagerRunning();
        if (!QCoreApplication::instance()) {
            pmqt::ensureRuntimeDir();
            pmqt::startQt(x);
            if (pmqt::onFallback(x)) return pmwin::xDisplayRelease(), nullptr;
        }
        pmwin::xDisplayRelease(); // Qt holds a connection of its own now
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return nullptr;
        return new pmqt::QtPresenter(windowManager && pmqt::onX());
    }();
    return made;
}
