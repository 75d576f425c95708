#pragma once

// Scripted steps for driving a real upgradeDialog: twelve classes registered
// by name ("CNavTestStep0" .. "CNavTestStep11") whose answers come from a
// table that each test fills, so navigation can be checked for any pattern of
// steps that apply or not.

#include "CUpgradeStep.h"

#include <atomic>
#include <functional>

class CNavTestStep;

struct NavStepScript
{
    bool active = true;
    bool canBack = false;
    bool canNext = false;
    int prev = STEP_PREV;
    int next = STEP_NEXT;
    int workerMs = 0;           // the worker sleeps this long before it returns
    bool waitForCancel = false; // the worker runs until it is cancelled (at most 20 s)
    // Runs on the worker after the sleep and before the wait for the cancel.
    std::function<void(CNavTestStep&)> work;
};

// The script of each index, and what happened to the steps of each index.
extern NavStepScript g_navScript[12];
extern int g_navCreated[12];
extern std::atomic<int> g_navWorkersDone;

// Puts every script back to "applies, no buttons, no worker" and clears the counts.
void ResetNavScript();

// The step table made of the scripted classes.
extern const wxChar* const NavStepTable[12];

class CNavTestStep : public CUpgradeStep
{
public:
    explicit CNavTestStep(int index);
    int GetIndex() const { return m_index; }

    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    ExitCode Entry() override;
    int GetNextStep() override;
    int GetPrevStep() override;
    bool CanGoBack() override;
    bool CanGoNext() override;

private:
    const int m_index;
};
