#pragma once

// The hardware page: the user confirms the boards and the tuner of the unit.
//
// Normal form: DSP board, video board and digital tuner of the detected model,
// preselected from the selected build when the user has been here before, else
// from the detected one. Recovery form (the unit answered in the boot mode of
// its main MCU): model, video board and digital tuner; the page sets the
// selected build's model to "R514" when it is built, and choosing another model
// refills the video board and tuner lists for it (OnModelSelected). The Stereo
// Audio Board row is never shown.
//
// Each choice item carries its table index as client data
// (CBuildInfo::GetChoiceClientIndex reads it back). The page is built hidden as a
// child of the wizard dialog, which shows and destroys it. GUI thread only.

#include <wx/panel.h>

class CUpgradeSetup;
class wxChoice;
class wxStaticText;

class SelectHardwarePanel : public wxPanel
{
public:
    // Control ids, taken from the toolkit's id counter once at start-up; each
    // control's window name is its id's name.
    static const long ID_STATICTEXT1; // m_introduction
    static const long ID_MODEL_TEXT;
    static const long ID_MODEL_CHOICE;
    static const long ID_DSP_TEXT;
    static const long ID_DSP_CHOICE;
    static const long ID_VIDEO_TEXT;
    static const long ID_VIDEO_CHOICE;
    static const long ID_TUNER_TEXT;
    static const long ID_TUNER_CHOICE;
    static const long ID_AUDIO_TEXT;
    static const long ID_AUDIO_CHOICE;

    // Builds and fills the page for setup, which must outlive it. In recovery
    // mode this writes the selected build's model ("R514").
    SelectHardwarePanel(wxWindow* parent, CUpgradeSetup* setup);

    wxStaticText* m_introduction = nullptr;
    wxStaticText* m_modelText = nullptr;
    wxChoice* m_modelChoice = nullptr;
    wxStaticText* m_dspText = nullptr;
    wxChoice* m_dspChoice = nullptr;
    wxStaticText* m_videoText = nullptr;
    wxChoice* m_videoChoice = nullptr;
    wxStaticText* m_tunerText = nullptr;
    wxChoice* m_tunerChoice = nullptr;
    wxStaticText* m_audioText = nullptr;
    wxChoice* m_audioChoice = nullptr;

private:
    // Builds the controls and the layout; fills nothing.
    void BuildControls();
    void FillRecovery();
    void FillNormal();
    // Recovery form only: the selected build takes the chosen model, and the
    // video board and tuner lists are refilled for it. Nothing otherwise.
    void OnModelSelected(wxCommandEvent& event);

    CUpgradeSetup* m_setup;

    wxDECLARE_EVENT_TABLE();
};
