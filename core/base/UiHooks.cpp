/*
 * Looks up the hooks on each call through function-local statics, which work even during static
 * initialisation.
 */
#include "core/base/UiHooks.h"

#include <utility>

namespace {

UiHooks& DefaultHooks() {
    static UiHooks hooks;
    return hooks;
}

// Returns a reference so that SetUiHooks can replace the pointer.
UiHooks*& InstalledHooks() {
    static UiHooks* hooks = nullptr;
    return hooks;
}

}  // namespace

UiHooks& uiHooks() {
    UiHooks* h = InstalledHooks();
    return h ? *h : DefaultHooks();
}

UiHooks* SetUiHooks(UiHooks* hooks) {
    return std::exchange(InstalledHooks(), hooks);
}
