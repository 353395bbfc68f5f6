/*
 * Makes the one shared state at the first call and returns it by reference.
 */
#include "views/DisplayState.h"

DisplayState& displayState() {
    static DisplayState state;
    return state;
}
