// The lists' logic on real developments: what the object and parts lists
// show, the flags their clicks drive, deleting an object with parts, and items
// that outlive the parts they name (a join destroys one).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/lists/ListLogic.h"
#include "core/document/Document.h"
#include "core/edit/PartEdit.h"
#include "core/figure/DevFigure.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/CubeDevelopment.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// Three cubes side by side, named a, b and c.
std::unique_ptr<PMdoc> ThreeCubes() {
    auto doc = std::make_unique<PMdoc>();
    Model3D& m = doc->NewModel();
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) testdev::AddCubeObject(m, 3.0 * i)->name = names[i];
    doc->CleanUpModel(false);
    doc->PrepareModel();
    return doc;
}

size_t PartsOf(const PMdoc& doc, const ModelObject* obj) {
    return std::count_if(doc.development->parts.begin(), doc.development->parts.end(),
                         [obj](const auto& p) { return p->object == obj; });
}

std::vector<std::string> Texts(const std::vector<lists::Item>& items) {
    std::vector<std::string> t;
    for (const auto& i : items) t.push_back(i.text);
    return t;
}

// Cuts the first fold of `obj` from the 3D side: its part falls in two.
void CutOneFold(PMdoc& doc, ModelObject* obj) {
    for (auto& e : obj->edges) {
        if (e->a && e->a->joinedTwin && e->a->outline) {
            ASSERT_TRUE(CutOrJoinFrom3DView(doc, e.get()));
            return;
        }
    }
    FAIL() << "no fold to cut";
}

TEST(ObjectListLogic, HiddenBeforeUnfoldingIsNotListedAndClicksDriveThePartsFlag) {
    fakes::PlatformGuard platform;
    auto doc = ThreeCubes();
    Model3D& m = *doc->model;
    const uint64_t a = m.objects[0]->serial, c = m.objects[2]->serial;
    // Without a development the list drives the objects' own flag.
    lists::ShowOnlyObjects(*doc, {a, c});
    EXPECT_EQ(m.objects[1]->visible, 0);
    EXPECT_EQ(m.objects[1]->shown, 1);
    ASSERT_TRUE(builders::UnfoldPrepared(*doc));
    EXPECT_EQ(PartsOf(*doc, m.objects[1].get()), 0u);
    EXPECT_GT(PartsOf(*doc, m.objects[0].get()), 0u);
    const std::vector<lists::Item> items = lists::ObjectItems(*doc);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(items[0].selected && items[1].selected);

    // With one the parts' flag moves; the objects' own flag stays.
    lists::ShowOnlyObjects(*doc, {c});
    EXPECT_EQ(m.objects[0]->shown, 0);
    EXPECT_EQ(m.objects[0]->visible, 1);
    EXPECT_EQ(m.objects[2]->shown, 1);
    EXPECT_FALSE(lists::ObjectItems(*doc)[0].selected);
    lists::ShowAllObjects(*doc, false);
    for (const auto& o : m.objects) EXPECT_EQ(o->shown, 0) << o->name;
    EXPECT_EQ(m.objects[0]->visible, 1);
}

TEST(ObjectListLogic, RenameTable) {
    auto doc = ThreeCubes();
    ModelObject& b = *doc->model->objects[1];
    const struct {
        const char* name;
        lists::Rename result;
        const char* after;
    } kCases[] = {
        {"b", lists::Rename::Unchanged, "b"},
        {"a", lists::Rename::Duplicate, "b"},
        {"A", lists::Rename::Renamed, "A"},  // names compare case-sensitively
        {"", lists::Rename::Renamed, ""},
    };
    for (const auto& k : kCases) {
        b.name = "b";
        EXPECT_EQ(lists::RenameObject(b, k.name), k.result) << k.name;
        EXPECT_EQ(b.name, k.after) << k.name;
    }
}

TEST(ObjectListLogic, DeletingAnObjectWithPartsDetachesThemAndRestartsUndo) {
    fakes::PlatformGuard platform;
    auto doc = ThreeCubes();
    ASSERT_TRUE(builders::Unfold(*doc));
    PMdoc& d = *doc;
    d.PushUndoDevelopment(0);  // as the unfold command leaves it
    ModelObject* b = d.model->objects[1].get();
    CutOneFold(d, b);  // two parts of b and an undo entry more
    ASSERT_GE(PartsOf(d, b), 2u);
    ASSERT_GE(d.undoDevelopment.size(), 2u);
    // b's parts are selected and grouped with a part of another object.
    auto group = std::make_unique<TKgroup>();
    for (auto& p : d.development->parts) {
        if (p->object == b || p->object == d.model->objects[0].get()) {
            group->children.push_back(p.get());
            p->parent = group.get();
            if (p->object == b) AddToSelection(d.selection, p.get(), false);
        }
    }
    d.development->groups.push_back(std::move(group));

    EXPECT_TRUE(lists::CanDeleteObject(d));
    lists::DeleteObject(d, *b);
    EXPECT_EQ(d.model->objects.size(), 2u);
    for (const auto& p : d.development->parts) EXPECT_NE(p->object, b);
    EXPECT_TRUE(d.selection.empty());
    // The group kept one child: it is gone and the child is top level again.
    EXPECT_TRUE(d.development->groups.empty());
    for (const auto& p : d.development->parts) EXPECT_EQ(p->parent, nullptr);
    ASSERT_EQ(d.undoDevelopment.size(), 1u);  // the result only: nothing to undo
    EXPECT_EQ(CheckInvariants(d), std::vector<std::string>{});
}

TEST(ObjectListLogic, DeleteNeedsASecondObject) {
    auto doc = builders::MakeCube();
    EXPECT_FALSE(lists::CanDeleteObject(*doc));
    EXPECT_TRUE(lists::CanDeleteObject(*ThreeCubes()));
    EXPECT_FALSE(lists::CanDeleteObject(PMdoc()));
}

TEST(ObjectListLogic, DeletingWithoutDevelopmentGoesOnTheModelUndoList) {
    auto doc = ThreeCubes();
    const size_t before = doc->undoModel.size();
    lists::DeleteObject(*doc, *doc->model->objects[0]);
    EXPECT_EQ(doc->model->objects.size(), 2u);
    EXPECT_EQ(doc->undoModel.size(), before + 1);
}

TEST(PartsListLogic, BulkNameWithHashNumbersThePartsInSortedOrder) {
    fakes::PlatformGuard platform;
    auto doc = ThreeCubes();
    ASSERT_TRUE(builders::Unfold(*doc));
    PMdoc& d = *doc;
    lists::SelectAllParts(d);
    const std::vector<TKpart*> parts = lists::SelectedParts(d);
    ASSERT_EQ(parts.size(), d.development->parts.size());
    ASSERT_GE(parts.size(), 3u);
    for (TKpart* p : parts) p->name = "パーツ#";
    EXPECT_EQ(lists::CommonName(parts), "パーツ#");
    parts[0]->name = "z";
    EXPECT_EQ(lists::CommonName(parts), "");
    parts[0]->name = "パーツ#";
    const std::vector<lists::Item> items = lists::PartItems(d);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, "パーツ" + std::to_string(i + 1));
        EXPECT_TRUE(items[i].selected);
    }
    for (const auto& p : d.development->parts) EXPECT_EQ(p->name, "パーツ#");
}

TEST(PartsListLogic, SelectAllLeavesNoTextSelected) {
    fakes::PlatformGuard platform;
    auto doc = ThreeCubes();
    ASSERT_TRUE(builders::Unfold(*doc));
    PMdoc& d = *doc;
    d.development->texts.push_back(std::make_unique<TKstring>());
    AddToSelection(d.selection, d.development->texts.back().get(), false);
    lists::SelectAllParts(d);
    EXPECT_EQ(d.development->texts.back()->selected, 0);
    EXPECT_EQ(d.selection.size(), d.development->parts.size());
    lists::ClearPartSelection(d);
    EXPECT_TRUE(d.selection.empty());
    for (const auto& p : d.development->parts) EXPECT_EQ(p->selected, 0);
}

// A join from the 3D side destroys a listed part; a click that still names it
// selects the live parts only (the sanitizer build runs this too).
TEST(PartsListLogic, ItemsOfAJoinedPartSelectNothing) {
    fakes::PlatformGuard platform;
    fakes::UiHooksGuard hooks;
    auto doc = builders::MakeCube();
    ASSERT_TRUE(builders::Unfold(*doc));
    PMdoc& d = *doc;
    ModelObject* cube = d.model->objects[0].get();
    CutOneFold(d, cube);
    const std::vector<lists::Item> items = lists::PartItems(d);
    ASSERT_EQ(items.size(), 2u);
    // Join the cut again from the 3D side.
    for (auto& e : cube->edges) {
        if (e->a && e->a->twin && !e->a->joinedTwin && e->a->outline &&
            e->a->face->part != e->a->twin->face->part) {
            ASSERT_TRUE(CutOrJoinFrom3DView(d, e.get()));
            break;
        }
    }
    ASSERT_EQ(d.development->parts.size(), 1u);
    const int live = lists::FindPart(d, items[0].id) ? 0 : 1;
    EXPECT_EQ(lists::FindPart(d, items[1 - live].id), nullptr);
    lists::SelectOnlyParts(d, {items[0].id, items[1].id});
    ASSERT_EQ(d.selection.size(), 1u);
    EXPECT_EQ(d.selection.front(), d.development->parts[0].get());
    // The list's sync reads the flags by serial too: the dead item shows
    // none, as the live one shows its part's.
    std::vector<bool> shown(2, false);
    shown[live] = true;
    EXPECT_EQ(lists::SelectedFlags(d, {items[0].id, items[1].id}), shown);
    EXPECT_EQ(CheckInvariants(d), std::vector<std::string>{});
}

TEST(MaterialListLogic, UnnamedMaterialsAreNumberedPatterns) {
    Model3D m;
    for (const char* name : {"", "", "木目", ""}) {
        m.materials.push_back(std::make_unique<Material>());
        m.materials.back()->name = name;
    }
    EXPECT_EQ(lists::MaterialTexts(m, "パターン"),
              (std::vector<std::string>{"パターン-1", "パターン-2", "木目", "パターン-3"}));
    EXPECT_TRUE(lists::HasMaterial(&m, m.materials[2].get()));
    Material other;
    EXPECT_FALSE(lists::HasMaterial(&m, &other));
    EXPECT_FALSE(lists::HasMaterial(nullptr, m.materials[0].get()));
}

}  // namespace
