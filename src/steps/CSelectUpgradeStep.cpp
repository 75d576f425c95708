#include "CSelectUpgradeStep.h"

#include "CUnitJob.h"
#include "CUpgradeSetup.h"
#include "SelectUpgradePanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSelectUpgradeStep, wxObject);

bool CSelectUpgradeStep::IsActive()
{
    // The images of the selected build, and the ZN782M rule: a different
    // configuration word means loading the main firmware first.
    CUnitJob::PrepareSelection(*m_setup);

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
