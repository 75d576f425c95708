#pragma once

// The DSP programmer step (index 8): loads the DSP board's images (master,
// slave or both, from m_dspData) when the DSP module is to be loaded; the
// retry question names the module "DSP". The page and the retry loop are the
// module-load base's (CModuleLoadStep.h). Created by class name by the wizard
// dialog.

#include "CModuleLoadStep.h"

class CUpgradeDSPStep : public CModuleLoadStep
{
protected:
    wxString StatusText() const override;
    wxString ModuleText() const override;
    BoardLoad Load() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(CUpgradeDSPStep);
};
