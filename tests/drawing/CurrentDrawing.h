// A command engine whose drawing is current on the test's thread for the test's lifetime.
#pragma once

#include "drawing/DrawingDatabase.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <gtest/gtest.h>

class CurrentDrawingTest : public ::testing::Test {
protected:
    CurrentDrawingTest() : previous_(SetThreadSessionContext(&engine_.Context())) {}
    ~CurrentDrawingTest() override { SetThreadSessionContext(previous_); }

    DrawingDatabase& Database() { return engine_.Database(); }

private:
    CommandEngine engine_;
    SessionContext* previous_;
};
