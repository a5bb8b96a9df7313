// A test that traces small drawn figures with the default trace settings, which are put back
// afterwards.
#pragma once

#include "TraceSettingsGuard.h"
#include "TracedFigures.h"

#include "trace/TraceOptions.h"

#include <gtest/gtest.h>

class FigureTraceTest : public ::testing::Test {
protected:
    FigureTraceTest()
    {
        TraceSettings.SetDefaults();
        TraceSettings.s_WidthSeries.SetDefault();
        TraceSettings.s_AngleSeries.SetDefault();
    }

    TraceSettingsGuard guard_;
    FigureTracer tracer_;
};
