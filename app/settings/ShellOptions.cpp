/*
 * Keeps the one program-wide set of shell options, created on first use.
 */
#include "app/settings/ShellOptions.h"

ShellOptions& shellOptions() {
    static ShellOptions o;
    return o;
}
