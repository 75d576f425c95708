#pragma once

// The ZN782 video board programmer step (index 9): loads the whole image of
// m_zn782Data when the selected video board is the HX400 (the ZN782 board) and the
// video module is to be loaded; the retry question names the module "Video".
// The page and the retry loop are the module-load base's (CModuleLoadStep.h).
// Created by class name by the wizard dialog.

#include "CModuleLoadStep.h"

class CUpgradeZN782Step : public CModuleLoadStep
{
protected:
    wxString StatusText() const override;
    wxString ModuleText() const override;
    BoardLoad Load() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(CUpgradeZN782Step);
};
