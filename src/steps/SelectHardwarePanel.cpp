/*
 * Lets the user confirm the hardware of a unit, in one of two forms chosen by the setup's recovery
 * flag. The constructor builds all five rows with empty lists, fills the lists its form needs from
 * a CBuildInfo, hides the other rows and lays the page out again. The recovery form works directly
 * on the setup's selected build, setting the model first and then filling the lists from it. The
 * normal form only reads the setup; the user's choices stay in the controls.
 */
#include "SelectHardwarePanel.h"

#include "CUpgradeSetup.h"
#include "CWrappedText.h"
#include "NameTables.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

const long SelectHardwarePanel::ID_STATICTEXT1 = wxNewId();
const long SelectHardwarePanel::ID_MODEL_TEXT = wxNewId();
const long SelectHardwarePanel::ID_MODEL_CHOICE = wxNewId();
const long SelectHardwarePanel::ID_DSP_TEXT = wxNewId();
const long SelectHardwarePanel::ID_DSP_CHOICE = wxNewId();
const long SelectHardwarePanel::ID_VIDEO_TEXT = wxNewId();
const long SelectHardwarePanel::ID_VIDEO_CHOICE = wxNewId();
const long SelectHardwarePanel::ID_TUNER_TEXT = wxNewId();
const long SelectHardwarePanel::ID_TUNER_CHOICE = wxNewId();
const long SelectHardwarePanel::ID_AUDIO_TEXT = wxNewId();
const long SelectHardwarePanel::ID_AUDIO_CHOICE = wxNewId();

wxBEGIN_EVENT_TABLE(SelectHardwarePanel, wxPanel) wxEND_EVENT_TABLE()

    SelectHardwarePanel::SelectHardwarePanel(wxWindow* parent, CUpgradeSetup* setup)
    : m_setup(setup)
{
    // Hidden before Create, so that the window comes into being invisible and does not flash up
    // while it is being filled.
    Hide();
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxID_ANY");
    BuildControls();
    // The id limits the handler to the model list. The toolkit sends this event for a user's
    // choice and not for SetStringSelection, so FillRecovery does not trigger it and has to fill
    // the dependent lists itself.
    Bind(wxEVT_CHOICE, &SelectHardwarePanel::OnModelSelected, this, ID_MODEL_CHOICE);

    if (m_setup->m_recoveryMode)
        FillRecovery();
    else
        FillNormal();

    // The unit family has no separate stereo audio board to choose.
    m_audioText->Hide();
    m_audioChoice->Hide();
    // BuildControls measured the page with every row shown and every list empty. This second pass
    // closes the gaps of the rows hidden since then.
    GetSizer()->Layout();
}

void SelectHardwarePanel::BuildControls()
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_introduction = CWrappedText::Add(this, sizer, "Label", ID_STATICTEXT1, "ID_STATICTEXT1");
    sizer->AddStretchSpacer(1);

    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    // The label is added before its list because the grid fills its two columns from left to
    // right; text and choice are references, so each call sets two members.
    const auto addRow = [this, grid](long textId, const char* textName, const wxString& label,
                                     long choiceId, const char* choiceName, wxStaticText*& text,
                                     wxChoice*& choice)
    {
        text = new wxStaticText(this, textId, label, wxDefaultPosition, wxDefaultSize, 0, textName);
        grid->Add(text, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        choice = new wxChoice(this, choiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, choiceName);
        grid->Add(choice, 0, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    };
    addRow(ID_MODEL_TEXT, "ID_MODEL_TEXT", _("Model"), ID_MODEL_CHOICE, "ID_MODEL_CHOICE",
           m_modelText, m_modelChoice);
    addRow(ID_DSP_TEXT, "ID_DSP_TEXT", _("DSP Board"), ID_DSP_CHOICE, "ID_DSP_CHOICE", m_dspText,
           m_dspChoice);
    addRow(ID_VIDEO_TEXT, "ID_VIDEO_TEXT", _("Video Board"), ID_VIDEO_CHOICE, "ID_VIDEO_CHOICE",
           m_videoText, m_videoChoice);
    addRow(ID_TUNER_TEXT, "ID_TUNER_TEXT", _("Digital Tuner"), ID_TUNER_CHOICE, "ID_TUNER_CHOICE",
           m_tunerText, m_tunerChoice);
    addRow(ID_AUDIO_TEXT, "ID_AUDIO_TEXT", _("Stereo Audio Board"), ID_AUDIO_CHOICE,
           "ID_AUDIO_CHOICE", m_audioText, m_audioChoice);
    sizer->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->AddStretchSpacer(1);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
}

void SelectHardwarePanel::FillRecovery()
{
    // The unit cannot tell its model in boot mode, so the user names it; the
    // DSP board is not needed to recover the main firmware.
    m_introduction->SetLabel(_("A unit was found in recovery mode.\n\nPlease select the correct "
                               "model and hardware components below and then press Next to "
                               "attempt to recover the unit."));
    CBuildInfo& selected = m_setup->m_selected;
    // Set first, because the lists below are filled from this build. A page built again starts at
    // R514 once more, whatever was chosen before.
    selected.SetModel("R514");
    selected.FillChoice(m_modelChoice, CHOICE_ROW_MODEL);
    selected.FillChoice(m_videoChoice, CHOICE_ROW_VIDEO);
    selected.FillChoice(m_tunerChoice, CHOICE_ROW_TUNER);
    m_dspText->Hide();
    m_dspChoice->Hide();
    m_modelChoice->SetStringSelection("R514");
}

void SelectHardwarePanel::FillNormal()
{
    wxString text = _("Please make sure the correct hardware components of your <MODEL> are "
                      "selected below and then press Next to continue.\n\nIf you are only "
                      "performing a software update, the correct values should already be "
                      "selected by default.");
    // Replaced after the translation, since the catalogue is searched for the text with the
    // placeholder still in it.
    text.Replace("<MODEL>", m_setup->m_detected.m_model);
    m_introduction->SetLabel(text);
    m_modelText->Hide();
    m_modelChoice->Hide();

    // A first visit offers what detection found; a later one the user's last choice.
    const CBuildInfo& source =
        m_setup->m_selected.m_model.empty() ? m_setup->m_detected : m_setup->m_selected;
    source.FillChoice(m_dspChoice, CHOICE_ROW_DSP);
    source.FillChoice(m_videoChoice, CHOICE_ROW_VIDEO);
    source.FillChoice(m_tunerChoice, CHOICE_ROW_TUNER);
}

void SelectHardwarePanel::OnModelSelected(wxCommandEvent& /*event*/)
{
    // The model row is hidden in the normal form; this test also keeps the selected build
    // unchanged there should an event still arrive.
    if (!m_setup->m_recoveryMode)
        return;
    CBuildInfo& selected = m_setup->m_selected;
    // The model has to change before the lists are filled again, because they are filled from this
    // build. The DSP list is left alone, as its row is hidden in this form.
    selected.SetModel(m_modelChoice->GetStringSelection());
    selected.FillChoice(m_videoChoice, CHOICE_ROW_VIDEO);
    selected.FillChoice(m_tunerChoice, CHOICE_ROW_TUNER);
}
