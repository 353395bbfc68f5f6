// A document with a development: replacing the development, and the
// invariant walk catching each kind of broken link.
#include <gtest/gtest.h>

#include <functional>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"

namespace {

// A cleaned unit cube whose development has part 0 = faces 0 and 2, joined
// across their shared edge, and part 1 = face 1; part 0 is selected and the
// two parts form a group with a text.
class DocumentWithDevelopment : public ::testing::Test {
  public:
    // The members are public because the corruption lambdas below reach them from outside the
    // class. The guard is declared before the document, so it is built first and destroyed last.
    fakes::PlatformGuard guard;
    PMdoc doc;
    // Borrowed pointers: the model owns the object and its corners, the development owns the parts
    // and the group.
    ModelObject* cube = nullptr;
    TKpart* p0 = nullptr;
    TKpart* p1 = nullptr;
    TKgroup* group = nullptr;
    ModelHalfEdge* fold = nullptr;  // corner of face 0 on the shared edge

    void SetUp() override {
        cube = doc.NewModel().AddObject();
        ModelVertex* v[8];
        // The bits of i are the coordinates: i = 5 gives (1, 0, 1).
        for (int i = 0; i < 8; ++i) v[i] = cube->AddVertex(i & 1, i >> 1 & 1, i >> 2);
        // Two faces that share an edge run along it in opposite directions: face 0 passes from
        // vertex 1 to 0, face 2 from 0 to 1. Face 1 shares no vertex with face 0.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            ModelFace* f = cube->AddFace();
            for (int i : q) f->AddCorner(v[i]);
        }
        // This has to come before the search for the fold, which reads the twins that the pass
        // links.
        doc.CleanUpModel(false);
        doc.PrepareModel();

        doc.SetDevelopment(std::make_unique<DevFigure>());
        DevFigure& fig = *doc.development;
        fig.parts.push_back(std::make_unique<TKpart>(&fig, cube));
        p0 = fig.parts.back().get();
        fig.parts.push_back(std::make_unique<TKpart>(&fig, cube));
        p1 = fig.parts.back().get();
        Assign(p0, cube->faces[0].get());
        Assign(p0, cube->faces[2].get());
        Assign(p1, cube->faces[1].get());
        for (auto& c : cube->faces[0]->corners)
            if (c->twin && c->twin->face == cube->faces[2].get()) fold = c.get();
        ASSERT_NE(fold, nullptr);
        // A join is stored on both corners, and it is in place before the outline records are made
        // so that the fold gets one shared record.
        fold->joinedTwin = fold->twin;
        fold->twin->joinedTwin = fold;
        fig.CreateOutlineRecords();

        fig.texts.push_back(std::make_unique<TKstring>());
        // The order of selecting becomes the order of the group's children: part 0, part 1, then
        // the text, which a case below removes with pop_back.
        SelectOnly(doc.selection, p0, false);
        AddToSelection(doc.selection, p1, false);
        AddToSelection(doc.selection, fig.texts[0].get(), false);
        doc.GroupSelection();
        group = fig.groups[0].get();
        // From here on the group is the only selected element and its children's flags are 0, the
        // state the flag cases below start from.
        SelectOnly(doc.selection, group, false);
    }

    // Sets both directions of the link, since the walk reports a face whose part does not list it.
    static void Assign(TKpart* part, ModelFace* f) {
        part->faces.push_back(f);
        f->part = part;
    }
};

TEST_F(DocumentWithDevelopment, FixtureIsSound) {
    EXPECT_TRUE(InvariantsHold(doc));
    EXPECT_EQ(p0->outline.size(), 7u);  // 8 sides, the fold shares one record
    EXPECT_EQ(fold->outline, fold->twin->outline);
}

// The model outlives the figure, so the links from its faces and corners into the figure must be
// null afterwards. The loop covers all six faces, including the three that had no part.
TEST_F(DocumentWithDevelopment, DiscardingTheDevelopmentReleasesTheModel) {
    doc.SetDevelopment(nullptr);
    EXPECT_TRUE(doc.selection.empty());
    for (auto& f : cube->faces) {
        EXPECT_EQ(f->part, nullptr);
        for (auto& c : f->corners) {
            EXPECT_EQ(c->outline, nullptr);
            EXPECT_EQ(c->joinedTwin, nullptr);
        }
    }
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(DocumentWithDevelopment, ReplacingKeepsTheLinksOfTheNewFigure) {
    // A copy that took over the faces (as a restore does) before it is
    // installed keeps them; the old figure's other links are released.
    auto copy = std::make_unique<DevFigure>(&doc);
    // The copy is made while the old figure is still installed, since it reads that figure's tree
    // and takes the faces over from it.
    copy->CloneTree(*doc.development, true);
    TKpart* newP0 = copy->parts[0].get();
    doc.SetDevelopment(std::move(copy));
    EXPECT_EQ(cube->faces[0]->part, newP0);
    EXPECT_EQ(fold->joinedTwin, fold->twin);
    EXPECT_EQ(fold->outline->a == fold || fold->outline->b == fold, true);
    // The copied group was selected: the flag makes the new selection.
    EXPECT_EQ(std::vector<TKelement*>(doc.selection.begin(), doc.selection.end()),
              std::vector<TKelement*>{doc.development->groups[0].get()});
    EXPECT_TRUE(InvariantsHold(doc));
}

// One way to break a sound fixture. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct Corruption {
    const char* name;
    std::function<void(DocumentWithDevelopment&)> apply;
    const char* expected;  // part of one violation's text
};

// GoogleTest finds this through the type's namespace, so it has to stay in the same one; otherwise
// a failure would show the parameter's raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) {
    *os << c.name;
}

class DocumentInvariantCheck : public DocumentWithDevelopment,
                               public ::testing::WithParamInterface<Corruption> {};

TEST_P(DocumentInvariantCheck, FindsTheBrokenLink) {
    GetParam().apply(*this);
    const auto violations = CheckInvariants(doc);
    bool found = false;
    // One broken link can upset several checks, so it is enough that some violation contains the
    // expected text.
    for (const auto& v : violations)
        found = found || v.find(GetParam().expected) != std::string::npos;
    EXPECT_TRUE(found) << "expected \"" << GetParam().expected << "\" among "
                       << ::testing::PrintToString(violations);
}

using D = DocumentWithDevelopment;

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentInvariantCheck,
    ::testing::Values(
        Corruption{"OneSidedTwin", [](D& d) { d.cube->faces[3]->corners[0]->twin->twin = nullptr; },
                   "twin's twin is not this corner"},
        Corruption{
            "EdgeNotNamingCorner",
            [](D& d) { d.cube->faces[3]->corners[0]->edge = d.cube->faces[4]->corners[0]->edge; },
            "does not point back"},
        Corruption{"VertexListShort", [](D& d) { d.cube->vertices[5]->corners.pop_back(); },
                   "lists 2 corners, 3 start there"},
        Corruption{"JoinedAcrossParts",
                   [](D& d) {
                       // Both directions are set, so the pair agrees with itself. What is wrong is
                       // the parts: face 1 lies in part 1 and face 3 in none.
                       ModelHalfEdge* a = d.cube->faces[1]->corners[0].get();
                       ModelHalfEdge* b = d.cube->faces[3]->corners[0].get();
                       a->joinedTwin = b;
                       b->joinedTwin = a;
                   },
                   "joined twin is not in the same part"},
        Corruption{"RecordNotLinked", [](D& d) { d.p1->outline[0]->a->outline = nullptr; },
                   "corner A does not point back"},
        Corruption{"FaceInUnlistingPart", [](D& d) { d.cube->faces[4]->part = d.p1; },
                   "names a part that does not list it"},
        Corruption{"SelectedWithoutFlag", [](D& d) { d.group->selected = 0; },
                   "without its selected flag"},
        Corruption{"FlagWithoutSelection", [](D& d) { d.p1->selected = 1; },
                   "flagged selected but not in the selection"},
        Corruption{"StrayInSelection",
                   [](D& d) {
                       // Static, because the selection keeps the pointer after this lambda has
                       // returned.
                       static TKstring stray;  // in no list of the development
                       AddToSelection(d.doc.selection, &stray, false);
                   },
                   "not in the current development"},
        Corruption{"ChildWithoutParent", [](D& d) { d.p0->parent = nullptr; },
                   "child's parent is not the group"},
        Corruption{"ParentNotListing", [](D& d) { d.group->children.pop_back(); },
                   "parent does not list it"},
        Corruption{"OneSidedPartner",
                   [](D& d) { d.cube->edges[0]->partner = d.cube->edges[1].get(); },
                   "partner's partner is not this edge"},
        Corruption{"FaceLinkWithoutDevelopment",
                   [](D& d) {
                       // The selection goes first, as it points at the group that the reset
                       // destroys. The faces keep their part pointers, and those are the links the
                       // walk has to report.
                       ClearSelection(d.doc.selection, false);
                       d.doc.development.reset();  // bypasses SetDevelopment
                   },
                   "without a development"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
