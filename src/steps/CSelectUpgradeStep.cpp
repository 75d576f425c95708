#include "CSelectUpgradeStep.h"

#include "CUpgradeSetup.h"
#include "SelectUpgradePanel.h"

#include <wx/log.h>

wxIMPLEMENT_DYNAMIC_CLASS(CSelectUpgradeStep, wxObject);

bool CSelectUpgradeStep::IsActive()
{
    // Without a main image for the build the latest versions keep what they
    // held, and the boxes of the modules concerned start ticked.
    m_setup->PrepareUpgradeSelection();

    // The ZN782M board's options travel in the configuration word of the main
    // image: a different word means loading the main firmware first.
    const CBuildInfo& selected = m_setup->m_selected;
    if (selected.m_build.Contains("ZN782M") &&
        selected.m_hardwareConfig != m_setup->m_detected.m_hardwareConfig)
    {
        wxLogMessage("hardware config changed");
        m_setup->m_buildChangeRequired = true;
    }

    if (m_setup->m_recoveryMode || m_setup->m_buildChangeRequired)
        return false;
    if (!m_setup->m_restoreSettingsFile.empty())
        return false; // settings are written back, no firmware is loaded
    return !m_setup->m_programFromFile;
}

wxWindow* CSelectUpgradeStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new SelectUpgradePanel(dialog, m_setup);
    return m_panel;
}

int CSelectUpgradeStep::GetNextStep()
{
    const SelectUpgradePanel* page = dynamic_cast<SelectUpgradePanel*>(m_panel);
    if (page == nullptr)
        return STEP_NEXT;
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        m_setup->m_loadModule[kind] = page->IsLoadTicked(kind);
    return STEP_NEXT;
}
