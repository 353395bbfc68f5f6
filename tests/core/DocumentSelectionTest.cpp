// The selection operations and grouping of the document's development.
#include <gtest/gtest.h>

#include <utility>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"

namespace {

// Counts the shell's parts-list synchronisations while it lives.
class SyncCounter {
  public:
    int calls = 0;
    // The lambda holds this counter's address, so a counter must stay where it was built. The hook
    // it displaces is kept and put back on destruction.
    SyncCounter() : previous_(SetPartsListSyncHook([this] { ++calls; })) {}
    ~SyncCounter() { SetPartsListSyncHook(std::move(previous_)); }

  private:
    std::function<void()> previous_;
};

// A document whose development holds four texts t[0..3] at (10 i, 5 i),
// each 4 x 3 mm.
class DocumentSelection : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    PMdoc doc;
    // Borrowed from the development's list. Each text is held by its own unique_ptr, so growing
    // the list does not move it.
    TKstring* t[4] = {};

    void SetUp() override {
        doc.SetDevelopment(std::make_unique<DevFigure>());
        for (int i = 0; i < 4; ++i) {
            doc.development->texts.push_back(std::make_unique<TKstring>());
            t[i] = doc.development->texts.back().get();
            // For i = 2 this is x 20, y 10, width 4, height 3.
            t[i]->bounds = {10.0 * i, 5.0 * i, 4, 3};
        }
    }

    // Passes false throughout, so these set-up steps do not reach a SyncCounter.
    void Select(std::initializer_list<TKelement*> els) {
        ClearSelection(doc.selection, false);
        for (TKelement* el : els) AddToSelection(doc.selection, el, false);
    }
    // Needs at least one element: GroupSelection leaves the new group as the only entry, while
    // front() on an empty selection would be undefined.
    TKgroup* Group(std::initializer_list<TKelement*> els) {
        Select(els);
        doc.GroupSelection();
        return static_cast<TKgroup*>(doc.selection.front());
    }
    std::vector<TKelement*> Selected() const {
        return {doc.selection.begin(), doc.selection.end()};
    }
    size_t Groups() const { return doc.development->groups.size(); }
};

TEST_F(DocumentSelection, AddAppendsInOrderAndSetsTheFlag) {
    AddToSelection(doc.selection, t[2], false);
    AddToSelection(doc.selection, t[0], false);
    EXPECT_EQ(Selected(), (std::vector<TKelement*>{t[2], t[0]}));
    EXPECT_EQ(t[2]->selected, 1);
    EXPECT_EQ(t[0]->selected, 1);
    EXPECT_EQ(t[1]->selected, 0);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, SelectOnlyReplacesTheSelection) {
    Select({t[0], t[1]});
    SelectOnly(doc.selection, t[2], false);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{t[2]});
    EXPECT_EQ(t[0]->selected, 0);
    EXPECT_EQ(t[1]->selected, 0);
    // Selecting the only selected element again keeps it selected.
    SelectOnly(doc.selection, t[2], false);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{t[2]});
    // The old flag must be cleared before the element is added again; the other order would leave
    // an entry whose flag is 0.
    EXPECT_EQ(t[2]->selected, 1);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, RemoveTakesEveryEntryAndLeavesTheFlag) {
    AddToSelection(doc.selection, t[0], false);
    AddToSelection(doc.selection, t[1], false);
    // Adding does not look for duplicates, so t[0] now has two entries, and a removal that stopped
    // at the first would leave one behind.
    AddToSelection(doc.selection, t[0], false);
    RemoveFromSelection(doc.selection, t[0]);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{t[1]});
    EXPECT_EQ(t[0]->selected, 1);  // the caller clears it
    // Without this the walk would report an element that is flagged selected but not in the
    // selection.
    t[0]->selected = 0;
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, ClearEmptiesAndClearsFlags) {
    Select({t[0], t[3]});
    ClearSelection(doc.selection, false);
    EXPECT_TRUE(doc.selection.empty());
    EXPECT_EQ(t[0]->selected, 0);
    EXPECT_EQ(t[3]->selected, 0);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, PartsListHearsOfChangesOnlyWithNotifyWhileItsHookIsIn) {
    SyncCounter sync;
    {
        // Another tool is current: the shell has taken the hook out.
        auto hook = SetPartsListSyncHook({});
        // Notify is true here, yet with an empty hook installed nothing is counted.
        AddToSelection(doc.selection, t[0], true);
        ClearSelection(doc.selection, true);
        SetPartsListSyncHook(std::move(hook));
    }
    EXPECT_EQ(sync.calls, 0);

    AddToSelection(doc.selection, t[0], true);
    AddToSelection(doc.selection, t[1], false);
    EXPECT_EQ(sync.calls, 1);
    SelectOnly(doc.selection, t[2], true);
    EXPECT_EQ(sync.calls, 2);  // once for the whole change
    // Removal takes no notify argument and stays silent.
    RemoveFromSelection(doc.selection, t[2]);
    EXPECT_EQ(sync.calls, 2);
    t[2]->selected = 0;
    // The selection is already empty at this point, and clearing it still notifies.
    ClearSelection(doc.selection, true);
    EXPECT_EQ(sync.calls, 3);
}

TEST_F(DocumentSelection, GroupTakesTheSelectionAndIsSelected) {
    TKgroup* g = Group({t[1], t[0]});
    ASSERT_EQ(Groups(), 1u);
    EXPECT_EQ(g, doc.development->groups[0].get());
    EXPECT_EQ(g->kind, kElementGroup);
    // The children keep the order in which they were selected, not their order in the figure.
    EXPECT_EQ(g->children, (std::vector<TKelement*>{t[1], t[0]}));
    EXPECT_EQ(t[0]->parent, g);
    EXPECT_EQ(t[1]->parent, g);
    EXPECT_EQ(Selected(), std::vector<TKelement*>{g});
    EXPECT_EQ(g->selected, 1);
    EXPECT_EQ(t[0]->selected, 0);
    // The bounds enclose both texts: t[0] covers x 0 to 4 and y 0 to 3, t[1] covers x 10 to 14 and
    // y 5 to 8.
    EXPECT_EQ(g->bounds.x, 0);
    EXPECT_EQ(g->bounds.y, 0);
    EXPECT_EQ(g->bounds.w, 14);
    EXPECT_EQ(g->bounds.h, 8);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, GroupOfOneElement) {
    TKgroup* g = Group({t[3]});
    EXPECT_EQ(g->children, std::vector<TKelement*>{t[3]});
    EXPECT_EQ(g->bounds.x, 30);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, GroupWithEmptySelectionMakesNoGroup) {
    doc.GroupSelection();
    EXPECT_EQ(Groups(), 0u);
    EXPECT_TRUE(doc.selection.empty());
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, GroupingAnInnerElementTakesItsOutermostGroup) {
    TKgroup* inner = Group({t[0], t[1]});
    TKgroup* outer = Group({inner, t[2]});
    // t[0] and t[1] lie two groups deep.
    TKgroup* g = Group({t[0], t[1], t[3]});
    // Both t[0] and t[1] lead up through inner to outer, so outer is taken once and comes ahead of
    // t[3].
    EXPECT_EQ(g->children, (std::vector<TKelement*>{outer, t[3]}));
    EXPECT_EQ(outer->parent, g);
    EXPECT_EQ(t[0]->parent, inner);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, UngroupSelectsTheChildrenAndDropsOtherElements) {
    SyncCounter sync;
    TKgroup* g = Group({t[0], t[1]});
    Select({g, t[2]});
    // Group has already notified, so the count starts afresh for the ungrouping alone.
    sync.calls = 0;
    doc.UngroupSelection();
    EXPECT_EQ(Groups(), 0u);
    EXPECT_EQ(Selected(), (std::vector<TKelement*>{t[0], t[1]}));
    EXPECT_EQ(t[0]->parent, nullptr);
    EXPECT_EQ(t[1]->parent, nullptr);
    // A selected element that is not a group is deselected, not carried over to the new selection.
    EXPECT_EQ(t[2]->selected, 0);
    EXPECT_EQ(sync.calls, 3);  // the clearing, then each child
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, UngroupingANestedGroupKeepsTheOuterGroupSound) {
    TKgroup* inner = Group({t[0], t[1]});
    TKgroup* outer = Group({t[3], inner, t[2]});
    Select({inner});
    doc.UngroupSelection();
    ASSERT_EQ(Groups(), 1u);
    EXPECT_EQ(doc.development->groups[0].get(), outer);
    // The children take the place of inner in the list, between t[3] and t[2], so the order within
    // the outer group is kept.
    EXPECT_EQ(outer->children, (std::vector<TKelement*>{t[3], t[0], t[1], t[2]}));
    EXPECT_EQ(t[0]->parent, outer);
    EXPECT_EQ(Selected(), (std::vector<TKelement*>{t[0], t[1]}));
    EXPECT_TRUE(InvariantsHold(doc));
    // Moving the outer group moves each former child once.
    outer->Move(1, 2);
    // t[0] goes from x 0 to 1 and t[1] from y 5 to 7; moved twice, they would end at 2 and 9.
    EXPECT_EQ(t[0]->bounds.x, 1);
    EXPECT_EQ(t[1]->bounds.y, 7);
}

struct NestedOrder {
    const char* name;
    bool outerFirst;
};

void PrintTo(const NestedOrder& c, std::ostream* os) {
    *os << c.name;
}

class DocumentUngroupBoth : public DocumentSelection,
                            public ::testing::WithParamInterface<NestedOrder> {};

// Dissolving inner first hands t[0] and t[1] to outer, which then has to free them along with
// t[2]; dissolving outer first leaves inner without a parent. Both orders must end with the same
// three free texts.
TEST_P(DocumentUngroupBoth, InnerAndOuterSelectedTogether) {
    TKgroup* inner = Group({t[0], t[1]});
    TKgroup* outer = Group({inner, t[2]});
    if (GetParam().outerFirst)
        Select({outer, inner});
    else
        Select({inner, outer});
    doc.UngroupSelection();
    EXPECT_EQ(Groups(), 0u);
    for (TKelement* el : {t[0], t[1], t[2]}) {
        EXPECT_EQ(el->parent, nullptr);
        EXPECT_EQ(el->selected, 1);
    }
    // Together with the flags above, a size of three shows that each text is selected once and
    // that neither group is left in the selection.
    EXPECT_EQ(doc.selection.size(), 3u);
    EXPECT_TRUE(InvariantsHold(doc));
}

INSTANTIATE_TEST_SUITE_P(Orders, DocumentUngroupBoth,
                         ::testing::Values(NestedOrder{"OuterFirst", true},
                                           NestedOrder{"InnerFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentSelection, GroupListedTwiceIsDissolvedOnce) {
    TKgroup* g = Group({t[0], t[1]});
    // Grouping has already selected g, so this makes a second entry for it. Ungrouping destroys
    // the group, and acting on the second entry afterwards would use a dead object.
    AddToSelection(doc.selection, g, false);
    doc.UngroupSelection();
    EXPECT_EQ(Groups(), 0u);
    EXPECT_EQ(Selected(), (std::vector<TKelement*>{t[0], t[1]}));
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentSelection, GroupingNotifiesThePartsListTwice) {
    SyncCounter sync;
    Group({t[0], t[1]});
    // Both calls come from GroupSelection itself, as the helper selects without notifying.
    EXPECT_EQ(sync.calls, 2);
}

// A new document has no development, so both operations must return before they reach its lists.
TEST(DocumentSelectionNoDevelopment, GroupAndUngroupDoNothing) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    doc.GroupSelection();
    doc.UngroupSelection();
    EXPECT_TRUE(doc.selection.empty());
    EXPECT_TRUE(InvariantsHold(doc));
}

}  // namespace
