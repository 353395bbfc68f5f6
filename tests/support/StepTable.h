#pragma once
// Step tables for the mouse tools: each row is one event and what must hold
// after it (the tool's state, its preview, the selection, the undo count,
// what the view redraws, the menu asked for). One runner plays the rows in
// order and names the failing step in every failure; a column left at -1 (or
// a null preview check) is not compared.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace steptable {

// What a step left behind.
template <class Preview>
struct Outcome {
    int state = 0;
    Preview preview{};
    size_t selection = 0;
    size_t undo = 0;
    int redraw = 0;
    int menu = 0;  // the menu asked for, 0 none
};

template <class Event, class Preview>
struct Row {
    std::string name;
    Event event;
    int state = -1;
    std::function<void(const Preview&)> preview;  // runs its own expectations
    int selection = -1;
    int undo = -1;
    int redraw = -1;
    int menu = -1;
};

// Plays `rows` through `play`, which carries out one event and reports the
// outcome. Stops at the first step with a fatal failure.
template <class Event, class Preview>
void Run(const std::vector<Row<Event, Preview>>& rows,
         const std::function<Outcome<Preview>(const Event&)>& play) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row<Event, Preview>& r = rows[i];
        SCOPED_TRACE(::testing::Message() << "step " << i + 1 << " \"" << r.name << "\"");
        const Outcome<Preview> got = play(r.event);
        if (r.state >= 0) EXPECT_EQ(got.state, r.state) << "state";
        if (r.preview) r.preview(got.preview);
        if (r.selection >= 0)
            EXPECT_EQ(got.selection, static_cast<size_t>(r.selection)) << "selection";
        if (r.undo >= 0) EXPECT_EQ(got.undo, static_cast<size_t>(r.undo)) << "undo count";
        if (r.redraw >= 0) EXPECT_EQ(got.redraw, r.redraw) << "redraw";
        if (r.menu >= 0) EXPECT_EQ(got.menu, r.menu) << "menu";
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace steptable
