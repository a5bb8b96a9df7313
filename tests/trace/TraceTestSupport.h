// Shared fixtures of the tracer tests: a settings store of its own per test and a recorder of the
// message boxes the engine shows.
#pragma once

#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "trace/TraceNotifier.h"
#include "trace/TraceRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TraceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
        previousHandler_ = SetTraceMessageHandler([this](const std::string& text) { messages_.push_back(text); });
    }

    void TearDown() override
    {
        SetTraceRegistryStore(nullptr);
        SetTraceMessageHandler(previousHandler_);
    }

    // Makes the tracer write into a store whose file cannot be created.
    void UseUnwritableStore()
    {
        brokenStore_ = std::make_unique<SettingsStore>(scratch_.File("not-a-folder") + "/x/settings.reg");
        // A plain file where the folder should be makes every write fail, also for root.
        FILE* blocker = std::fopen(scratch_.File("not-a-folder").c_str(), "w");
        if (blocker)
            std::fclose(blocker);
        SetTraceRegistryStore(brokenStore_.get());
    }

    SettingsStore& Store() { return *store_; }

    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<SettingsStore> brokenStore_;
    std::vector<std::string> messages_;
    TraceMessageHandler previousHandler_;
};

inline constexpr const char* kWriteFailText = "Writes register table failuar";
