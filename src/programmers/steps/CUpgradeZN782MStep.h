#pragma once

// The ZN782M video board programmer step (index 10): loads the sectors of
// m_zn782mData that differ from the board's flash when the selected video
// board is the HX420 or HX450 (the ZN782M board) and the video module is to be
// loaded; the retry question names the module "Video". The page and the retry
// loop are the module-load base's (CModuleLoadStep.h). Created by class name
// by the wizard dialog.

#include "CModuleLoadStep.h"

class CUpgradeZN782MStep : public CModuleLoadStep
{
protected:
    wxString StatusText() const override;
    wxString ModuleText() const override;
    BoardLoad Load() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(CUpgradeZN782MStep);
};
