// The options a technician gives the loader on its command line. They only fill
// the setup; the steps read it when they come.
#include "CUpgradeSetup.h"

#include "LogText.h"
#include "ModuleFiles.h"
#include "WholeLineAppend.h"

#include <wx/log.h>
#include <wx/regex.h>

namespace
{

// Why the run ends: logged, and kept for the front end, which tells the
// technician where he typed the command.
void Refuse(wxString& refusal, const wxString& text)
{
    wxLogMessage(wxS("%s"), text);
    refusal = text;
}

// A Windows port name: "COM" and its number, in any letter case.
bool IsWindowsPortName(const wxString& name)
{
    static const wxRegEx pattern(wxS("^com[0-9]+$"), wxRE_EXTENDED | wxRE_ICASE | wxRE_NOSUB);
    return pattern.Matches(name);
}

// The arguments of one run and how far they have been used.
class ArgumentWalk
{
public:
    ArgumentWalk(int argc, const wxChar* const* argv) : m_argc(argc), m_argv(argv) {}

    bool AtEnd() const { return m_next >= m_argc; }
    // The next argument, used up.
    wxString Take() { return wxString(m_argv[m_next++]); }
    // The next argument when there is one and it is no option word: an option's
    // optional second value.
    bool TakeSecondValue(wxString& value)
    {
        if (AtEnd())
            return false;
        const wxString next(m_argv[m_next]);
        if (next.StartsWith(wxS("-")))
            return false;
        value = next;
        ++m_next;
        return true;
    }

private:
    const int m_argc;
    const wxChar* const* const m_argv;
    int m_next = 1; // argv[0] is the program's path
};

} // namespace

CommandLineOutcome CUpgradeSetup::ApplyCommandLine(int argc, const wxChar* const* argv)
{
    if (argc > 1 && argv != nullptr)
    {
        wxString line;
        for (int i = 0; i < argc; ++i)
            line += (i > 0 ? wxS(" ") : wxS("")) + LogText(wxString(argv[i]));
        wxLogMessage(wxS("command line: %s"), line);
    }

    ArgumentWalk walk(argc, argv);
    while (argv != nullptr && !walk.AtEnd())
    {
        const wxString word = walk.Take().Lower();
        if (!word.StartsWith(wxS("-")))
            return CommandLineOutcome::Help;
        const wxString option = word.Mid(1);
        // An option that takes a value is only that option when a value follows.
        const bool valueFollows = !walk.AtEnd();

        if (option == wxS("auto"))
            m_auto = true;
        else if (option == wxS("model") && valueFollows)
        {
            const wxString model = walk.Take().Upper();
            if (FindName(model, ModelNames, MODEL_COUNT) < 0)
                return CommandLineOutcome::Help;
            m_forcedModel = model;
        }
        else if (option == wxS("com") && valueFollows)
        {
            const wxString port = walk.Take();
            m_commandLinePort = IsWindowsPortName(port) ? port.Upper() : port;
        }
        else if (option == wxS("mcu") && valueFollows)
        {
            const wxString path = walk.Take();
            wxString config, error;
            const bool withConfig = walk.TakeSecondValue(config);
            if (!LoadMainModuleFile(*this, word, path, withConfig ? &config : nullptr, word, error))
            {
                Refuse(m_commandLineRefusal, error);
                return CommandLineOutcome::Refused;
            }
        }
        else if (option == wxS("dsp") && valueFollows)
        {
            // The master may be "NULL": only the slave DSP is loaded then.
            const wxString master = walk.Take();
            wxString slave, error;
            walk.TakeSecondValue(slave);
            if (!LoadDspModuleFiles(*this, word, master, word, slave, error))
            {
                Refuse(m_commandLineRefusal, error);
                return CommandLineOutcome::Refused;
            }
        }
        else if ((option == wxS("hx400") || option == wxS("hx450")) && valueFollows)
        {
            wxString error;
            if (!LoadVideoModuleFile(*this, word, option == wxS("hx400"), walk.Take(), error))
            {
                Refuse(m_commandLineRefusal, error);
                return CommandLineOutcome::Refused;
            }
        }
        else if (option == wxS("log-settings"))
            m_logSettings = true;
        else if (option == wxS("fast"))
            m_fast = true;
        else if (option == wxS("trace") && valueFollows)
            m_traceFile = walk.Take();
        else if (option == wxS("restore-settings") && valueFollows)
            m_restoreSettingsFile = walk.Take();
        // The service record of this run's job goes to this file.
        else if (option == wxS("record") && valueFollows)
            m_recordFile = walk.Take();
        else
            return CommandLineOutcome::Help;
    }
    // A service record that was asked for and cannot take lines would leave
    // the unit's job unrecorded: the run ends before it starts.
    if (!m_recordFile.empty())
    {
        wxString why;
        if (!WholeLineAppend::CheckWritable(m_recordFile, why))
        {
            Refuse(m_commandLineRefusal,
                   wxS("-record ") + LogText(m_recordFile) + wxS(": cannot write it: ") + why);
            return CommandLineOutcome::Refused;
        }
    }
    // A restore writes settings only, and a file without a setting to write
    // would only look like a restore: both end the run before it starts.
    if (!m_restoreSettingsFile.empty())
    {
        wxString error;
        if (m_programFromFile)
        {
            Refuse(m_commandLineRefusal,
                   wxS("-restore-settings writes settings only; it does not go with module "
                       "options"));
            return CommandLineOutcome::Refused;
        }
        if (!CheckRestoreSettingsFile(wxS("-restore-settings"), m_restoreSettingsFile, error))
        {
            Refuse(m_commandLineRefusal, error);
            return CommandLineOutcome::Refused;
        }
    }
    return CommandLineOutcome::Go;
}
