/*
 * Twelve wizard steps take their behaviour from a global table, so a test can lead a real dialog
 * through a chosen path without any hardware work. Constructors and finished workers are counted,
 * and tests read those counts to learn which steps were created and which workers returned. The
 * table is looked up by index at each call, so a script has to be filled in before its step is
 * shown.
 */
#include "test_upgradeDialogSteps.h"

#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

NavStepScript g_navScript[12];
int g_navCreated[12];
// Atomic because workers add to it from their own threads while the test reads it.
std::atomic<int> g_navWorkersDone{0};

void ResetNavScript()
{
    for (int i = 0; i < 12; ++i)
    {
        // A fresh script also drops the old work function, whose captures may refer to locals of a
        // test case that has ended.
        g_navScript[i] = NavStepScript();
        g_navCreated[i] = 0;
    }
    g_navWorkersDone = 0;
}

CNavTestStep::CNavTestStep(int index) : m_index(index)
{
    ++g_navCreated[index];
}

bool CNavTestStep::IsActive()
{
    return g_navScript[m_index].active;
}

wxWindow* CNavTestStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_panel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                          wxString::Format("navpage%d", m_index));
    m_panel->Hide();
    return m_panel;
}

wxThread::ExitCode CNavTestStep::Entry()
{
    // This is a reference, not a copy: resetting the table while a worker runs would change the
    // script under it.
    const NavStepScript& script = g_navScript[m_index];
    if (script.workerMs > 0)
        wxMilliSleep(script.workerMs);
    if (script.work)
        script.work(*this);
    if (script.waitForCancel)
    {
        wxStopWatch clock;
        // The time limit lets the worker end even if no cancel ever comes, so a failing test
        // cannot hang here.
        while (!IsCancelled() && clock.Time() < 20000)
            wxMilliSleep(5);
    }
    // Counted last, so a test that sees the count rise knows the sleep, the work and the wait are
    // over.
    ++g_navWorkersDone;
    return nullptr;
}

int CNavTestStep::GetNextStep()
{
    return g_navScript[m_index].next;
}

int CNavTestStep::GetPrevStep()
{
    return g_navScript[m_index].prev;
}

bool CNavTestStep::CanGoBack()
{
    return g_navScript[m_index].canBack;
}

bool CNavTestStep::CanGoNext()
{
    return g_navScript[m_index].canNext;
}

#define NAV_TEST_STEP(i)                                                                           \
    class CNavTestStep##i : public CNavTestStep                                                    \
    {                                                                                              \
    public:                                                                                        \
        CNavTestStep##i() : CNavTestStep(i) {}                                                     \
                                                                                                   \
    private:                                                                                       \
        wxDECLARE_DYNAMIC_CLASS(CNavTestStep##i);                                                  \
    };                                                                                             \
    wxIMPLEMENT_DYNAMIC_CLASS(CNavTestStep##i, wxObject)

NAV_TEST_STEP(0);
NAV_TEST_STEP(1);
NAV_TEST_STEP(2);
NAV_TEST_STEP(3);
NAV_TEST_STEP(4);
NAV_TEST_STEP(5);
NAV_TEST_STEP(6);
NAV_TEST_STEP(7);
NAV_TEST_STEP(8);
NAV_TEST_STEP(9);
NAV_TEST_STEP(10);
NAV_TEST_STEP(11);

// Entry i has to name the class built with index i, since scripts and counts are found through
// that index.
const wxChar* const NavStepTable[12] = {
    wxT("CNavTestStep0"), wxT("CNavTestStep1"), wxT("CNavTestStep2"),  wxT("CNavTestStep3"),
    wxT("CNavTestStep4"), wxT("CNavTestStep5"), wxT("CNavTestStep6"),  wxT("CNavTestStep7"),
    wxT("CNavTestStep8"), wxT("CNavTestStep9"), wxT("CNavTestStep10"), wxT("CNavTestStep11"),
};
