#pragma once

// The video board options page (index 5): which mezzanine options an HX450
// board carries on the models R224, R534 and R544.
//
// The options live in the selected build's hardware configuration word, which
// the main image carries to the unit:
//   bits 0 to 7    kept as they are;
//   bit 8          "HX450AV" (every HX450 outside the R514 and R516);
//   bits 16 to 23  Mezzanine 2: 0 "None", 1 "JT600";
//   bits 24 to 31  Mezzanine 1: 0 "None", 1 "HX450X"; the value 1 in bits 28
//                  to 31 alone marks an HX420 board.
// Rewriting the word always clears bits 8 to 31 first.
//
// Mezzanine 2 offers "JT600" as its second entry, so that a unit whose word
// has that option is shown with it and keeps it when Next is pressed.
//
// No worker work: everything runs on the GUI thread. Created by class name by
// the wizard dialog. The page is a plain panel; the step keeps its two choices
// (not the page: m_panel stays null, as does m_dialog).

#include "CUpgradeStep.h"

#include <cstdint>

class wxChoice;

class CSelectZN782MConfigStep : public CUpgradeStep
{
public:
    // The page applies to an HX450 (video board kind 4) on any model but the
    // R514 and R516, unless a module is loaded from a file. An HX420 (kind 3)
    // or an R514 / R516 never shows it; for those, outside program-from-file
    // mode, the selected word is normalised here: bits 8 to 31 cleared, and
    // bit 28 set for an HX420. Other cases leave the word alone.
    bool IsActive() override;
    // The options page, filled from the selected word.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // Rebuilds bits 8 to 31 of the selected word from the choices, logs
    // "user selection: Video Config = ..." and returns STEP_NEXT.
    int GetNextStep() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }

    // Option bits of the configuration word.
    static constexpr uint32_t HX450AV_BIT = 1u << 8;
    static constexpr uint32_t JT600_BIT = 1u << 16;
    static constexpr uint32_t HX450X_BIT = 1u << 24;
    static constexpr uint32_t HX420_MARK = 1u << 28;
    // The bits that these pages own; the rest is kept.
    static constexpr uint32_t OPTION_BITS = 0xFFFFFF00u;

    wxChoice* m_mezzanine1 = nullptr; // "None", "HX450X"
    wxChoice* m_mezzanine2 = nullptr; // "None", "JT600"

private:
    wxDECLARE_DYNAMIC_CLASS(CSelectZN782MConfigStep);
};
