#pragma once
// What the editing tools read from, and tell, the shell's modeless tool
// windows: the flap tool, the edge-colour palette and the 3D view's turn.
// The views never include the shell; the main frame fills these ports when it
// creates the windows, and tests fill them with fakes. An empty port gives
// the default written beside it (the state of a window never opened).
#include <cstdint>
#include <functional>
#include <vector>

#include "views/development/tools/HitTest.h"

struct PartOutlineEdge;

struct ToolWindowPorts {
    // Flap tool window: applies its current settings to one outline edge
    // (presence rules or shape); true when something changed. Default: false.
    std::function<bool(PartOutlineEdge&)> applyFlapToEdge;
    // The same for the edges of a band, in their order, measuring the figure
    // once. Default: each edge through applyFlapToEdge.
    std::function<bool(const std::vector<PartOutlineEdge*>&)> applyFlapToEdges;
    // Flap tool window's mode: 0 presence, 1 shape. Default: 0.
    std::function<int()> flapToolMode;

    // Edge-colour palette: the target switches and the click action.
    // Default: EdgeColourTargets{}.
    std::function<EdgeColourTargets()> edgeColourTargets;
    // The palette's current colour, 0xRRGGBB. Default: red (0xFF0000).
    std::function<std::uint32_t()> edgeColour;
    // A colour picked up from the figure: the palette shows it, marks it as
    // picked and writes it into the ring of recent custom colours.
    std::function<void(std::uint32_t rgb)> pickUpEdgeColour;

    // The 3D view turns towards the given X and Y angles (degrees).
    std::function<void(double angleX, double angleY)> startRotateTo;

    // Readers with the defaults above.
    bool ApplyFlapToEdge(PartOutlineEdge& e) const { return applyFlapToEdge && applyFlapToEdge(e); }
    bool ApplyFlapToEdges(const std::vector<PartOutlineEdge*>& es) const {
        if (applyFlapToEdges) return applyFlapToEdges(es);
        bool changed = false;
        for (PartOutlineEdge* e : es) changed |= ApplyFlapToEdge(*e);
        return changed;
    }
    int FlapToolMode() const { return flapToolMode ? flapToolMode() : 0; }
    EdgeColourTargets EdgeColour() const {
        return edgeColourTargets ? edgeColourTargets() : EdgeColourTargets{};
    }
    std::uint32_t EdgeColourRgb() const { return edgeColour ? edgeColour() : 0xFF0000u; }
};

// The one set of ports of the process.
ToolWindowPorts& toolWindowPorts();
