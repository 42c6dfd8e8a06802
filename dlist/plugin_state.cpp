/*
 * Defines the single State object that other files reach through extern.
 */
#include "dlist/plugin_state.h"

PluginState State;
