/*
 * Defines the single probe, whose constructor sets kind directly without asking the system.
 */
#include "raster/OsVersion.h"

OsVersion::OsVersion() : kind(kNtFamily) {}

const OsVersion theOsVersion;
