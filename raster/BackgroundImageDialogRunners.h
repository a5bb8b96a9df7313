// The windows behind the background-image commands' plain dialogs (raster/BackgroundImageDialogs.h).
#pragma once

// Registers the raster information and resample dialogs with the command dialog factory.
void RegisterBackgroundImageDialogs();
