// TWAIN sources for the scanners that SANE finds. libsane is loaded at run time (dlopen), so the
// program runs where it is not installed: then there are simply no such sources.
//
// Enabling a source scans one page on a thread of its own and, once the page is read, posts
// MSG_XFERREADY to the application (MSG_CLOSEDSREQ when the scan failed or was cancelled); the
// transfer then hands over the page as a packed DIB (8-bit grey or 24-bit colour) that carries the
// scanner's resolution, so the page keeps its true size. Scanners of the same make and model get
// numbered names.
#pragma once

#include "raster/TwainDataSource.h"

#include <memory>
#include <vector>

// The sources of the scanners SANE reports; none without libsane or without scanners.
std::vector<std::unique_ptr<TwainDataSource>> MakeSaneTwainSources();
