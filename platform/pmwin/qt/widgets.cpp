// widgets.cpp - the mirror widgets and dialog-unit arithmetic of the Qt
// presenter.
#include "widgets.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace pmqt {

// Turns template units into pixels for one font, and supplies the widgets that mirror the core's
// state. DialogWindow hands Escape, Tab and arrow keys to callbacks its creator sets; Tab and
// arrows go on to Qt when the callback is unset or answers false. Arrow keys arrive only from
// controls that have the window installed as their event filter.
DialogUnits DialogUnits::of(const QFont &font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QFontMetrics fm(font);
    DialogUnits du;
    // The average advance of the 52 letters, rounded down: 370 pixels give 7. The floor of 1 keeps
    // sizes from collapsing to zero.
    du.cx = std::max(1, fm.horizontalAdvance(letters) / 52);
    du.cy = std::max(1, fm.height());
    return du;
}

QRect DialogUnits::place(int x, int y, int w, int h, int dlgHeight) const {
    const int left = width(x);
    // Template y counts upwards from the dialog's lower edge, Qt's downwards: in a dialog 200
    // pixels high, an upper edge 50 pixels up lands at 150.
    const int top = height(dlgHeight) - height(y + h);
    return QRect(left, top, width(w), height(h));
}

QFont dialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// At a scale factor the client's picture has more pixels than its size;
// the frame gets as many.
QPixmap framePicture(QWidget *win, int bar) {
    const QPixmap client = win->grab();
    const qreal scale = client.devicePixelRatio();
    const QSize size = client.deviceIndependentSize().toSize();
    QPixmap out(QSize(size.width(), size.height() + bar) * scale);
    out.setDevicePixelRatio(scale);
    out.fill(win->palette().color(QPalette::Window));
    QPainter p(&out);
    p.fillRect(0, 0, size.width(), bar, win->palette().color(QPalette::Highlight));
    p.setPen(win->palette().color(QPalette::HighlightedText));
    p.setFont(dialogFont());
    p.drawText(QRect(0, 0, size.width(), bar), Qt::AlignCenter, win->windowTitle());
    p.drawPixmap(0, bar, client);
    return out;
}

void GroupFrame::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int mid = fm.height() / 2;
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, mid, -1, -1));
    QString text = title();
    // Undoes the doubling done for Qt's mnemonics, since drawText without a mnemonic flag would
    // show both characters.
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (text.isEmpty()) return;
    const QRect band(6, 0, fm.horizontalAdvance(text) + 6, fm.height());
    p.fillRect(band, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, text);
}

MirrorRadioButton::MirrorRadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent) {
    // Qt would otherwise uncheck sibling buttons by itself, ahead of the core's answer.
    setAutoExclusive(false);
}

DialogWindow::DialogWindow() : QDialog(nullptr) {
    setModal(false);
}

void DialogWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    if (onResize) onResize(event->size());
}

void DialogWindow::reject() {
    // QDialog sends both Escape and the close button here. The base is not called, so the window
    // stays until the core hides it.
    if (onEscape) onEscape();
}

void DialogWindow::enable(QWidget *w, bool enabled) {
    if (w->isEnabled() == enabled) return;
    if (!enabled) {
        QWidget *had = focusWidget();
        if (had && (had == w || w->isAncestorOf(had))) {
            // Disabling moves the focus away, so the old holder is read before and the new one
            // after.
            w->setEnabled(false);
            displaced_ = had;
            displacedTo_ = focusWidget();
            return;
        }
        w->setEnabled(false);
        return;
    }
    w->setEnabled(true);
    // Focus returns only if it still sits where disabling put it; a person who has moved on keeps
    // their place.
    if (!displaced_ || focusWidget() != displacedTo_) return;
    if (displaced_ != w && !w->isAncestorOf(displaced_)) return;
    if (displaced_->isEnabled()) displaced_->setFocus(Qt::OtherFocusReason);
    displaced_ = nullptr;
    displacedTo_ = nullptr;
}

void DialogWindow::keyPressEvent(QKeyEvent *event) {
    // F1 where no control has the focus (a control's F1 is eventFilter's).
    if (event->key() == Qt::Key_F1 && !event->modifiers() && onHelp) return onHelp(nullptr);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && noDefault && !qobject_cast<QPushButton *>(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DialogWindow::focusNextPrevChild(bool next) {
    if (onTab && onTab(next)) return true;
    return QDialog::focusNextPrevChild(next);
}

bool DialogWindow::eventFilter(QObject *watched, QEvent *event) {
    // The control that has the focus shows it from the moment the dialog
    // opens and after a click, as the system shows it, not only once Tab
    // was pressed (Qt's styles draw the cue after keyboard moves only, and
    // Qt forgets those when a window is activated).
    if (event->type() == QEvent::FocusIn) setAttribute(Qt::WA_KeyboardFocusChange);
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w) return false;
    // F1 asks for help with the focus where it is.
    if (key->key() == Qt::Key_F1 && onHelp) {
        onHelp(w);
        return true;
    }
    // Which controls the arrows move between is the core's answer: it
    // declines (onArrow gives false) for any control that is not a button.
    if (!onArrow) return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        return onArrow(w, false);
    case Qt::Key_Down:
    case Qt::Key_Right:
        return onArrow(w, true);
    default:
        return false;
    }
}

FrameWindow::FrameWindow() : QWidget(nullptr) {}

void FrameWindow::closeEvent(QCloseEvent *event) {
    // An accepted close would make Qt hide the frame without the core knowing.
    event->ignore();
}

} // namespace pmqt
