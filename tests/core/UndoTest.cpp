// Undo and redo of the development and of the model: whole copies, the limit
// of the lists, and what a restore brings back (and what it must not).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Material.h"
#include "core/base/Options.h"
#include "core/figure/Selection.h"
#include "support/CheckInvariants.h"
#include "support/CubeDevelopment.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"

namespace {

using testdev::AddCube;
using testdev::AddCubeObject;
using testdev::AddPart;
using testdev::Install;
using testdev::PlaceBottom;
using testdev::PlaceFront;
using testdev::SharedCorner;

// Everything a development restore must bring back, read through the model's
// faces (which outlive every restore): per face its part's number and bounds,
// per corner its 2D position, flap, shade, joined twin and whether it shares
// its outline record; then the texts and the selection.
std::vector<double> Capture(const PMdoc& doc) {
    std::vector<double> out;
    const DevFigure& fig = *doc.development;
    auto partIndex = [&fig](const TKpart* p) {
        for (size_t i = 0; i < fig.parts.size(); ++i)
            if (fig.parts[i].get() == p) return static_cast<double>(i);
        return -1.0;
    };
    out.push_back(static_cast<double>(fig.parts.size()));
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces) {
            out.push_back(partIndex(f->part));
            if (f->part) {
                const DevRect& r = f->part->bounds;
                out.insert(out.end(), {r.x, r.y, r.w, r.h});
            }
            for (const auto& c : f->corners) {
                const FlapParam& fl = c->flap;
                out.insert(out.end(), {c->pos2d[0], c->pos2d[1], fl.width, fl.angle1, fl.angle2,
                                       static_cast<double>(fl.hasFlap), fl.outer[0], fl.outer[1],
                                       fl.outer[2], fl.outer[3], c->shade[0]});
                out.push_back(!c->joinedTwin ? 0.0 : c->joinedTwin == c->twin ? 1.0 : 2.0);
                out.push_back(c->outline && c->outline->b ? 1.0 : 0.0);
            }
        }
    for (const auto& t : fig.texts) out.insert(out.end(), {t->bounds.x, t->bounds.y});
    for (const TKelement* el : doc.selection) {
        out.push_back(el->kind);
        out.push_back(el->bounds.x);
    }
    return out;
}

// Face 0 and face 2 of a cube as two parts A (at 0, 0) and B (at 30, 0), cut
// apart along their shared side; the first development entry is pushed, as the
// unfold command does.
class UndoDevelopment : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;
    ModelObject* cube = nullptr;

    void SetUp() override {
        cube = AddCube(doc);
        auto fig = std::make_unique<DevFigure>(&doc);
        AddPart(*fig, {Face(0)}, 0, 0, PlaceBottom);
        AddPart(*fig, {Face(2)}, 30, 0, PlaceFront);
        Install(doc, std::move(fig));
        ASSERT_TRUE(InvariantsHold(doc));
        doc.PushUndoDevelopment(0);
    }

    ModelFace* Face(int i) const { return cube->faces[static_cast<size_t>(i)].get(); }
    TKpart* Part(size_t i) const { return doc.development->parts[i].get(); }
    DevFigure& Fig() const { return *doc.development; }
    std::vector<TKelement*> Selected() const {
        return {doc.selection.begin(), doc.selection.end()};
    }
    // An edit of part B: moved right by one millimetre, then pushed.
    void NudgeB() {
        Part(1)->Move(1, 0);
        doc.PushUndoDevelopment(0);
    }
    // A second object with a part of its own enters the history (then an
    // edit of part B).
    ModelObject* AddObjectWithAPartToTheHistory() {
        ModelObject* other = AddCubeObject(*doc.model, 3);
        testdev::BuildTopology(*other);
        AddPart(Fig(), {other->faces[0].get()}, 60, 0);
        Fig().parts.back()->RecalcBounds();
        Fig().CreateOutlineRecords();
        doc.PushUndoDevelopment(0);
        NudgeB();
        return other;
    }
    // The object and its part (the last) go under the development without
    // the history being cleared.
    void DeleteAnObjectUnderTheHistory(ModelObject* obj) {
        for (ModelFace* f : Fig().parts.back()->faces) {
            f->part = nullptr;
            for (auto& c : f->corners) c->outline = nullptr;
        }
        Fig().parts.pop_back();
        doc.model->DeleteObject(obj);
    }
};

TEST_F(UndoDevelopment, OneEditUndoesAndRedoes) {
    const auto unfolded = Capture(doc);
    doc.Undo();  // the only entry is the current state
    EXPECT_EQ(Capture(doc), unfolded);
    EXPECT_EQ(doc.undoDevelopment.size(), 1u);
    EXPECT_EQ(hooks.partsListRebuilds, 0);

    // Turn A, move B, widen one flap and take another away.
    Part(0)->Rotate(5, 5, 0.3);
    Part(1)->Move(4, 2);
    ModelHalfEdge* c0 = Face(2)->corners[0].get();
    ModelHalfEdge* c1 = Face(2)->corners[1].get();
    c0->flap.width = 8.5;
    c1->flap.hasFlap = 1;
    doc.PushUndoDevelopment(7);
    EXPECT_EQ(doc.undoDevelopment.back()->tag, 7u);
    const auto edited = Capture(doc);
    ASSERT_NE(edited, unfolded);

    doc.Undo();
    EXPECT_EQ(Capture(doc), unfolded);
    EXPECT_EQ(doc.undoDevelopment.size(), 1u);
    EXPECT_EQ(doc.redoDevelopment.size(), 1u);
    EXPECT_EQ(hooks.partsListRebuilds, 1);
    EXPECT_EQ(hooks.lastFigure, doc.development.get());
    EXPECT_TRUE(InvariantsHold(doc));

    doc.Redo();
    EXPECT_EQ(Capture(doc), edited);
    EXPECT_TRUE(doc.redoDevelopment.empty());
    EXPECT_TRUE(InvariantsHold(doc));
    doc.Redo();  // nothing left to redo
    EXPECT_EQ(Capture(doc), edited);
}

TEST_F(UndoDevelopment, APushAfterAnUndoEmptiesRedo) {
    NudgeB();
    NudgeB();
    doc.Undo();
    ASSERT_EQ(doc.redoDevelopment.size(), 1u);
    Part(0)->Move(0, 3);
    doc.PushUndoDevelopment(0);
    EXPECT_TRUE(doc.redoDevelopment.empty());
    const auto now = Capture(doc);
    doc.Redo();
    EXPECT_EQ(Capture(doc), now);
    EXPECT_EQ(doc.undoDevelopment.size(), 3u);
}

struct LimitCase {
    int limit;
    size_t entries;  // after the unfold push and four edits
    int undos;       // undo steps that still change something
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << "limit " << c.limit;
}

class UndoLimit : public UndoDevelopment, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(UndoLimit, BoundsTheListAndTheUndoSteps) {
    options().iUndoStackSize = GetParam().limit;
    doc.ClearUndoDevelopment();
    doc.PushUndoDevelopment(0);  // as after unfolding
    const double startX = Part(1)->bounds.x;
    for (int i = 0; i < 4; ++i) NudgeB();
    EXPECT_EQ(doc.undoDevelopment.size(), GetParam().entries);

    int undos = 0;
    for (int i = 0; i < 10; ++i) {
        const double before = Part(1)->bounds.x;
        doc.Undo();
        if (Part(1)->bounds.x != before) ++undos;
    }
    EXPECT_EQ(undos, GetParam().undos);
    // The oldest state left is the one the undos end at.
    EXPECT_EQ(Part(1)->bounds.x, startX + 4 - GetParam().undos);
    EXPECT_TRUE(InvariantsHold(doc));
}

INSTANTIATE_TEST_SUITE_P(Limits, UndoLimit,
                         ::testing::Values(LimitCase{3, 3, 2}, LimitCase{1, 1, 0},
                                           LimitCase{0, 0, 0},
                                           // Compared unsigned: no bound at all.
                                           LimitCase{-1, 5, 4}, LimitCase{50, 5, 4}),
                         [](const auto& info) {
                             const int l = info.param.limit;
                             return l < 0 ? std::string("Negative") : "L" + std::to_string(l);
                         });

TEST_F(UndoDevelopment, ALoweredLimitHoldsAfterTheNextPush) {
    for (int i = 0; i < 5; ++i) NudgeB();
    ASSERT_EQ(doc.undoDevelopment.size(), 6u);
    options().iUndoStackSize = 2;
    NudgeB();
    EXPECT_EQ(doc.undoDevelopment.size(), 2u);
    doc.Undo();
    EXPECT_EQ(Part(1)->bounds.x, 35);
}

// Part B joined onto part A along their shared side, as a join does: B's face
// moves into A, laid against the side, the close corners are joined and B is
// deleted; A ends selected.
void JoinBIntoA(PMdoc& doc) {
    DevFigure& fig = *doc.development;
    TKpart* a = fig.parts[0].get();
    TKpart* b = fig.parts[1].get();
    ClearSelection(doc.selection, false);
    for (ModelFace* f : b->faces) {
        a->faces.push_back(f);
        f->part = a;
        for (auto& c : f->corners) PlaceFront(*c->vertex, c->pos2d[0], c->pos2d[1]);
    }
    for (auto& rec : b->outline) a->outline.push_back(std::move(rec));
    b->faces.clear();
    b->outline.clear();
    fig.parts.erase(fig.parts.begin() + 1);
    JoinCloseCorners(*a, 0.01);
    a->RecalcBounds();
    SelectOnly(doc.selection, a, false);
}

TEST_F(UndoDevelopment, UndoAfterAJoinBringsBothPartsBack) {
    // B carries flaps and is selected together with a text.
    for (auto& c : Face(2)->corners) {
        c->flap.hasFlap = 1;
        c->flap.width = 7;
    }
    Part(1)->RecalcBounds();
    Fig().texts.push_back(std::make_unique<TKstring>());
    Fig().texts[0]->lines = {"のりしろ"};
    Fig().texts[0]->bounds = {50, 60, 20, 5};
    AddToSelection(doc.selection, Part(1), false);
    AddToSelection(doc.selection, Fig().texts[0].get(), false);
    doc.PushUndoDevelopment(0);
    const auto apart = Capture(doc);

    // The parts list is open: its hook is in and its selection follows.
    int syncs = 0;
    auto previous = SetPartsListSyncHook([&syncs] { ++syncs; });

    JoinBIntoA(doc);
    ModelHalfEdge* side = SharedCorner(Face(0), Face(2));
    ASSERT_EQ(side->joinedTwin, side->twin);
    doc.PushUndoDevelopment(0);
    ASSERT_EQ(Fig().parts.size(), 1u);
    ASSERT_TRUE(InvariantsHold(doc));
    const auto joined = Capture(doc);

    doc.Undo();
    EXPECT_EQ(Capture(doc), apart);
    ASSERT_EQ(Fig().parts.size(), 2u);
    EXPECT_EQ(Face(0)->part, Part(0));
    EXPECT_EQ(Face(2)->part, Part(1));
    EXPECT_EQ(side->joinedTwin, nullptr);
    EXPECT_EQ(side->twin->joinedTwin, nullptr);
    EXPECT_NE(side->outline, side->twin->outline);
    EXPECT_EQ(Part(1)->outline.size(), 4u);
    EXPECT_EQ(Selected(), (std::vector<TKelement*>{Part(1), Fig().texts[0].get()}));
    EXPECT_EQ(Fig().texts[0]->lines, std::vector<std::string>{"のりしろ"});
    EXPECT_GE(syncs, 1);
    EXPECT_EQ(hooks.partsListRebuilds, 1);
    EXPECT_TRUE(InvariantsHold(doc));

    doc.Redo();
    EXPECT_EQ(Capture(doc), joined);
    EXPECT_EQ(side->joinedTwin, side->twin);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{Part(0)});
    EXPECT_TRUE(InvariantsHold(doc));

    SetPartsListSyncHook(std::move(previous));
}

TEST_F(UndoDevelopment, UndoRebuildsGroupsAndTheirSelection) {
    Fig().texts.push_back(std::make_unique<TKstring>());
    Fig().texts[0]->size = 14;
    SelectOnly(doc.selection, Part(0), false);
    AddToSelection(doc.selection, Fig().texts[0].get(), false);
    doc.GroupSelection();
    doc.PushUndoDevelopment(0);
    doc.UngroupSelection();
    doc.PushUndoDevelopment(0);
    ASSERT_TRUE(Fig().groups.empty());

    doc.Undo();
    ASSERT_EQ(Fig().groups.size(), 1u);
    TKgroup* g = Fig().groups[0].get();
    EXPECT_EQ(g->children, (std::vector<TKelement*>{Part(0), Fig().texts[0].get()}));
    EXPECT_EQ(Part(0)->parent, g);
    EXPECT_EQ(Fig().texts[0]->parent, g);
    EXPECT_EQ(Part(1)->parent, nullptr);
    EXPECT_EQ(Fig().texts[0]->size, 14);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{g});
    EXPECT_TRUE(InvariantsHold(doc));

    // No element keeps a link into an entry that may be deleted later.
    EXPECT_EQ(g->sourceLink, nullptr);
    EXPECT_EQ(Part(0)->sourceLink, nullptr);
    doc.ClearUndoDevelopment();
    doc.PushUndoDevelopment(0);
    EXPECT_EQ(Part(0)->sourceLink, nullptr);
}

// An image with its material in the development's list, above the parts.
TKimage* AddImage(DevFigure& fig) {
    fig.imageMaterials.push_back(std::make_unique<Material>());
    fig.imagesAbove.push_back(std::make_unique<TKimage>());
    TKimage* im = fig.imagesAbove.back().get();
    im->material = fig.imageMaterials.back().get();
    im->bounds = {0, 40, 20, 10};
    return im;
}

TEST_F(UndoDevelopment, RestoredImagesPointAtTheLiveImageMaterials) {
    Material* material = AddImage(Fig())->material;
    doc.PushUndoDevelopment(0);
    Fig().imagesAbove[0]->Move(5, 5);
    doc.PushUndoDevelopment(0);

    doc.Undo();
    ASSERT_EQ(Fig().imagesAbove.size(), 1u);
    EXPECT_EQ(Fig().imagesAbove[0]->material, material);
    EXPECT_EQ(Fig().imagesAbove[0]->bounds.x, 0);
    EXPECT_EQ(Fig().imageMaterials.size(), 1u);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(UndoDevelopment, AnImageWhoseMaterialIsGoneStaysOut) {
    // Selected and grouped, so that no list may keep the image either.
    TKimage* im = AddImage(Fig());
    SelectOnly(doc.selection, im, false);
    AddToSelection(doc.selection, Part(0), false);
    doc.GroupSelection();
    doc.PushUndoDevelopment(0);

    // The image and its material are deleted together.
    ClearSelection(doc.selection, false);
    Fig().DeleteGroup(Fig().groups[0].get());
    Fig().imagesAbove.clear();
    Fig().imageMaterials.clear();
    doc.PushUndoDevelopment(0);

    doc.Undo();
    EXPECT_TRUE(Fig().imagesAbove.empty());
    ASSERT_EQ(Fig().groups.size(), 1u);
    EXPECT_EQ(Fig().groups[0]->children, std::vector<TKelement*>{Part(0)});
    EXPECT_EQ(Selected(), std::vector<TKelement*>{Fig().groups[0].get()});
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(UndoDevelopment, ClearingTheHistoryEmptiesRedoToo) {
    NudgeB();
    doc.Undo();
    ASSERT_EQ(doc.redoDevelopment.size(), 1u);
    doc.ClearUndoDevelopment();
    EXPECT_TRUE(doc.undoDevelopment.empty());
    EXPECT_TRUE(doc.redoDevelopment.empty());
    const auto now = Capture(doc);
    doc.Redo();
    EXPECT_EQ(Capture(doc), now);
}

TEST_F(UndoDevelopment, AnEntryOfAChangedModelIsNeverRestored) {
    DeleteAnObjectUnderTheHistory(AddObjectWithAPartToTheHistory());
    doc.PushUndoDevelopment(0);
    ASSERT_TRUE(InvariantsHold(doc));
    const auto now = Capture(doc);

    doc.Undo();  // the entry before lists the deleted faces
    EXPECT_EQ(Capture(doc), now);
    EXPECT_EQ(doc.undoDevelopment.size(), 1u);
    EXPECT_TRUE(doc.redoDevelopment.empty());
    EXPECT_TRUE(InvariantsHold(doc));
}

// Memory is reused: a new object of the same shape takes the deleted one's
// record addresses. The entry that lists the deleted object's faces must
// still be refused, or its restore would write part links into the new one.
TEST_F(UndoDevelopment, AnEntryIsNotRestoredOntoNewRecordsAtOldAddresses) {
    ModelObject* other = AddObjectWithAPartToTheHistory();
    std::vector<const void*> oldRecords = {other};
    for (const auto& f : other->faces) {
        oldRecords.push_back(f.get());
        for (const auto& c : f->corners) oldRecords.push_back(c.get());
    }
    DeleteAnObjectUnderTheHistory(other);
    ModelObject* newcomer = AddCubeObject(*doc.model, 3);
    testdev::BuildTopology(*newcomer);
    doc.PushUndoDevelopment(0);
    ASSERT_TRUE(InvariantsHold(doc));
    // The premise: the new records lie where the old ones lay.
    size_t reused = 0;
    for (const auto& f : newcomer->faces) {
        reused += std::count(oldRecords.begin(), oldRecords.end(), f.get());
        for (const auto& c : f->corners)
            reused += std::count(oldRecords.begin(), oldRecords.end(), c.get());
    }
    ASSERT_GT(reused, 0u);
    const auto now = Capture(doc);

    doc.Undo();  // the entry before lists the deleted object's faces
    for (const auto& f : newcomer->faces) {
        EXPECT_EQ(f->part, nullptr);
        for (const auto& c : f->corners) EXPECT_EQ(c->outline, nullptr);
    }
    EXPECT_EQ(Capture(doc), now);
    EXPECT_EQ(doc.undoDevelopment.size(), 1u);
    EXPECT_TRUE(InvariantsHold(doc));
}

// The edge colour tool paints a side's line colour, which output draws: undo
// brings the colour back with the rest of the corner's state.
TEST_F(UndoDevelopment, UndoBringsBackTheLineColour) {
    ModelHalfEdge* side = Face(2)->corners[1].get();
    const float before[3] = {side->lineColor[0], side->lineColor[1], side->lineColor[2]};
    side->lineColor[0] = 1.0f;
    side->lineColor[1] = 0.5f;
    side->lineColor[2] = 0.25f;
    doc.PushUndoDevelopment(0);

    doc.Undo();
    EXPECT_EQ(side->lineColor[0], before[0]);
    EXPECT_EQ(side->lineColor[1], before[1]);
    EXPECT_EQ(side->lineColor[2], before[2]);
    doc.Redo();
    EXPECT_EQ(side->lineColor[0], 1.0f);
    EXPECT_EQ(side->lineColor[1], 0.5f);
    EXPECT_EQ(side->lineColor[2], 0.25f);
}

TEST_F(UndoDevelopment, TheModelListsWaitWhileADevelopmentExists) {
    doc.PushUndoModel();
    cube->name = "changed";
    doc.PushUndoModel();
    const ModelFace* face = Face(0);

    doc.UndoModel();
    EXPECT_EQ(doc.undoModel.size(), 2u);
    EXPECT_EQ(cube->name, "changed");
    EXPECT_EQ(Face(0), face);

    NudgeB();
    doc.Undo();  // the development lists
    EXPECT_EQ(Part(1)->bounds.x, 30);
    EXPECT_EQ(doc.undoModel.size(), 2u);
    EXPECT_EQ(hooks.objectListRebuilds, 0);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST(UndoWithoutData, PushesAndStepsDoNothing) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    doc.PushUndoDevelopment(0);
    doc.PushUndoModel();
    doc.Undo();
    doc.Redo();
    EXPECT_TRUE(doc.undoDevelopment.empty());
    EXPECT_TRUE(doc.undoModel.empty());

    doc.NewModel();
    doc.PushUndoDevelopment(0);  // a model but no development
    EXPECT_TRUE(doc.undoDevelopment.empty());
    doc.PushUndoModel();
    EXPECT_EQ(doc.undoModel.size(), 1u);
}

// Two cubes before any unfolding, with a partner link from an edge of the first
// to an edge of the second, so that the restore must resolve partners across
// objects; the first model entry is pushed, as opening a file does.
class UndoModel : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;

    void SetUp() override {
        Model3D& m = doc.NewModel();
        AddCubeObject(m, 0);
        AddCubeObject(m, 3);
        doc.CleanUpModel(false);
        doc.PrepareModel();
        Link(Edge(0, 2), Edge(1, 5));
        ASSERT_TRUE(InvariantsHold(doc));
        doc.PushUndoModel();
    }

    ModelEdge* Edge(size_t obj, size_t i) const { return doc.model->objects[obj]->edges[i].get(); }
    static void Link(ModelEdge* a, ModelEdge* b) {
        a->partner = b;
        b->partner = a;
    }
};

TEST_F(UndoModel, UndoRestoresTheObjectsButNotTheMaterials) {
    Model3D& m = *doc.model;
    m.objects[0]->vertices[0]->pos[2] = -2;
    m.objects[1]->name = "renamed";
    Edge(1, 3)->designation = 1;
    m.materials.push_back(std::make_unique<Material>());
    doc.PushUndoModel();

    doc.Undo();
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(m.objects[0]->vertices[0]->pos[2], 0);
    EXPECT_NE(m.objects[1]->name, "renamed");
    EXPECT_EQ(Edge(1, 3)->designation, 0u);
    EXPECT_EQ(m.materials.size(), 1u);  // materials are not part of the history
    EXPECT_EQ(m.objects[0]->model, &m);
    // The partner lies in the later object; it is that object's live copy.
    ASSERT_NE(Edge(0, 2)->partner, nullptr);
    EXPECT_EQ(Edge(0, 2)->partner, Edge(1, 5));
    EXPECT_EQ(hooks.objectListRebuilds, 1);
    EXPECT_EQ(hooks.lastModel, &m);
    EXPECT_TRUE(InvariantsHold(doc));  // vertex lists rebuilt, partners mutual

    doc.Redo();
    EXPECT_EQ(m.objects[0]->vertices[0]->pos[2], -2);
    EXPECT_EQ(m.objects[1]->name, "renamed");
    EXPECT_EQ(Edge(1, 3)->designation, 1u);
    EXPECT_EQ(Edge(1, 5)->partner, Edge(0, 2));
    EXPECT_TRUE(InvariantsHold(doc));
}

// What an entry restores is the state when it was taken, also what changed
// since without an entry of its own: the objects shown (the object list sets
// them without one). The first entry is the open's: one taken only at the
// first edit would keep the hidden object hidden.
TEST_F(UndoModel, UndoBringsBackTheObjectsShownWhenTheEntryWasTaken) {
    doc.model->objects[1]->visible = 0;  // no entry, as the object list does it
    Edge(0, 3)->designation = 1;
    doc.PushUndoModel();
    doc.Undo();
    EXPECT_EQ(doc.model->objects[1]->visible, 1);
    EXPECT_EQ(Edge(0, 3)->designation, 0u);
    doc.Redo();
    EXPECT_EQ(doc.model->objects[1]->visible, 0);
    EXPECT_EQ(Edge(0, 3)->designation, 1u);
}

TEST_F(UndoModel, UndoBringsBackADeletedObject) {
    doc.model->DeleteObject(doc.model->objects[1].get());
    doc.PushUndoModel();
    doc.Undo();
    ASSERT_EQ(doc.model->objects.size(), 2u);
    EXPECT_EQ(Edge(0, 2)->partner, Edge(1, 5));
    EXPECT_TRUE(InvariantsHold(doc));
    doc.Redo();
    EXPECT_EQ(doc.model->objects.size(), 1u);
    EXPECT_EQ(Edge(0, 2)->partner, nullptr);
    EXPECT_TRUE(InvariantsHold(doc));
}

// A discarded development leaves its 2D positions on the corners, and the
// work file stores them: undo and redo of a model edit keep them.
TEST_F(UndoModel, UndoAndRedoKeepTheCornersLeft2DPositions) {
    auto corner = [this] { return doc.model->objects[1]->faces[2]->corners[1].get(); };
    corner()->pos2d[0] = 27.5;
    corner()->pos2d[1] = -4.25;
    doc.PushUndoModel();
    doc.model->objects[0]->name = "edited";
    doc.PushUndoModel();
    doc.Undo();
    EXPECT_EQ(corner()->pos2d[0], 27.5);
    EXPECT_EQ(corner()->pos2d[1], -4.25);
    doc.Redo();
    EXPECT_EQ(corner()->pos2d[0], 27.5);
    EXPECT_EQ(corner()->pos2d[1], -4.25);
}

// A face of five corners whose second fan diagonal is the shorter one: a
// copy for the history must not turn its corner list.
TEST(UndoModelCopies, KeepEveryFacesCornerOrder) {
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;
    ModelObject* obj = doc.NewModel().AddObject();
    ModelFace* face = obj->AddFace();
    const double points[5][2] = {{0, 0}, {4, 0}, {4.5, 1}, {2, 3}, {-0.5, 1}};
    for (const auto& p : points) face->AddCorner(obj->AddVertex(p[0], p[1], 0));
    for (size_t i = 0; i < 5; ++i) {  // linked in list order, by hand
        face->corners[i]->next = face->corners[(i + 1) % 5].get();
        face->corners[i]->prev = face->corners[(i + 4) % 5].get();
    }
    auto order = [&doc] {
        std::vector<double> xs;
        const ModelFace& f = *doc.model->objects[0]->faces[0];
        const ModelHalfEdge* c = f.corners[0].get();
        for (const auto& listed : f.corners) {
            xs.push_back(listed->vertex->pos[0]);
            xs.push_back(c->vertex->pos[0]);  // and along the next links
            c = c->next;
        }
        return xs;
    };
    const std::vector<double> original = order();
    doc.PushUndoModel();
    doc.model->objects[0]->name = "edited";
    doc.PushUndoModel();
    doc.Undo();
    EXPECT_EQ(order(), original);
    doc.Redo();
    EXPECT_EQ(order(), original);
}

}  // namespace
