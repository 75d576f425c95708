// The file log: the line format, the separator between runs, flushing, error
// boxes, and the lines of worker threads (CWorkerLog).

#include "AppTestSupport.h"

#include "CWorkerLog.h"
#include "wxMyLog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <wx/regex.h>

#include <string>
#include <vector>

namespace
{
const char* const STAMP = "\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\]";

// Makes a logger the active target for the scope of a test.
class ActiveTarget
{
public:
    explicit ActiveTarget(wxLog* log) : m_saved(wxLog::SetActiveTarget(log)) {}
    ~ActiveTarget() { wxLog::SetActiveTarget(m_saved); }

private:
    wxLog* m_saved;
};

// The file content with every line's time stamp replaced by "[T]".
std::string WithoutTimes(const wxString& content)
{
    wxRegEx stamp(STAMP, wxRE_EXTENDED);
    wxString text = content;
    stamp.ReplaceAll(&text, "[T]");
    return std::string(text.utf8_str());
}

void WriteFile(const wxString& path, const char* content)
{
    wxFFile file(path, "wb");
    ASSERT_TRUE(file.IsOpened());
    file.Write(content, strlen(content));
}

// A worker that logs its lines through the given target and returns.
class LoggingThread : public wxThread
{
public:
    LoggingThread(wxLog* target, std::vector<std::pair<wxLogLevel, wxString>> lines)
        : wxThread(wxTHREAD_JOINABLE), m_target(target), m_lines(std::move(lines))
    {
    }

protected:
    ExitCode Entry() override
    {
        if (m_target != nullptr)
            wxLog::SetThreadActiveTarget(m_target);
        else
            CWorkerLog::AttachToThisThread();
        for (const auto& line : m_lines)
        {
            if (line.first == wxLOG_Error)
                wxLogError("%s", line.second);
            else
                wxLogMessage("%s", line.second);
        }
        wxLog::SetThreadActiveTarget(nullptr);
        return nullptr;
    }

private:
    wxLog* m_target;
    std::vector<std::pair<wxLogLevel, wxString>> m_lines;
};

void RunToEnd(wxThread& thread)
{
    ASSERT_EQ(thread.Run(), wxTHREAD_NO_ERROR);
    thread.Wait(); // joins without dispatching a single event
}

// What the log window shows: the records that reach it, and on which thread.
class WindowRecorder : public wxLog
{
public:
    std::vector<wxString> m_texts;
    bool m_allOnGuiThread = true;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        m_texts.push_back(msg);
        m_allOnGuiThread = m_allOnGuiThread && wxThread::IsMain();
    }
};
} // namespace

TEST(FileLog, LineIsTimeStampColonMessageAndIsOnDiskAtOnce)
{
    const wxString path = ScratchFile("log.txt");
    wxMyLog log(nullptr, path);
    ASSERT_TRUE(log.IsFileOpen());
    ActiveTarget active(&log);

    const wxDateTime before = wxDateTime::Now();
    wxLogMessage("program start: %s", "/usr/bin/rxx4-loader");
    const wxDateTime after = wxDateTime::Now();

    // Read while the logger still holds the file open: the line was flushed.
    const wxString content = ReadFile(path);
    wxRegEx line("^\\[([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})\\]: "
                 "program start: /usr/bin/rxx4-loader\n$",
                 wxRE_EXTENDED);
    ASSERT_TRUE(line.Matches(content)) << content;

    wxDateTime stamp;
    ASSERT_TRUE(stamp.ParseFormat(line.GetMatch(content, 1), "%Y-%m-%d %H:%M:%S"));
    EXPECT_GE(stamp.GetTicks(), before.GetTicks());
    EXPECT_LE(stamp.GetTicks(), after.GetTicks());
}

TEST(FileLog, OneEmptyLineSeparatesRunsInANonEmptyFileOnly)
{
    struct Case
    {
        const char* what;
        const char* before; // null: no file
        const char* after;
    };
    const Case cases[] = {
        {"missing file", nullptr, "[T]: first\n[T]: second\n"},
        {"empty file", "", "[T]: first\n[T]: second\n"},
        {"file of an earlier run", "[T]: earlier\n", "[T]: earlier\n\n[T]: first\n[T]: second\n"},
        {"earlier run ending in an empty line", "[T]: earlier\n\n",
         "[T]: earlier\n\n\n[T]: first\n[T]: second\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = ScratchFile("log.txt");
        if (c.before != nullptr)
            WriteFile(path, c.before);
        {
            wxMyLog log(nullptr, path);
            ActiveTarget active(&log);
            wxLogMessage("first");
            wxLogMessage("second");
        }
        EXPECT_EQ(WithoutTimes(ReadFile(path)), c.after);
    }
}

TEST(FileLog, ConsecutiveRunsAreSeparatedByExactlyOneEmptyLine)
{
    const wxString path = ScratchFile("log.txt");
    for (const char* text : {"run one", "run two", "run three"})
    {
        wxMyLog log(nullptr, path);
        ActiveTarget active(&log);
        wxLogMessage("%s", text);
    }
    EXPECT_EQ(WithoutTimes(ReadFile(path)), "[T]: run one\n\n[T]: run two\n\n[T]: run three\n");
}

TEST(FileLog, ErrorLevelGetsItsPrefixAndAnErrorBox)
{
    const wxString path = ScratchFile("log.txt");
    wxMyLog log(nullptr, path);
    ActiveTarget active(&log);
    BoxRecorder boxes;

    wxLogMessage("retry selected");
    EXPECT_TRUE(boxes.m_boxes.empty()) << "informational messages show no box";
    wxLogError("cannot open the port");

    EXPECT_EQ(WithoutTimes(ReadFile(path)),
              "[T]: retry selected\n[T]: Error: cannot open the port\n");
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_EQ(boxes.m_boxes[0].caption, "Error");
    EXPECT_EQ(boxes.m_boxes[0].message, "cannot open the port");
    EXPECT_TRUE(boxes.m_boxes[0].style & wxICON_ERROR);
    EXPECT_TRUE(boxes.m_boxes[0].style & wxOK);
}

// Sets an environment variable for the scope of a test.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const wxString& value) : m_name(name)
    {
        m_had = wxGetEnv(name, &m_saved);
        wxSetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            wxSetEnv(m_name, m_saved);
        else
            wxUnsetEnv(m_name);
    }

private:
    const char* m_name;
    wxString m_saved;
    bool m_had = false;
};

// What reaches the active log target while the logger opens its file.
class RecordCounter : public wxLog
{
public:
    int m_records = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++m_records; }
};

TEST(FileLog, WritableFolderKeepsTheLogWhereItWasAskedFor)
{
    const wxString path = ScratchFile("log.txt");
    wxMyLog log(nullptr, path);
    ASSERT_TRUE(log.IsFileOpen());
    EXPECT_EQ(log.GetPath(), path);
    EXPECT_TRUE(log.GetPlaceNote().empty()) << log.GetPlaceNote();
}

// Started from a folder it cannot write (a desktop menu starts programs in
// "/"): the log goes to the state folder, made when missing, the log line
// says where and why, and nothing reaches the toolkit (no message box).
TEST(FileLog, FolderThatCannotBeWrittenMovesTheLogToTheStateFolderWithoutABox)
{
    const wxString state = ScratchFile("state");
    ScopedEnv xdg("XDG_STATE_HOME", state);
    RecordCounter counter;
    ActiveTarget outer(&counter);
    BoxRecorder boxes;

    wxMyLog log(nullptr, "/nonexistent-directory-of-rxx4/log.txt");
    ASSERT_TRUE(log.IsFileOpen());
    const wxString moved = state + "/rxx4-loader/log.txt";
    EXPECT_EQ(log.GetPath(), moved);
    EXPECT_EQ(log.GetPlaceNote(),
              "log file: " + moved +
                  " (cannot write log.txt in /nonexistent-directory-of-rxx4: no "
                  "such file or directory)");
    EXPECT_EQ(counter.m_records, 0);
    EXPECT_TRUE(boxes.m_boxes.empty());
    {
        ActiveTarget active(&log);
        wxLogMessage("in the state folder");
    }
    EXPECT_TRUE(ReadFile(moved).EndsWith(": in the state folder\n")) << ReadFile(moved);

    // A relative XDG_STATE_HOME does not count: HOME/.local/state does.
    const wxString home = ScratchFile("home");
    ScopedEnv relative("XDG_STATE_HOME", "relative/state");
    ScopedEnv homeEnv("HOME", home);
    EXPECT_EQ(wxMyLog::StateFolder(), home + "/.local/state/rxx4-loader");
}

TEST(FileLog, NoFolderToWriteLeavesTheProgramRunningOnStandardError)
{
    // A file where the state folder should be: it cannot be made either.
    const wxString blocker = ScratchFile("state");
    WriteFile(blocker, "a file, not a folder");
    ScopedEnv xdg("XDG_STATE_HOME", blocker);
    RecordCounter counter;
    ActiveTarget outer(&counter);

    wxMyLog log(nullptr, "/nonexistent-directory-of-rxx4/log.txt");
    EXPECT_FALSE(log.IsFileOpen());
    EXPECT_TRUE(log.GetPath().empty());
    EXPECT_TRUE(log.GetPlaceNote().StartsWith("no log file (cannot write log.txt in "))
        << log.GetPlaceNote();
    EXPECT_EQ(counter.m_records, 0);
    ActiveTarget active(&log);
    wxLogMessage("still logging (to the standard error stream)");
}

// A worker's line is in the file the moment it is logged, without the GUI
// thread doing anything; the log window gets the text later, on the GUI
// thread, once, without a second file line.
TEST(WorkerLog, WorkerLinesReachTheFileAtOnceAndTheWindowOnTheGuiThread)
{
    const wxString path = ScratchFile("log.txt");
    wxMyLog* fileLog = new wxMyLog(nullptr, path);
    WindowRecorder* window = new WindowRecorder;
    wxLog* saved = wxLog::SetActiveTarget(fileLog);
    wxLogChain* chain = new wxLogChain(window); // active, passes on to fileLog
    CWorkerLog workerLog(fileLog, chain);
    BoxRecorder boxes;

    LoggingThread worker(&workerLog,
                         {{wxLOG_Message, "sending block 1"}, {wxLOG_Error, "checksum mismatch"}});
    RunToEnd(worker);

    EXPECT_EQ(WithoutTimes(ReadFile(path)),
              "[T]: sending block 1\n[T]: Error: checksum mismatch\n");
    EXPECT_TRUE(window->m_texts.empty()) << "the window is the GUI thread's";
    EXPECT_TRUE(boxes.m_boxes.empty());

    EXPECT_TRUE(
        PumpUntil([&] { return window->m_texts.size() == 2 && boxes.m_boxes.size() == 1; }));
    ASSERT_EQ(window->m_texts.size(), 2u);
    EXPECT_TRUE(window->m_texts[0].EndsWith("sending block 1"));
    EXPECT_TRUE(window->m_allOnGuiThread);
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_EQ(boxes.m_boxes[0].message, "checksum mismatch");
    EXPECT_TRUE(boxes.m_boxes[0].onGuiThread);
    EXPECT_EQ(WithoutTimes(ReadFile(path)), "[T]: sending block 1\n[T]: Error: checksum mismatch\n")
        << "the window's part adds no file line";

    workerLog.DetachWindow();
    chain->DetachOldLog();
    delete chain; // and the window recorder
    // Only now: a chain sets its old target active again when it goes, which
    // here is none, and the program's own target would then be lost at exit.
    wxLog::SetActiveTarget(saved);
    delete fileLog;
}

// The program installs its worker target at start-up: a worker that attaches
// to it writes into the run's log.txt at once.
TEST(WorkerLog, ProgramsWorkersLogIntoTheRunsFile)
{
    const wxString path = g_startDirectory + "/log.txt";
    LoggingThread worker(nullptr, {{wxLOG_Message, "worker attached to the program's log"}});
    RunToEnd(worker);
    EXPECT_TRUE(WithoutTimes(ReadFile(path)).find("[T]: worker attached to the program's log\n") !=
                std::string::npos);
}
