#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

// Why a port could not be opened and what the user can do about it, kept as
// its parts: a reason, an optional fix, and the values they name. The log
// line is built from the English parts (scripts and support read it), the
// page the user reads from the same parts in the user's language.
//
// Reason and fix are texts marked with wxTRANSLATE, with placeholders in
// angle brackets (<DEVICE>, <GROUP>, <SYSTEM>, ...) that Set fills in; the
// filled-in values are never translated (device paths, group names, the
// system's own words). The texts must outlive the object (string literals).
// A value object: copy it freely, between threads too.
class CPortOpenAdvice
{
public:
    // No failure: IsEmpty() is true, both texts are empty.
    CPortOpenAdvice() = default;
    // reason (and fix, when not null): texts marked with wxTRANSLATE.
    explicit CPortOpenAdvice(const char* reason, const char* fix = nullptr);
    // A reason in the system's own words, which no catalogue of ours has:
    // shown as it is in every language.
    static CPortOpenAdvice SystemText(const wxString& text);

    // Fills placeholder (with its brackets, "<GROUP>") in reason and fix.
    CPortOpenAdvice& Set(const char* placeholder, const wxString& value);
    // Shows path before the reason ("/dev/unit: no such file ..."): the port
    // was looked for there, not where the user wrote it.
    CPortOpenAdvice& WithPath(const wxString& path);

    bool IsEmpty() const { return m_reason == nullptr && m_system.empty(); }
    // "[PATH: ]REASON[; FIX]" in English, for the log.
    wxString Text() const;
    // The same in the language of the current translations (wxGetTranslation).
    wxString UserText() const;

private:
    wxString Build(bool translate) const;

    const char* m_reason = nullptr;
    const char* m_fix = nullptr;
    wxString m_system;
    wxString m_path;
    std::vector<std::pair<wxString, wxString>> m_values;
};
