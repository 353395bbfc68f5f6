/*
 * Turns the flap tool's typed texts into clamped numbers, writes them to mesh corners, and moves
 * colours and drawing options between window state and stored settings. A flap edit runs in a
 * fixed order: the texts are corrected in place, read once into FlapValues, applied to the
 * corners, and only then is the development measured with UpdateExtent. PickUpColour and
 * StorePendingPick work through a shared pending flag, so a picked colour is kept once. Apart from
 * the process-wide presence rules, the functions work on state the caller passes in.
 */
#include "app/toolwindows/ToolWindowLogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/settings/ShellOptions.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/MeshEdit.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "views/DisplayState.h"

namespace toolwin {

namespace {

// Whole numbers without decimals, others as the shortest text that reads back.
std::string NumberText(double v) {
    char buf[64];
    // Without a precision argument to_chars gives the shortest text that reads back; 64 characters
    // hold that for any double, so the error code is not looked at.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

double ToRadians(double degrees) {
    return degrees * kPi / 180.0;
}

// The width and the two angles (radians) of the texts, clamped as a click
// uses them.
struct FlapValues {
    double width;
    double left;
    double right;
};
// After ValidateFlapTexts the angles already lie within 1 to 135, so the wider limit of 179 only
// matters for texts that were not validated. A text of "45" gives about 0.785 radians.
FlapValues ReadValues(const FlapTexts& t) {
    FlapValues v;
    v.width = std::clamp(LeadingNumber(t.width), 0.0, 1000.0);
    v.left = ToRadians(std::clamp(LeadingNumber(t.left), 1.0, 179.0));
    v.right = ToRadians(std::clamp(LeadingNumber(t.right), 1.0, 179.0));
    return v;
}

// The shape switches on one corner.
void ShapeCorner(const FlapToolSettings& s, const FlapValues& v, ModelHalfEdge& c) {
    if (s.widthOn) c.flap.width = v.width;
    if (!s.angleOn) return;
    // Given angles are the same for every corner; computed ones are worked out anew from each
    // corner.
    if (s.angleSource == 1) {
        c.flap.angle1 = v.left;
        c.flap.angle2 = v.right;
    } else {
        c.flap.angle1 = GetCornerAngleForFlap(&c, true);
        c.flap.angle2 = GetCornerAngleForFlap(&c, false);
    }
}

}  // namespace

double LeadingNumber(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    // from_chars, unlike strtod, accepts neither leading white space nor a plus sign, so both are
    // skipped by hand.
    if (p < end && *p == '+') ++p;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    // Text without a number, an overflow such as "1e999", and "inf" or "nan" all read as 0, so
    // callers only ever get a finite value.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

bool ValidateFlapTexts(FlapTexts& t) {
    bool changed = false;
    // Compares the number read, not the text: "abc" reads as 0 and becomes "0" for the width but
    // "1" for an angle, while "12abc" is in range and stays as typed.
    auto fix = [&changed](std::string& text, double low, double high, bool lowInclusive) {
        const double v = LeadingNumber(text);
        std::string to;
        if (v > high) to = NumberText(high);
        else if (lowInclusive ? v <= low : v < low) to = NumberText(low);
        else return;
        // A width of "0" meets the low test and yields "0" again; without this comparison it would
        // be reported as a change.
        if (to != text) {
            text = to;
            changed = true;
        }
    };
    fix(t.width, 0, 1000, true);
    fix(t.left, 1, 135, true);
    fix(t.right, 1, 135, true);
    return changed;
}

FlapPresenceRules& flapPresenceRules() {
    // One object for the whole process, made on the first call; a change through the reference is
    // seen by every later caller.
    static FlapPresenceRules rules;
    return rules;
}

void ApplyWithPartnerRule(int rule, uint32_t& here, uint32_t& there) {
    switch (rule) {
        case 0:
            // Each flag is inverted on its own: 1 and 0 become 0 and 1, but two equal flags change
            // together, 1 and 1 becoming 0 and 0.
            here = here ? 0 : 1;
            there = there ? 0 : 1;
            break;
        case 1: here = 1, there = 0; break;
        case 2: here = 0, there = 1; break;
        case 3: here = 0, there = 0; break;
        case 4: here = 1, there = 1; break;
        default: break;  // 5: no change
    }
}

// Rules outside 0 to 3 leave both the flag and the style as they were.
void ApplyWithoutPartnerRule(int rule, uint32_t& hasFlap, int& style) {
    if (rule >= 0 && rule <= 2) {
        hasFlap = 1;
        style = rule + 1;
    } else if (rule == 3) {
        hasFlap = 0;
        style = 0;
    }
}

namespace {

// The settings on one edge, the figure not measured; the texts validated by
// the caller. True when the edge was handled.
bool ApplyFlapUnmeasured(const FlapToolSettings& s, const FlapValues& v,
                         const FlapPresenceRules& rules, PartOutlineEdge& rec) {
    if (!rec.a) return false;
    ModelHalfEdge& corner = *rec.a;
    // The half-edge on the other side of the cut, null on an open boundary; it decides which of
    // the two presence rules applies.
    ModelHalfEdge* partner = corner.twin;
    if (s.mode == 0) {
        if (partner) {
            ApplyWithPartnerRule(rules.withPartner, corner.flap.hasFlap, partner->flap.hasFlap);
        } else {
            ApplyWithoutPartnerRule(rules.withoutPartner, corner.flap.hasFlap, rec.boundaryStyle);
        }
        return true;
    }
    if (!s.widthOn && !s.angleOn) return false;
    ShapeCorner(s, v, corner);
    // Both sides get the same switches, so the shape does not depend on which one carries the
    // flap.
    if (partner) ShapeCorner(s, v, *partner);
    return true;
}

}  // namespace

bool ApplyFlapToEdge(FlapToolSettings& s, const FlapPresenceRules& rules, PartOutlineEdge& rec,
                     PMdoc* doc) {
    PartOutlineEdge* one[] = {&rec};
    return ApplyFlapToEdges(s, rules, one, doc);
}

bool ApplyFlapToEdges(FlapToolSettings& s, const FlapPresenceRules& rules,
                      std::span<PartOutlineEdge* const> recs, PMdoc* doc) {
    // Checked before the texts are touched, so a refused call leaves the settings as they were.
    if (!doc || !doc->development) return false;
    ValidateFlapTexts(s.texts);
    const FlapValues v = ReadValues(s.texts);
    bool handled = false;
    for (PartOutlineEdge* rec : recs)
        if (rec) handled |= ApplyFlapUnmeasured(s, v, rules, *rec);
    // Measuring walks every part: once for the lot, not once per edge.
    if (handled) doc->development->UpdateExtent(true);
    return handled;
}

bool ApplyFlapToAll(FlapToolSettings& s, PMdoc* doc) {
    if (!doc || !doc->development) return false;
    ValidateFlapTexts(s.texts);
    const FlapValues v = ReadValues(s.texts);
    // Taken after validation, so a typed "2000" is stored as 1000.
    doc->settings.defaultFlapWidth = v.width;
    if (doc->model && (s.widthOn || s.angleOn)) {
        for (const auto& obj : doc->model->objects) {
            for (const auto& f : obj->faces) {
                for (const auto& c : f->corners) ShapeCorner(s, v, *c);
            }
        }
    }
    doc->development->UpdateExtent(true);
    return true;
}

FlapToolEnables FlapEnables(const FlapToolSettings& s) {
    FlapToolEnables e;
    const bool shape = s.mode == 1;
    e.switches = shape;
    e.widthCombo = shape && s.widthOn;
    e.angleSource = shape && s.angleOn;
    e.angleCombos = shape && s.angleOn && s.angleSource == 1;
    e.applyToAll = shape && (s.widthOn || s.angleOn);
    return e;
}

const char* FlapHint(int mode) {
    return mode == 1 ? "のりしろを左クリックまたはドラッグで選択して適用"
                     : "のりしろを左クリックで適用.右クリックでその他の操作";
}

uint32_t RgbToColorRef(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

uint32_t ColorRefToRgb(uint32_t colorRef) {
    return RgbToColorRef(colorRef);  // the same swap of the outer bytes
}

void PickUpColour(EdgePaletteState& s, uint32_t colorRef) {
    s.colour = colorRef;
    s.pickedPending = true;
}

void StorePendingPick(EdgePaletteState& s, ShellOptions& so) {
    if (!s.pickedPending) return;
    int& index = so.iCustomColorIndex;
    // A stored index outside the ring restarts at 0. With index 7 the colour goes to slot 15 and
    // the index wraps to 0.
    if (index < 0 || index > 7) index = 0;
    so.CustomColors[8 + index] = s.colour;
    index = (index + 1) % 8;
    s.pickedPending = false;
}

std::string FlatAngleText(int degrees) {
    return std::to_string(degrees) + "度";
}

int AcceptSubdivLimits(int splitPercent, int smoothDegrees) {
    return SetEdgeSubdivSettings(splitPercent, smoothDegrees);
}

RenderSettingsState ReadRenderSettings(const DisplayState& ds, const ShellOptions& so,
                                       const Options& o) {
    RenderSettingsState r;
    r.face = std::clamp(ds.FaceColorMode, 0, 2);
    // Hidden edges win over the colour option, which is only looked at while edges are shown.
    r.edge = !ds.ShowModelEdges ? 2 : so.bUseEdgeColor ? 0 : 1;
    r.lighting = ds.ModelLightingOn ? 0 : 1;
    r.viewAngle = std::clamp(so.iModelViewParsSlide, 0, 100);
    r.separation = std::clamp(o.iPartsSeparateIndex, 0, 9);
    return r;
}

// The view angle and the separation are not written here. Choosing hidden also clears
// bUseEdgeColor, so showing the edges again without choosing colour gives black.
void ApplyRenderRadios(const RenderSettingsState& r, DisplayState& ds, ShellOptions& so) {
    ds.ModelLightingOn = r.lighting == 0;
    ds.FaceColorMode = r.face;
    so.bUseEdgeColor = r.edge == 0 ? 1 : 0;
    ds.ShowModelEdges = r.edge != 2;
}

double ViewAngleScale(int position) {
    // Each position adds 0.02 around the start position 25; position 50 gives 2.0.
    return (position - 25) * 0.02 + 1.5;
}

RenderSettingsState ResetRenderSettings(ShellOptions& so, Options& o) {
    RenderSettingsState r;
    // Differs from the struct's own default of 1, so it must be set before the options are
    // written. The radio values are only returned; the display switches change through
    // ApplyRenderRadios.
    r.separation = 3;
    so.iModelViewParsSlide = r.viewAngle;
    o.iPartsSeparateIndex = r.separation;
    return r;
}

}  // namespace toolwin
