// The shell's compiled-in resources (the menu file, the toolbar pictures, the program icon) build
// into a static library, so they are registered by hand before the first use.
#pragma once

// Registers them once; any thread, any number of calls.
void InitShellResources();
