#pragma once
// What the tool windows of the two views decide, as functions over plain data
// and the document: the flap tool's texts, presence rules, shape changes and
// apply-to-all, the edge-colour palette's ring of picked colours, the
// split-and-smooth limits and the drawing settings. The windows (one file
// each beside this one) only move these values in and out of their controls.
#include <cstdint>
#include <span>
#include <string>

#include "views/development/tools/HitTest.h"

class DevFigure;
class PMdoc;
struct DisplayState;
struct Options;
struct PartOutlineEdge;
struct ShellOptions;

namespace toolwin {

// ------------------------------------------------------------------ flap tool

// The three texts of the flap tool's combo boxes, as typed.
struct FlapTexts {
    std::string width = "5";
    std::string left = "45";
    std::string right = "45";
};

// The leading number of a text as the C library reads it ("12abc" 12,
// "abc" 0), independent of the user's locale.
double LeadingNumber(const std::string& text);

// Corrects the texts in place: a width above 1000 becomes "1000", one of 0 or
// below "0"; an angle above 135 becomes "135", one of 1 or below "1". Other
// texts stay as typed. True when any text changed.
bool ValidateFlapTexts(FlapTexts& t);

struct FlapToolSettings {
    bool widthOn = false;  // "幅（H）"
    bool angleOn = false;  // "角度（L,R）"
    FlapTexts texts;
    int angleSource = 0;  // 0 computed, 1 given
    int mode = 0;         // 0 presence, 1 shape
};

// The two presence rules of a click (dialog "詳細"): with a partner part
// across the cut, 0..5; without, 0..4. They live for the run, never saved.
struct FlapPresenceRules {
    int withPartner = 0;
    int withoutPartner = 4;
};
FlapPresenceRules& flapPresenceRules();

// The with-partner rule on the two has-flap flags: 0 swap sides, 1 here only,
// 2 there only, 3 neither, 4 both, 5 no change.
void ApplyWithPartnerRule(int rule, uint32_t& here, uint32_t& there);
// The without-partner rule on the flag and the outline style: 0..2 a flap
// with style 1 (mountain), 2 (valley) or 3 (no fold line); 3 no flap, style
// 0; 4 no change.
void ApplyWithoutPartnerRule(int rule, uint32_t& hasFlap, int& style);

// What a click of the development view's flap tool does to one outline edge:
// the presence rules, or in shape mode the width and angles the switches
// allow. Validates the texts first. True when the edge was handled (always in
// presence mode, even with "変更しない"; in shape mode when a switch is on).
// Nothing, false, without a development.
bool ApplyFlapToEdge(FlapToolSettings& s, const FlapPresenceRules& rules, PartOutlineEdge& rec,
                     PMdoc* doc);
// The same on the edges of a band, in their order, with one measure of the
// figure at the end. True when any edge was handled.
bool ApplyFlapToEdges(FlapToolSettings& s, const FlapPresenceRules& rules,
                      std::span<PartOutlineEdge* const> recs, PMdoc* doc);

// "全てののりしろに適用" after the user agreed: the document's default flap
// width takes the width text whatever the switch says; every corner of the
// model takes the width and angles the switches allow. False, nothing
// changed, without a development.
bool ApplyFlapToAll(FlapToolSettings& s, PMdoc* doc);

// Which controls of the flap tool are enabled.
struct FlapToolEnables {
    bool switches = false;      // the two switches and the shape note
    bool widthCombo = false;    // the width combo and its note
    bool angleSource = false;   // the two angle-source radios
    bool angleCombos = false;   // both angle combos with their labels
    bool applyToAll = false;
};
FlapToolEnables FlapEnables(const FlapToolSettings& s);

// The hint line of each mode.
const char* FlapHint(int mode);

// -------------------------------------------------------- edge-colour palette

// Colours here are 0x00BBGGRR, as the shell's custom colours.
uint32_t RgbToColorRef(uint32_t rgb);
uint32_t ColorRefToRgb(uint32_t colorRef);

struct EdgePaletteState {
    EdgeColourTargets targets;     // the switches and the click action
    uint32_t colour = 0x0000FF;    // red
    bool pickedPending = false;    // a colour picked from the figure not yet kept
};

// A colour picked up from the figure: the palette takes it and remembers to
// keep it among the custom colours.
void PickUpColour(EdgePaletteState& s, uint32_t colorRef);
// Keeps a pending picked colour in the ring of custom colours 8..15 at
// iCustomColorIndex, which then moves on by one modulo 8. Nothing without a
// pending colour.
void StorePendingPick(EdgePaletteState& s, ShellOptions& so);

// "%d度".
std::string FlatAngleText(int degrees);

// --------------------------------------------------------- split and smooth

// 0 when both limits are accepted and stored for the run; else the string
// id of the message for the first one out of range (168 split 1..25, 169
// smoothing 90..180), nothing stored.
int AcceptSubdivLimits(int splitPercent, int smoothDegrees);

// --------------------------------------------------------- drawing settings

struct RenderSettingsState {
    int face = 0;        // 0 colours and textures, 1 white, 2 shades
    int edge = 0;        // 0 colour, 1 black, 2 hidden
    int lighting = 0;    // 0 on, 1 off
    int viewAngle = 25;  // 0..100
    int separation = 1;  // 0..9
};

// The state the window shows for the current switches and options.
RenderSettingsState ReadRenderSettings(const DisplayState& ds, const ShellOptions& so,
                                       const Options& o);
// The radios into the switches: lighting, face colour, edge colour; "非表示"
// clears the edge colour as "黒" does and hides the 3D view's edges.
void ApplyRenderRadios(const RenderSettingsState& r, DisplayState& ds, ShellOptions& so);
// The 3D camera's scale for a view-angle position: 1.0 at 0, 1.5 at 25,
// 3.0 at 100.
double ViewAngleScale(int position);
// "リセット": the values of a fresh start (view angle 25, lighting on, face 0,
// edges 0, separation 3), also written into the options that keep them.
RenderSettingsState ResetRenderSettings(ShellOptions& so, Options& o);

}  // namespace toolwin
