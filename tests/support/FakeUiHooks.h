#pragma once
// Counting stand-in for the shell's dialogs and views. The guard installs it
// for one test and puts the previous hooks back afterwards:
//   fakes::UiHooksGuard hooks;
//   ...
//   EXPECT_EQ(hooks.partsListRebuilds, 1);
#include <vector>

#include "core/base/UiHooks.h"

namespace fakes {

class CountingUiHooks : public UiHooks {
  public:
    int partsListRebuilds = 0;
    int objectListRebuilds = 0;
    std::vector<int> hints;  // every UpdateAllViews hint, in order
    DevFigure* lastFigure = nullptr;
    Model3D* lastModel = nullptr;

    void RebuildPartsList(DevFigure& fig) override {
        ++partsListRebuilds;
        lastFigure = &fig;
    }
    void RebuildObjectList(Model3D& model) override {
        ++objectListRebuilds;
        lastModel = &model;
    }
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
};

class UiHooksGuard : public CountingUiHooks {
  public:
    UiHooksGuard() : previous_(SetUiHooks(this)) {}
    ~UiHooksGuard() override { SetUiHooks(previous_); }
    UiHooksGuard(const UiHooksGuard&) = delete;
    UiHooksGuard& operator=(const UiHooksGuard&) = delete;

  private:
    UiHooks* previous_;
};

}  // namespace fakes
