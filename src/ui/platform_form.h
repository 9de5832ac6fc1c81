// SPDX-License-Identifier: MIT
#pragma once
// The top-level window every form of the program derives from.

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QMenuBar;
class QVBoxLayout;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// Where a window of outer size `outer` goes (its frame's top left corner): centred in the
// screen's available `area`, and never with its title bar above or left of it, also when
// the window is larger than the area.
QPoint CentredIn(const QRect& area, const QSize& outer);
// `outer` moved into `area` as far as it must; where it is larger, its top left (the title bar) wins.
QRect KeptIn(const QRect& area, const QRect& outer);

// A window placed beside another (all frames, in screen coordinates): where it goes, and where
// the other goes when it had to move over.
struct TSideBySide {
    QRect Placed;
    QPoint Other;  // the other's top left corner
};
// Beside the window whose frame is `other`, in the available `area`, `wanted` in size where
// there is room and never narrower than `least` where that can be had: on the side with room
// for `wanted` (the right first), else sized to the room of the roomier side, else with the
// other moved over as little as gives room. Only where the area cannot hold both side by side
// does it cover part of the other, and then not `keepClear` (in the other's frame coordinates)
// unless even `least` does not fit beside that.
TSideBySide PlaceBeside(const QRect& area, const QRect& other, const QRect& keepClear, const QSize& wanted,
                        const QSize& least);

class TForm;

// Measures texts in the form's current font.
class TCanvas {
public:
    explicit TCanvas(const QWidget& owner) : Owner(owner) {}
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

private:
    const QWidget& Owner;
};

// A top-level window: a menu bar (when given one) above the client area that holds the
// controls at their own positions. Centred on the screen the first time it is shown,
// afterwards it comes back where it was left. Closing it through the window manager runs
// OnClose (when set) and never closes it: the program decides when a window goes.
class TForm : public QWidget {
public:
    TForm();

    // The area below the menu bar; controls are its children, placed in its coordinates.
    QWidget* Client() const { return ClientArea; }
    // Puts `bar` above the client area; the form owns it.
    void SetMenuBar(QMenuBar* bar);
    QMenuBar* MenuBar() const { return Bar; }

    // Size with the frame, title bar and menu bar (the menu bar is inside the widget).
    // A window not shown yet has no frame, and then the outer size is the widget's own.
    int OuterWidth() const;
    int OuterHeight() const;
    // The size asked for is kept as the outer one when the frame turns up at the first
    // showing (on X11 the window manager adds it some time after the window is shown), and
    // when the manager's answers to earlier sizes come after it, as a busy manager's do.
    void SetOuterSize(int width, int height);
    // Sizes the form so its client area is width x height.
    void SetClientSize(int width, int height);
    // The frame the window manager puts around the window (title bar and borders); none
    // before the window is first shown, or where there is no window manager.
    QMargins FrameMargins() const;
    // The outer size the controls need at the window's font: taken as it is while the size is
    // the program's own; a size the user gave is only grown where it is too small. A window
    // shown is then kept on the screen, its title bar first. Nothing while not in the normal state.
    void FitOuterSize(const QSize& needed);
    // Moves the shown window into the screen's available area as far as it must.
    void KeepOnScreen();
    // The same once the events waiting have run: after a change of size still to come.
    void KeepOnScreenSoon() { ScreenTimer.start(); }
    // The screen's area for windows: the panels left out.
    QRect AvailableArea() const;

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    TCanvas Canvas{*this};

    std::function<void()> OnResize;  // after every change of size, the first sizing included
    std::function<void()> OnClose;   // the window manager asked to close the window
    std::function<void()> OnFrame;   // the window manager put a frame of another size on the window

    void setVisible(bool visible) override;
    // Shows the window beside `other` (see PlaceBeside), `wanted` or at least `least` in size
    // (without the frame), instead of where it was or centred; `other` is moved over where that
    // gives room. Its frame is taken to be that of `other` until the window manager puts one on it.
    void ShowBeside(TForm& other, const QRect& keepClear, const QSize& wanted, const QSize& least);

protected:
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Brings the outer size and the first position up to date with the frame.
    void FitFrame();
    void Centre();
    // Resizes the widget to a size of the form's own (see OwnSizes).
    void ResizeOwn(const QSize& size);
    void RememberOwn(const QSize& size);
    // Moves the frame's corner to `place`, the place the program chose.
    void MoveOwn(const QPoint& place);
    // Once the manager has acted: its frame taken in, and the size and place asked for asked
    // again (once) where it left the window at an earlier size of the form's own.
    void Settle();

    QVBoxLayout* Layout = nullptr;
    QWidget* ClientArea = nullptr;
    QMenuBar* Bar = nullptr;
    bool ShownBefore = false;
    bool FirstShowing = false;  // shown for the first time and not hidden since
    bool FrameAssumed = false;  // KnownFrame is another window's until the manager frames this one
    QSize RequestedOuter;       // invalid once the size was changed otherwise
    QSize KnownFrame{0, 0};     // frame size less widget size, as last seen
    // Widget sizes the form gave itself (and had when shown) since the user last resized it: the
    // manager may still report them after a later one, when it answers late.
    std::vector<QSize> OwnSizes;
    bool AskedAgain = false;  // the size asked for was asked again
    // The frame's corner where the program put the window, until the user moves it.
    std::optional<QPoint> RequestedPlace;
    QTimer ScreenTimer;  // KeepOnScreenSoon
    QTimer SettleTimer;  // Settle once the events waiting have run
};
