#include "AppFakes.h"

#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"
#include "views/gl/DisplayColors.h"

namespace appfakes {

Guard::Guard() {
    oldXdg_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    previous_ = shell::Install({&messages, &files, &desktop, &dialogs});
    options() = Options{};
    shellOptions() = ShellOptions{};
    displayState() = {};
    displayColorTable() = {};
    shell::toolState() = shell::ToolState{};
    SetCurrentDocument(std::make_unique<PMdoc>());
}

Guard::~Guard() {
    shell::Install(previous_);
    options() = Options{};
    shellOptions() = ShellOptions{};
    displayState() = {};
    displayColorTable() = {};
    shell::toolState() = shell::ToolState{};
    SetCurrentDocument(nullptr);
    if (oldXdg_.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldXdg_);
}

QString Guard::ProfilePath() const {
    return settings::ProfilePath();
}

}  // namespace appfakes
