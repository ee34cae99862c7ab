// widgets.h - Qt widgets that mirror the window-system core's controls.
//
// Every widget here only shows state the core owns: buttons never change
// their own check state (the core decides what a click does and sends the
// new state back), dialogs never close themselves (Escape and the close box
// become the core's escape action), and a modal run is a local event loop
// that the core ends by dismissing the dialog.
#ifndef PMWIN_QT_WIDGETS_H
#define PMWIN_QT_WIDGETS_H

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QRect>

#include <functional>

namespace pmqt {

// Dialog units of a font: cx is the average width of the 52 letters A-Z a-z,
// cy the font height. Templates measure from the lower-left corner of the
// dialog, so a control's top edge is the dialog height minus its top in
// dialog units.
struct DialogUnits {
    int cx = 7;
    int cy = 14;

    static DialogUnits of(const QFont &font);
    int width(int du) const { return du * cx / 4; }
    int height(int du) const { return du * cy / 8; }
    // Pixel rectangle (top-left origin) of a control at (x, y, w, h) in a
    // dialog dlgHeight dialog units high.
    QRect place(int x, int y, int w, int h, int dlgHeight) const;
};

// The font the dialog-unit metrics are pinned to.
QFont dialogFont();

// A window as a person sees it: a title bar bar pixels high with the
// window's title above the picture of its client area.
QPixmap framePicture(QWidget *win, int bar);

// A check box whose state only the core sets: mouse, click() and the space
// key still emit clicked(), but the check mark does not move by itself.
class MirrorCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override {}
};

// A radio button that neither checks itself nor unchecks its siblings: the
// core owns the groups and their exclusivity.
class MirrorRadioButton : public QRadioButton {
  public:
    explicit MirrorRadioButton(const QString &text, QWidget *parent = nullptr);

  protected:
    void nextCheckState() override {}
};

// A group box drawn as the system draws one: the frame's top line runs
// through the middle of the caption, at the top of the box's rectangle, so
// that the controls a template places just below that top stay clear of it.
class GroupFrame : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent *event) override;
};

// A top-level dialog window. reject() (Escape, the close box) calls onEscape
// instead of hiding the window; the core answers by dismissing the dialog.
// Tab and Shift+Tab ask onTab where focus goes, and the arrow keys on a
// control ask onArrow (the window system's core knows the template's tab
// stops and groups, and which controls are buttons); either returns false
// to leave the key to Qt (an entry field's cursor keys, say). F1 calls
// onHelp with the focused control.
class DialogWindow : public QDialog {
  public:
    DialogWindow();

    std::function<void()> onEscape;
    std::function<bool(bool next)> onTab;
    std::function<bool(QWidget *from, bool next)> onArrow;
    // F1, with the control that has the focus (null: none).
    std::function<void(QWidget *focus)> onHelp;
    // The window's client area has a new size.
    std::function<void(QSize size)> onResize;

    void reject() override;

    // The template names no default button (BS_DEFAULT): Enter outside a
    // push button presses none (Qt would take the first one).
    bool noDefault = false;

    // Enables or disables the whole window or one of its controls, and
    // gives focus back to the control that had it once that control or the
    // window is enabled again, unless focus was moved meanwhile. (Qt moves
    // focus off a control that is disabled; the system leaves it there.)
    void enable(QWidget *w, bool enabled);

  protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QPointer<QWidget> displaced_;   // had focus when it was disabled
    QPointer<QWidget> displacedTo_; // where Qt put focus then
};

// The workbench's frame window: a title and one line of text. Its life is
// the host's business, so the close box does nothing.
class FrameWindow : public QWidget {
  public:
    FrameWindow();

  protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace pmqt

#endif
