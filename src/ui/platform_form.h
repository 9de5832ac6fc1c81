// SPDX-License-Identifier: MIT
#pragma once
// The top-level window every form of the program derives from.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QMenuBar;
class QVBoxLayout;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// Where a window of outer size `outer` goes (its frame's top left corner): centred in the
// screen's available `area`, and never with its title bar above or left of it, also when
// the window is larger than the area.
QPoint CentredIn(const QRect& area, const QSize& outer);
// Beside the window whose frame is `other`: to its right where that fits, else to its left,
// else on the side with more room; moved into `area` as far as it must.
QPoint BesideIn(const QRect& area, const QRect& other, const QSize& outer);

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
    // showing (on X11 the window manager adds it some time after the window is shown).
    void SetOuterSize(int width, int height);
    // Sizes the form so its client area is width x height.
    void SetClientSize(int width, int height);

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    TCanvas Canvas{*this};

    std::function<void()> OnResize;  // after every change of size, the first sizing included
    std::function<void()> OnClose;   // the window manager asked to close the window

    void setVisible(bool visible) override;
    // Shows the window beside `other` (see BesideIn) instead of where it was or centred.
    void ShowBeside(const QWidget& other);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Brings the outer size and the first position up to date with the frame.
    void FitFrame();
    void Centre();
    QRect AvailableArea() const;

    QVBoxLayout* Layout = nullptr;
    QWidget* ClientArea = nullptr;
    QMenuBar* Bar = nullptr;
    bool ShownBefore = false;
    bool FirstShowing = false;  // shown for the first time and not hidden since
    QSize RequestedOuter;       // invalid once the size was changed otherwise
    QSize KnownFrame{0, 0};     // frame size less widget size, as last seen
};
