// One driver instance wired to a recording transmitter.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "recording_transmitter.h"

namespace pwc::test {

class DriverTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (DriverInstance *instance : created_) {
            kivdll_release(instance);
        }
    }

    DriverInstance *create(const char *parameterText = nullptr)
    {
        DriverInstance *instance =
            kivdll_init(&line, 0, parameterText, &RecordingTransmitter::record, 0);
        created_.push_back(instance);
        return instance;
    }

    DriverInstance *createWithAddress(int address)
    {
        const std::string text =
            "<parameter name='address'>" + std::to_string(address) + "</parameter>";
        return create(text.c_str());
    }

    RecordingTransmitter line;

private:
    std::vector<DriverInstance *> created_;
};

} // namespace pwc::test
