#pragma once
// One mouse or key event of the development view as the tools see it: no
// toolkit types, so the tools run headless and tests feed them plain values.
#include "core/base/Geometry.h"
#include "views/development/DevViewCore.h"

// Mouse buttons, as bits.
enum MouseButtonBits : unsigned {
    kButtonNone = 0,
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
};

// Keyboard modifiers, as bits.
enum KeyModifierBits : unsigned {
    kModNone = 0,
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
};

// Keys the tools react to (the toolkit's key codes are mapped to these).
enum class ViewKey : int { None = 0, Escape, Delete, Left, Up, Right, Down, Other };

struct ViewInput {
    Point2D mm;            // layout (paper) millimetres
    ScreenPoint px;        // window pixels
    unsigned button = 0;   // the button that went down or up (press, release, double click)
    unsigned buttons = 0;  // the buttons held after the event
    unsigned modifiers = 0;
    bool keyX = false;            // X held: a move keeps to the horizontal
    bool keyY = false;            // Y held: a move keeps to the vertical
    ViewKey key = ViewKey::None;  // the key of a key event
    bool keyRelease = false;      // the key went up (else down or repeating)

    bool Ctrl() const { return (modifiers & kModCtrl) != 0; }
    bool Shift() const { return (modifiers & kModShift) != 0; }
    bool Alt() const { return (modifiers & kModAlt) != 0; }
};
