// The idle guidance by document, tool, 3D mode and sub-mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/IdleText.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"

// Each row gives a state and the string id and size pane flag expected for it. A missing model
// decides first, even if there is a development; then the tool decides, unless the pointer is in
// the 3D pane or there is no development, where the 3D mode does. Id 0 stands for no guidance.
TEST(IdleText, ChosenByStateAsATable) {
    struct Case {
        bool model, dev;
        int tool, mode, method;
        bool symmetric;
        int sub;
        int id;
        bool clears;
        // The default lets rows for a pointer outside the 3D pane leave out the last value.
        bool inModelPane = false;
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
        // A development, the pointer in the 3D pane: by 3D mode, the size kept.
        {true, true, 1, 0, 0, false, 0, 231, false, true},
        {true, true, 1, 1, 1, false, 0, 234, false, true},
        {true, true, 1, 4, 0, false, 2, 238, false, true},
        {true, false, 1, 1, 0, false, 0, 233, true, true},
        {false, true, 1, 0, 0, false, 0, 229, true, true},
    };
    for (const Case& c : cases) {
        IdleState s;
        s.hasModel = c.model;
        s.hasDevelopment = c.dev;
        s.devTool = static_cast<DevTool>(c.tool);
        s.modelMode = static_cast<ModelEditMode>(c.mode);
        // In mode 3, method 1 goes before symmetry: with both set the id is 237, and with symmetry
        // alone 235.
        s.edgeSelection = c.method;
        s.symmetric = c.symmetric;
        // The sub-mode tells rows apart in mode 4: 0 gives 241, 2 gives 238, and 5 gives no text.
        s.shapeSubMode = static_cast<ShapeOperation>(c.sub);
        s.pointerInModelPane = c.inModelPane;
        const IdleGuidance g = ChooseIdleGuidance(s);
        // Rows have no names, so a failure prints the inputs that identify the row.
        EXPECT_EQ(g.stringId, c.id) << c.model << c.dev << " tool " << c.tool << " mode " << c.mode
                                    << " method " << c.method << " sub " << c.sub
                                    << " in 3D " << c.inModelPane;
        EXPECT_EQ(g.clearSizePane, c.clears) << c.id;
    }
}

// In the program, the pointer entering a pane turns the hint to that pane.
TEST(IdleText, FollowsThePaneThePointerEnters) {
    appfakes::Guard guard;
    auto profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame(doc, *profile);
    ASSERT_TRUE(frame.Create());
    SetCurrentDocument(builders::MakeCube());
    ASSERT_TRUE(builders::Unfold(*CurrentDocument()));
    // Fixes the 3D mode that the first step depends on; the tool set next decides the second.
    shell::toolState().modelMode = ModelEditMode::View;
    frame.SetTenkaizuEditMode(DevTool::Flap);
    EXPECT_EQ(frame.messagePane()->text(), shell::Str(244));
    // The model pane comes first, as the message already shows the flap text 244. The way back
    // then proves that entering the development pane restores it.
    const struct {
        QWidget* pane;
        int id;
    } steps[] = {{frame.modelPane(), 231}, {frame.developmentPane(), 244}};
    for (const auto& step : steps) {
        QEvent enter(QEvent::Enter);
        // sendEvent delivers at once, so the text can be read on the next line without a real
        // pointer or an event loop.
        QApplication::sendEvent(step.pane, &enter);
        EXPECT_EQ(frame.messagePane()->text(), shell::Str(step.id)) << step.id;
        // The cube has a development, so the size must remain shown whichever pane the pointer is
        // in.
        EXPECT_FALSE(frame.sizePane()->text().isEmpty());
    }
}

// The size pane truncates the assembled size once the floating-point error
// is taken off: a depth of 8.6 mm at the scale 150 / 8.6 reads 150, not 149.
TEST(IdleText, AssembledSizeShowsATypedSizeAsTyped) {
    appfakes::Guard guard;
    SetCurrentDocument(builders::MakeCube());
    PMdoc& d = *CurrentDocument();
    ASSERT_TRUE(builders::Unfold(d));
    // With the lower corner at zero, the upper corner's values are the sizes themselves.
    d.model->minCorner[0] = d.model->minCorner[1] = d.model->minCorner[2] = 0;
    d.model->maxCorner[0] = 10;
    d.model->maxCorner[1] = 20.99;
    d.model->maxCorner[2] = 8.6;
    // The scale is about 17.44. Then 10 gives 174.4 and 20.99 gives 366.1, which are cut to 174
    // and 366, while 8.6 has to come out as 150 even if the product lands a hair below it.
    d.development->scale = 150 / 8.6;
    const QString text = AssembledSizeText(d, 1.0);
    // The text names the second axis first, then the first and the third. Just its beginning is
    // compared, so more may follow the sizes.
    EXPECT_TRUE(text.startsWith(shell::Format(202, {"366", "174", "150"}))) << text.toStdString();
}
