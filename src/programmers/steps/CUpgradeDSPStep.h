#pragma once

// The DSP programmer step (index 8): loads the DSP board's images (master,
// slave or both, from m_dspData) when the DSP module is to be loaded; the
// retry question names the module "DSP". The page and the retry loop are the
// module-load base's (CModuleLoadStep.h). Created by class name by the wizard
// dialog.

#include "CModuleLoadStep.h"

class CUpgradeDSPStep : public CModuleLoadStep
{
public:
    // The load flag of MODULE_DSP.
    bool IsActive() override;

protected:
    wxString StatusText() const override;
    wxString ModuleText() const override;
    int ModuleKind() const override;
    bool RunLoad(CComPort& port, CLoadFeedback& feedback, wxString& result) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CUpgradeDSPStep);
};
