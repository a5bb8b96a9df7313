// Our TWAIN data source manager: what TWAIN_32.DLL is on Windows. It keeps the application's
// session (open for one parent window), the list of sources, the default source and the open one,
// and hands every triplet addressed to a source to that source.
//
// Sources come from providers: SANE scanners (libsane, loaded at run time when it is installed) and
// whatever else a provider offers, such as the synthetic source of the tests. The list is made when
// the application opens the manager.
//
// Threads: the entry point may be called from any thread; one lock serialises it. The application's
// scanner thread opens the manager and asks for the default source, the UI thread does the rest.
#pragma once

#include "raster/TwainTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TwainDataSource;

// Makes the sources of one kind (called when the manager opens; may take a while, as finding
// scanners does).
using TwainSourceProvider = std::function<std::vector<std::unique_ptr<TwainDataSource>>()>;

// Any thread. Adds a provider under the name (a later one of the same name replaces it; a null
// provider removes it). The SANE provider is there from the start under "sane".
void RegisterTwainSourceProvider(const std::string& name, TwainSourceProvider provider);

// The manager's entry point, as the manager library would export it.
TW_UINT16 TwainManagerEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat,
                            TW_UINT16 msg, TW_MEMREF data);

// What loading the manager library gives: its entry point, or null when there is no manager.
using TwainManagerLoader = DSMENTRYPROC (*)();
DSMENTRYPROC LoadTwainManager();
// Replaces the loader (tests: no manager at all); null restores the built-in manager.
void InstallTwainManagerLoader(TwainManagerLoader loader);
