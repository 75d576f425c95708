#pragma once

// Test stand-ins for the page of a module load: a feedback that records what
// the programmer showed (and UnitCable, the program's end of the cable to a
// simulated unit).

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "SimUnit.h"
#include "UnitCable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rxx4test
{

// Records every call as a short text ("phases 0.9 0.1", "phase 1", "progress
// 42", "glide 100 30000", "started", "ended", "loaded <label> -1"); the bytes
// acknowledged are kept as numbers.
class LoadFeedbackRecorder : public CLoadFeedback
{
public:
    void SetProgress(int percent) override
    {
        calls.push_back("progress " + std::to_string(percent));
    }
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override
    {
        acknowledged.push_back(done);
        lastTotal = total;
    }
    void SetPhases(const double* weights, int count) override
    {
        std::string text = "phases";
        for (int i = 0; i < count; ++i)
        {
            char number[32];
            std::snprintf(number, sizeof number, " %g", weights[i]);
            text += number;
        }
        calls.push_back(text);
    }
    void SetPhase(int phase) override { calls.push_back("phase " + std::to_string(phase)); }
    void Glide(int percent, int durationMs) override
    {
        calls.push_back("glide " + std::to_string(percent) + " " + std::to_string(durationMs));
    }
    void TransferStarted() override { calls.push_back("started"); }
    void TransferEnded() override { calls.push_back("ended"); }
    void ShowLoaded(const wxString& label, int percent) override
    {
        calls.push_back("loaded " + label.ToStdString() + " " + std::to_string(percent));
    }
    bool ShouldStop() const override { return false; }

    // The calls other than "progress".
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const std::string& call : calls)
            if (call.rfind("progress ", 0) != 0)
                steps.push_back(call);
        return steps;
    }

    std::vector<std::string> calls;
    std::vector<uint64_t> acknowledged;
    uint64_t lastTotal = 0;
};

} // namespace rxx4test
