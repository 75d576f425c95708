#include "CSelectHardwareStep.h"

#include "CFinishedStep.h"
#include "CUpgradeSetup.h"
#include "NameTables.h"
#include "SelectHardwarePanel.h"

#include <wx/choice.h>
#include <wx/log.h>

wxIMPLEMENT_DYNAMIC_CLASS(CSelectHardwareStep, wxObject);

namespace
{
// The table index that the selected item of a choice carries, -1 without one.
int SelectedIndex(const wxChoice* choice)
{
    return CBuildInfo::GetChoiceClientIndex(choice, choice->GetSelection());
}
} // namespace

bool CSelectHardwareStep::IsActive()
{
    // A module file named on the command line says what to load; the command
    // line has set the selected build already. A settings file written back
    // by a run that ends by itself loads no firmware, and no one is there to
    // confirm the unit (a unit in its boot ROM still needs its model named).
    if (CFinishedStep::ClosesByItself(*m_setup) && !m_setup->m_recoveryMode)
        return false;
    return !m_setup->m_programFromFile;
}

wxWindow* CSelectHardwareStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new SelectHardwarePanel(dialog, m_setup);
    return m_panel;
}

int CSelectHardwareStep::GetNextStep()
{
    SelectHardwarePanel* page = dynamic_cast<SelectHardwarePanel*>(m_panel);
    if (page == nullptr)
        return STEP_NEXT;

    const int dsp = SelectedIndex(page->m_dspChoice);
    const int video = SelectedIndex(page->m_videoChoice);
    const int tuner = SelectedIndex(page->m_tunerChoice);
    CBuildInfo& selected = m_setup->m_selected;
    const CBuildInfo& detected = m_setup->m_detected;

    // The lists were filled for the model set here, so the Set operations find
    // every index allowed; their results need no check.
    if (m_setup->m_recoveryMode)
    {
        // The boot loader takes the main firmware only: the DSP board does not matter.
        selected.SetModel(page->m_modelChoice->GetStringSelection());
        selected.SetVideoAndTuner(video, tuner);
        wxLogMessage("user selection: Model=%s, Video=%s, Tuner=%s", selected.m_model,
                     selected.GetChoiceName(CHOICE_ROW_VIDEO),
                     selected.GetChoiceName(CHOICE_ROW_TUNER));
        return STEP_NEXT;
    }

    selected.SetModel(detected.m_model);
    selected.SetVideoAndTuner(video, tuner);
    selected.SetDspBoard(dsp);
    wxLogMessage("user selection: DSP=%s, Video=%s, Tuner=%s",
                 selected.GetChoiceName(CHOICE_ROW_DSP), selected.GetChoiceName(CHOICE_ROW_VIDEO),
                 selected.GetChoiceName(CHOICE_ROW_TUNER));
    // The main firmware is built for one video board and tuner: another
    // combination needs another main image before anything else is loaded.
    if (selected.m_build != detected.m_build)
    {
        wxLogMessage("required main build does not match detected build");
        m_setup->m_buildChangeRequired = true;
    }
    return STEP_NEXT;
}
