// The idle guidance by document, tool, 3D mode and sub-mode.
#include <gtest/gtest.h>

#include "app/IdleText.h"

TEST(IdleText, ChosenByStateAsATable) {
    struct Case {
        bool model, dev;
        int tool, mode, method;
        bool symmetric;
        int sub;
        int id;
        bool clears;
    };
    const Case cases[] = {
        // No model.
        {false, false, 1, 0, 0, false, 0, 229, true},
        {false, true, 1, 0, 0, false, 0, 229, true},
        // A development: by tool, the size pane kept.
        {true, true, 1, 0, 0, false, 0, 243, false},
        {true, true, 2, 0, 0, false, 0, 244, false},
        {true, true, 3, 0, 0, false, 0, 245, false},
        {true, true, 4, 0, 0, false, 0, 246, false},
        {true, true, 5, 0, 0, false, 0, 247, false},
        {true, true, 6, 0, 0, false, 0, 248, false},
        {true, true, 7, 0, 0, false, 0, 249, false},
        {true, true, 8, 0, 0, false, 0, 310, false},
        {true, true, 0, 0, 0, false, 0, 0, false},
        {true, true, 9, 1, 0, false, 0, 0, false},
        // A model only: by 3D mode, the size pane emptied.
        {true, false, 1, 0, 0, false, 0, 231, true},
        {true, false, 1, 1, 1, false, 0, 234, true},
        {true, false, 1, 1, 0, true, 0, 232, true},
        {true, false, 1, 1, 0, false, 0, 233, true},
        {true, false, 1, 2, 0, false, 0, 0, true},
        {true, false, 1, 3, 1, true, 0, 237, true},
        {true, false, 1, 3, 0, true, 0, 235, true},
        {true, false, 1, 3, 0, false, 0, 236, true},
        {true, false, 1, 4, 0, false, 0, 241, true},
        {true, false, 1, 4, 0, false, 1, 240, true},
        {true, false, 1, 4, 0, false, 2, 238, true},
        {true, false, 1, 4, 0, false, 3, 239, true},
        {true, false, 1, 4, 0, false, 4, 242, true},
        {true, false, 1, 4, 0, false, 5, 0, true},
        {true, false, 1, 5, 0, false, 0, 0, true},
        {true, false, 1, 7, 0, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        IdleState s;
        s.hasModel = c.model;
        s.hasDevelopment = c.dev;
        s.devTool = static_cast<DevTool>(c.tool);
        s.modelMode = static_cast<ModelEditMode>(c.mode);
        s.edgeSelection = c.method;
        s.symmetric = c.symmetric;
        s.shapeSubMode = static_cast<ShapeOperation>(c.sub);
        const IdleGuidance g = ChooseIdleGuidance(s);
        EXPECT_EQ(g.stringId, c.id) << c.model << c.dev << " tool " << c.tool << " mode " << c.mode
                                    << " method " << c.method << " sub " << c.sub;
        EXPECT_EQ(g.clearSizePane, c.clears) << c.id;
    }
}
