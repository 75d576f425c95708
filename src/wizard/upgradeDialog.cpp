#include "upgradeDialog.h"

#include "CFinishedStep.h"
#include "CQuestionGate.h"
#include "CStepEvent.h"
#include "CUnitJob.h"
#include "CUpgradeStep.h"
#include "FitToScreen.h"
#include "TranslatedMessageBox.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstdlib>

#include "aaaa.xpm"

// The ids come before the event table below, which reads them.
const long upgradeDialog::ID_STATICTEXT1 = wxNewId();
const long upgradeDialog::ID_STATICBITMAP1 = wxNewId();
const long upgradeDialog::ID_STATICLINE1 = wxNewId();
const long upgradeDialog::ID_PANEL1 = wxNewId();
const long upgradeDialog::ID_STATICLINE2 = wxNewId();
const long upgradeDialog::ID_PREV = wxNewId();
const long upgradeDialog::ID_NEXT = wxNewId();
const long upgradeDialog::ID_BUTTON2 = wxNewId();

const wxChar* const upgradeDialog::StepClassNames[STEP_COUNT] = {
    wxT("CWelcomeStep"),       wxT("CComPortStep"),        wxT("CDetectStep"),
    wxT("CNotFoundStep"),      wxT("CSelectHardwareStep"), wxT("CSelectZN782MConfigStep"),
    wxT("CSelectUpgradeStep"), wxT("CUpgradeMCUStep"),     wxT("CUpgradeDSPStep"),
    wxT("CUpgradeZN782Step"),  wxT("CUpgradeZN782MStep"),  wxT("CFinishedStep"),
};

namespace
{
// Steps between detection and the last programmer: closing asks first.
constexpr int FIRST_CONFIRMED_STEP = STEP_DETECT;
constexpr int LAST_CONFIRMED_STEP = STEP_UPGRADE_ZN782M;
// Above the upgrade selection the programmers run: closing may break the unit.
constexpr int LAST_SELECTION_STEP = STEP_SELECT_UPGRADE;
// How long an exit waits for a cancelled worker before it ends the process.
constexpr int WORKER_EXIT_WAIT_MS = 2000;
// The page is item 2 of the main sizer.
constexpr size_t PAGE_ITEM = 2;
} // namespace

upgradeDialog::upgradeDialog(wxWindow* parent, const wxChar* const* stepClassNames)
    : m_stepClassNames(stepClassNames != nullptr ? stepClassNames : StepClassNames)
{
    Create(parent, wxID_ANY, wxT("Title"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX, wxT("wxID_ANY"));

    m_mainSizer = new wxBoxSizer(wxVERTICAL);

    m_headerSizer = new wxBoxSizer(wxHORIZONTAL);
    m_title = new wxStaticText(this, ID_STATICTEXT1, wxT("Label"), wxDefaultPosition, wxDefaultSize,
                               0, wxT("ID_STATICTEXT1"));
    m_title->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_headerSizer->Add(m_title, 1, wxALL, 5);
    m_bitmap = new wxStaticBitmap(this, ID_STATICBITMAP1, wxNullBitmap, wxDefaultPosition,
                                  wxDefaultSize, 0, wxT("ID_STATICBITMAP1"));
    // The picture sits at the right end, after the title that takes the width.
    m_headerSizer->Add(m_bitmap, 0, wxALL, 5);
    m_mainSizer->Add(m_headerSizer, 0, wxALL | wxEXPAND, 5);

    m_line1 = new wxStaticLine(this, ID_STATICLINE1, wxDefaultPosition, wxDefaultSize,
                               wxLI_HORIZONTAL, wxT("ID_STATICLINE1"));
    m_mainSizer->Add(m_line1, 0, wxALL | wxEXPAND, 5);

    m_pagePlaceholder = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    m_mainSizer->Add(m_pagePlaceholder, 1, wxALL | wxEXPAND, 5);

    m_line2 = new wxStaticLine(this, ID_STATICLINE2, wxDefaultPosition, wxSize(10, -1),
                               wxLI_HORIZONTAL, wxT("ID_STATICLINE2"));
    m_mainSizer->Add(m_line2, 0, wxALL | wxEXPAND, 5);

    m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_prev = new wxButton(this, ID_PREV, _("&Previous"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxT("ID_PREV"));
    m_buttonSizer->Add(m_prev, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_next = new wxButton(this, ID_NEXT, _("&Next"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxT("ID_NEXT"));
    m_next->SetDefault();
    m_buttonSizer->Add(m_next, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    m_exit = new wxButton(this, ID_BUTTON2, _("E&xit"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxT("ID_BUTTON2"));
    m_buttonSizer->Add(m_exit, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    m_mainSizer->Add(m_buttonSizer, 0, wxALL | wxALIGN_RIGHT, 5);

    SetSizer(m_mainSizer);
    m_mainSizer->Fit(this);
    m_mainSizer->SetSizeHints(this);

    SetClientSize(ConvertDialogToPixels(wxSize(400, 300)));
    Centre(wxBOTH);
    // A small screen with a large font: the dialog stays on it, the buttons
    // at its foot, and the page takes the room that is left.
    FitToScreen(this);

    wxString title = _("<MODEL> Firmware Loader");
    title.Replace(wxT("<MODEL>"), ModelFamilyName);
    SetTitle(title);
    m_title->SetLabel(title);

    // The application icon, at 64 x 64 pixels, as the header picture.
    wxBitmap picture = wxBitmap(wxICON(aaaa));
    if (picture.IsOk() && picture.GetSize() != wxSize(64, 64))
        picture = wxBitmap(picture.ConvertToImage().Scale(64, 64, wxIMAGE_QUALITY_HIGH));
    m_bitmap->SetBitmap(picture);

    // Previous and Next follow the step: their state is computed when a step is
    // shown, not at idle time.
    wxUpdateUIEvent::SetUpdateInterval(-1);

    // The dialog's own font, the default one, kept rather than asked for: GTK
    // draws the dialog again for every gauge step of a load, and each drawing
    // would otherwise look the theme's font up anew. Its pages keep their own.
    SetOwnFont(GetFont());

    Bind(wxEVT_BUTTON, &upgradeDialog::OnPrev, this, ID_PREV);
    Bind(wxEVT_BUTTON, &upgradeDialog::OnNext, this, ID_NEXT);
    Bind(wxEVT_BUTTON, &upgradeDialog::OnExit, this, ID_BUTTON2);
    Bind(wxEVT_CLOSE_WINDOW, &upgradeDialog::OnClose, this);
}

upgradeDialog::~upgradeDialog()
{
    // The close handler has stopped the worker already. Deleted otherwise (at a
    // refused start-up, or by its owner), the dialog stops it here; a worker
    // that would not return ends the process before m_setup goes under it.
    if (!m_closing)
        Going();
    delete m_step;
    m_step = nullptr;
}

CUpgradeStep* upgradeDialog::CreateStep(int index) const
{
    wxObject* object = wxCreateDynamicObject(m_stepClassNames[index]);
    CUpgradeStep* step = dynamic_cast<CUpgradeStep*>(object);
    if (step == nullptr)
    {
        delete object;
        wxLogMessage(wxT("unknown step class: %s"), m_stepClassNames[index]);
    }
    return step;
}

void upgradeDialog::ShowStep(int target)
{
    // Neither after the close nor while the user is being asked about it.
    if (m_closing || m_askingToExit)
        return;
    int index = target;
    bool forward = true;
    if (target == STEP_NEXT)
        index = m_stepIndex + 1;
    else if (target == STEP_PREV)
    {
        index = m_stepIndex - 1;
        forward = false;
    }
    else
        forward = target >= m_stepIndex;

    // The old step goes once its worker has returned; its page stays on screen
    // until the new one replaces it.
    if (m_step != nullptr)
    {
        m_step->WaitForWorker();
        delete m_step;
        m_step = nullptr;
    }

    // The first step that applies, searching in the direction of travel. Below
    // the first step the search turns forward; the finished step always applies.
    for (;;)
    {
        if (index < 0)
        {
            index = 0;
            forward = true;
        }
        if (index >= STEP_COUNT)
            index = STEP_COUNT - 1;
        m_stepIndex = index;
        m_step = CreateStep(index);
        if (m_step != nullptr)
        {
            m_step->m_setup = &m_setup;
            // Nothing lies beyond the last step: it is shown in any case.
            if (m_step->IsActive() || (forward && index == STEP_COUNT - 1))
                break;
            delete m_step;
            m_step = nullptr;
        }
        else if (index == STEP_COUNT - 1)
            return; // no finished step: nothing to show
        index += forward ? 1 : -1;
    }

    wxWindow* oldPage = m_mainSizer->GetItem(PAGE_ITEM)->GetWindow();
    wxWindow* page = m_step->CreatePanel(this);
    m_mainSizer->Replace(oldPage, page);
    if (oldPage != nullptr)
    {
        oldPage->SetContainingSizer(nullptr);
        oldPage->Destroy();
    }

    // Lay the page out while it is still invisible, then show it: counted as
    // shown (the sizer skips hidden windows) without being mapped yet.
    page->wxWindowBase::Show(true);
    m_mainSizer->Layout();
    page->wxWindowBase::Show(false);
    page->Show();

    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    KeepKeyboardFocus(page);

    m_step->StartWorker();
}

void upgradeDialog::KeepKeyboardFocus(wxWindow* page)
{
    // GTK hands a key only to the control that holds the focus. The pressed
    // Next loses it when it is disabled (on the search and programmer pages),
    // a control of the old page with the page: then no key reaches the
    // program at all, not even the log window's and the versions dialog's
    // shortcuts. So the focus goes to Next while it can be pressed (Return
    // still goes on), else into the page: its first control, or the page
    // itself when it has none (a page of texts and a gauge).
    if (m_next->IsEnabled())
        m_next->SetFocus();
    else
        page->SetFocus();
}

int upgradeDialog::GetExitStatus() const
{
    // Wherever such a run ends (the finished page, the not-found page, an
    // exit between modules), a module not loaded or a setting not written
    // back makes it a failure.
    if (CFinishedStep::ClosesByItself(m_setup))
        return ExitCode(CUnitJob::Status(m_setup));
    return ExitCode(ExitStatus::Done);
}

void upgradeDialog::Going()
{
    m_closing = true;
    m_heldGoto = false;
    StopWorkerForExit();
    const int status = GetExitStatus();
    // The run's end in the log: why, what it left (the finished page has
    // logged its summary already), the status. A start-up that was refused
    // showed no step: no run to sum up.
    if (m_stepIndex >= 0)
    {
        wxLogMessage(wxT("exit: %s"),
                     m_exitReason.empty() ? wxString(wxT("the wizard was closed")) : m_exitReason);
        if (m_stepIndex != STEP_FINISHED)
        {
            CFinishedStep::LogSummary(m_setup);
            // A job that found a unit and ends before its finished page is
            // recorded as stopped.
            wxString path, why;
            CFinishedStep::RecordJob(m_setup, ExitStatus::Interrupted, path, why);
        }
        wxLogMessage(wxT("exit status %d"), status);
    }
    if (m_exitStatusReceiver)
        m_exitStatusReceiver(status);
}

void upgradeDialog::StopWorkerForExit()
{
    if (m_step == nullptr)
        return;
    m_step->CancelWorker();
    if (m_step->WaitForWorker(WORKER_EXIT_WAIT_MS))
        return;
    // The worker is still inside the unit's link and would go on using the
    // setup that is destroyed with us: end the process here, without running
    // destructors. The log file has every line already (flushed per line).
    wxLogMessage(wxT("exit while a step is still working"));
    wxLogMessage(wxT("exit status %d"), GetExitStatus());
    std::fflush(nullptr);
    std::_Exit(GetExitStatus());
}

void upgradeDialog::OnPrev(wxCommandEvent&)
{
    if (m_step != nullptr && !m_closing && !m_askingToExit)
        ShowStep(m_step->GetPrevStep());
}

void upgradeDialog::OnNext(wxCommandEvent&)
{
    // Not even the step's choices are stored once the dialog goes, nor while
    // the user is asked whether it should.
    if (m_step != nullptr && !m_closing && !m_askingToExit)
        ShowStep(m_step->GetNextStep());
}

void upgradeDialog::EndBySignal(const wxString& signal)
{
    if (m_closing)
        return;
    m_exitReason = wxString::Format(wxT("stopped by %s"), signal);
    Close(true);
}

void upgradeDialog::OnExit(wxCommandEvent&)
{
    Close(false);
}

void upgradeDialog::OnClose(wxCloseEvent& event)
{
    if (m_askingToExit)
    {
        // The question is open already (its own event loop runs): it decides.
        if (event.CanVeto())
        {
            event.Veto();
            return;
        }
    }
    else if (event.CanVeto() && CQuestionGate::IsOpen())
    {
        // A question of the step is open: the exit question follows its answer.
        event.Veto();
        wxWeakRef<upgradeDialog> self(this);
        CQuestionGate::WhenFree(
            [self]
            {
                if (self && !self->m_closing)
                    self->Close(false);
            });
        return;
    }
    else if (event.CanVeto() && m_stepIndex >= FIRST_CONFIRMED_STEP &&
             m_stepIndex <= LAST_CONFIRMED_STEP)
    {
        const bool loading = m_stepIndex > LAST_SELECTION_STEP;
        wxString text = _("Are you sure you want to exit?");
        if (loading)
            text += _("\n\nExiting during the firmware loading process could leave your unit "
                      "inoperable.");
        // While the question is open the worker goes on only with what it has
        // begun: the next thing that would change the unit (a loader, a first
        // block, a retry, the restore) waits for the answer, and a go-to it
        // asks for is held, so that nothing starts behind the question (a Yes
        // would cut it off). During a load Return means No: the question warns
        // what a Yes may do. It stays above the wizard while it is open.
        m_askingToExit = true;
        if (m_step != nullptr)
            m_step->HoldUnitChanges(true);
        int answer = wxNO;
        {
            CQuestionGate::Open open;
            answer =
                TranslatedMessageBox(text, _("Confirm Exit"),
                                     wxYES_NO | wxSTAY_ON_TOP | (loading ? wxNO_DEFAULT : 0), this);
        }
        m_askingToExit = false;
        if (m_closing)
            return; // a close that could not wait ended the dialog meanwhile
        if (answer != wxYES)
        {
            event.Veto();
            wxLogMessage(wxT("exit not confirmed"));
            if (m_step != nullptr)
                m_step->HoldUnitChanges(false);
            CarryOutHeldGoto();
            return;
        }
        m_exitReason = wxT("exit confirmed by the user");
    }
    // From here the dialog goes: what is still queued for it (a go-to the
    // worker posted before it saw the cancel, a click) must not start a step,
    // and a held go-to is dropped: the run ends between two steps.
    if (m_heldGoto)
        wxLogMessage(wxT("exit before the next step"));
    if (m_exitReason.empty())
        m_exitReason = !event.CanVeto() ? wxT("the wizard was closed")
                       : CFinishedStep::ClosesByItself(m_setup) &&
                               (m_stepIndex == STEP_FINISHED || m_stepIndex == STEP_NOT_FOUND)
                           ? wxT("the run ended by itself")
                           : wxT("closed by the user");
    Going();
    Destroy();
}

void upgradeDialog::CarryOutHeldGoto()
{
    if (!m_heldGoto)
        return;
    m_heldGoto = false;
    wxLogMessage(wxT("exit not confirmed: the next step follows"));
    if (m_step != nullptr && !m_closing)
        ShowStep(m_step->GetRequestedStep());
}

void upgradeDialog::OnUpdatePrev(wxUpdateUIEvent& event)
{
    if (m_step != nullptr)
        event.Enable(m_step->CanGoBack());
}

void upgradeDialog::OnUpdateNext(wxUpdateUIEvent& event)
{
    if (m_step != nullptr)
        event.Enable(m_step->CanGoNext());
}

void upgradeDialog::OnStepWindowEvent(CStepEvent& event)
{
    // Only the current step's page is still there.
    if (m_step == nullptr || event.GetStepSerial() != m_step->GetSerial())
        return;
    event.Apply();
}

void upgradeDialog::OnStepGoto(CStepEvent& event)
{
    if (m_closing || m_step == nullptr || event.GetStepSerial() != m_step->GetSerial())
        return;
    if (m_askingToExit)
    {
        // The step's worker has returned; the answer decides what follows.
        m_heldGoto = true;
        wxLogMessage(wxT("next step held: the exit question is open"));
        return;
    }
    ShowStep(m_step->GetRequestedStep());
}

// The update and worker handlers; the buttons and the close box are bound in
// the constructor.
// clang-format off
wxBEGIN_EVENT_TABLE(upgradeDialog, wxDialog)
    EVT_UPDATE_UI(upgradeDialog::ID_PREV, upgradeDialog::OnUpdatePrev)
    EVT_UPDATE_UI(upgradeDialog::ID_NEXT, upgradeDialog::OnUpdateNext)
    EVT_STEP_SET_LABEL(wxID_ANY, upgradeDialog::OnStepWindowEvent)
    EVT_STEP_SET_GAUGE(wxID_ANY, upgradeDialog::OnStepWindowEvent)
    EVT_STEP_LAYOUT(wxID_ANY, upgradeDialog::OnStepWindowEvent)
    EVT_STEP_SET_PHASES(wxID_ANY, upgradeDialog::OnStepWindowEvent)
    EVT_STEP_SET_PHASE(wxID_ANY, upgradeDialog::OnStepWindowEvent)
    EVT_STEP_GOTO(wxID_ANY, upgradeDialog::OnStepGoto)
wxEND_EVENT_TABLE()
    // clang-format on
